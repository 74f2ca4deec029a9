# The user manual: docs/manual.md rendered into document.pdf beside the editor
# program (lowdown writes it for groff's ms macros, groff's PDF device lays it
# out). Both tools are optional: without them the editor builds without the
# PDF and its "Documentation..." command points to manual.md instead.
# Included from editor/CMakeLists.txt once the program target exists; the
# installed manual goes where the program looks: <prefix>/share/doc/valdor-sampler.
set(VALDOR_MANUAL_SOURCE ${CMAKE_CURRENT_LIST_DIR}/manual.md)
set_property(SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/app/EditorDocumentation.cpp APPEND PROPERTY
             COMPILE_DEFINITIONS VALDOR_MANUAL_SOURCE="${VALDOR_MANUAL_SOURCE}")

find_program(VALDOR_LOWDOWN lowdown)
find_program(VALDOR_GROFF groff)
find_program(VALDOR_GROPDF gropdf) # groff's PDF device (Debian package groff, not groff-base)
if(VALDOR_LOWDOWN AND VALDOR_GROFF AND VALDOR_GROPDF)
    set(VALDOR_MANUAL_PDF $<TARGET_FILE_DIR:valdor-editor>/document.pdf)
    set(VALDOR_MANUAL_MS ${CMAKE_CURRENT_BINARY_DIR}/manual/manual.ms)
    set(VALDOR_MANUAL_RENDERED ${CMAKE_CURRENT_BINARY_DIR}/manual/document.pdf)
    add_custom_command(
        OUTPUT ${VALDOR_MANUAL_RENDERED}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/manual
        COMMAND ${VALDOR_LOWDOWN} -s -Tms -o ${VALDOR_MANUAL_MS} ${VALDOR_MANUAL_SOURCE}
        COMMAND sh -c "\"$0\" -t -ms -Tpdf -KUTF-8 \"$1\" > \"$2\"" ${VALDOR_GROFF} ${VALDOR_MANUAL_MS}
                ${VALDOR_MANUAL_RENDERED}
        DEPENDS ${VALDOR_MANUAL_SOURCE}
        COMMENT "Rendering the user manual into document.pdf"
        VERBATIM)
    add_custom_target(valdor_manual ALL
        COMMAND ${CMAKE_COMMAND} -E copy_if_different ${VALDOR_MANUAL_RENDERED} ${VALDOR_MANUAL_PDF}
        DEPENDS ${VALDOR_MANUAL_RENDERED})
    add_dependencies(valdor-editor valdor_manual)
    install(FILES ${VALDOR_MANUAL_RENDERED} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/valdor-sampler COMPONENT editor)
else()
    message(STATUS "lowdown or groff not found: the editor is built without its manual document.pdf")
endif()
