# cmake -DSEEDS=<folder> -DCORPUS=<folder> -P FreshCorpus.cmake
# Replaces CORPUS by a copy of the committed SEEDS, so that every suite run of a
# fuzzer starts from the same inputs (a run adds what it finds to CORPUS).
file(REMOVE_RECURSE "${CORPUS}")
file(COPY "${SEEDS}/" DESTINATION "${CORPUS}")
