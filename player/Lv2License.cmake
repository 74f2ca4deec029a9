# Adds doap:license <LICENSE> to the plug-in's entry of the LV2 description that
# JUCE generates, after its doap:name line (once).
file(READ "${TTL}" text)
if(NOT text MATCHES "doap:license")
    string(REGEX REPLACE "(\n\tdoap:name \"[^\n]*\" ;\n)" "\\1\tdoap:license <${LICENSE}> ;\n" fixed "${text}")
    if(fixed STREQUAL text)
        message(FATAL_ERROR "${TTL}: no plug-in entry with a doap:name to add the licence to")
    endif()
    file(WRITE "${TTL}" "${fixed}")
endif()
