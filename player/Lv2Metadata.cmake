# Completes the plug-in's entry of the LV2 description that JUCE generates:
# doap:license <LICENSE> after its doap:name line (once), and the maintainer's
# e-mail address as a mailto: URI (JUCE writes the bare address, which LV2
# hosts read as a file name relative to the bundle).
file(READ "${TTL}" text)
set(fixed "${text}")
if(NOT fixed MATCHES "doap:license")
    string(REGEX REPLACE "(\n\tdoap:name \"[^\n]*\" ;\n)" "\\1\tdoap:license <${LICENSE}> ;\n" fixed "${fixed}")
    if(NOT fixed MATCHES "doap:license")
        message(FATAL_ERROR "${TTL}: no plug-in entry with a doap:name to add the licence to")
    endif()
endif()
string(REGEX REPLACE "foaf:mbox <([^:>]+@[^>]+)>" "foaf:mbox <mailto:\\1>" fixed "${fixed}")
if(NOT fixed STREQUAL text)
    file(WRITE "${TTL}" "${fixed}")
endif()
