# Installing the kit on a Linux desktop: where the parts go under the prefix,
# the editor's desktop entry, icons, file types and AppStream description, and
# the Debian package (`cpack -G DEB` in a configured build folder).
# Included from the top CMakeLists.txt before the subdirectories, which use
# VALDOR_INSTALL_PRIVATE_DIR and valdor_install_player_template().
include(GNUInstallDirs)

# The engine library and the links to the shipped players are the kit's own:
# they live in lib/valdor-sampler (never a multiarch folder), found by the
# programs through their run path and by the export beside bin/.
set(VALDOR_INSTALL_PRIVATE_DIR lib/valdor-sampler)
set(VALDOR_INSTALL_RPATH "$ORIGIN/../${VALDOR_INSTALL_PRIVATE_DIR}")
# The release's date, for the AppStream description and the package's changelog.
set(VALDOR_RELEASE_DATE 2026-12-13)
set(VALDOR_RELEASE_DATE_RFC2822 "Sun, 13 Dec 2026 12:00:00 +0000")

# The export copies the shipped players from lib/valdor-sampler; there they
# are links to the installed plug-ins (relative inside the prefix, absolute
# when the plug-ins go into the user's folders), so the kit carries each
# module once. NAME is the template's file name, FOLDER where the plug-in is
# installed.
function(valdor_install_player_template NAME FOLDER)
    if(IS_ABSOLUTE "${FOLDER}")
        set(target "${FOLDER}/${NAME}")
    else()
        file(RELATIVE_PATH target "/prefix/${VALDOR_INSTALL_PRIVATE_DIR}" "/prefix/${FOLDER}/${NAME}")
    endif()
    set(link "${PROJECT_BINARY_DIR}/packaging/templates/${NAME}")
    file(MAKE_DIRECTORY "${PROJECT_BINARY_DIR}/packaging/templates")
    file(CREATE_LINK "${target}" "${link}" SYMBOLIC)
    install(FILES "${link}" DESTINATION ${VALDOR_INSTALL_PRIVATE_DIR} COMPONENT player)
endfunction()

# Strips modules installed as parts of a folder (the VST3 and LV2 bundles),
# which install(TARGETS) does not reach, when the install strips
# (`cmake --install --strip`, the package). Paths relative to the prefix.
function(valdor_strip_on_install)
    foreach(file ${ARGN})
        install(CODE "
            set(file \"${file}\")
            if(NOT IS_ABSOLUTE \"\${file}\")
                set(file \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${file}\")
            endif()
            if(CMAKE_INSTALL_DO_STRIP)
                execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded \"\${file}\" COMMAND_ERROR_IS_FATAL ANY)
            endif()" COMPONENT player)
    endforeach()
endfunction()

if(VALDOR_EDITOR)
    set(VALDOR_PACKAGING_DIR ${CMAKE_CURRENT_LIST_DIR})
    install(FILES ${VALDOR_PACKAGING_DIR}/valdor-sampler-editor.desktop
            DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT editor)
    install(FILES ${VALDOR_PACKAGING_DIR}/valdor-sampler.xml
            DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages COMPONENT editor)
    set(metainfo example.quenlabs.valdor_sampler_editor.metainfo.xml)
    configure_file(${VALDOR_PACKAGING_DIR}/${metainfo}.in ${PROJECT_BINARY_DIR}/packaging/${metainfo} @ONLY)
    install(FILES ${PROJECT_BINARY_DIR}/packaging/${metainfo}
            DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT editor)

    # The application icon: the SVG as drawn, and PNG files rendered from it
    # at the sizes desktops ask for (rsvg-convert, Debian package librsvg2-bin).
    set(icon ${VALDOR_PACKAGING_DIR}/icons/valdor-sampler-editor.svg)
    set(hicolor ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
    install(FILES ${icon} DESTINATION ${hicolor}/scalable/apps COMPONENT editor)
    find_program(VALDOR_RSVG_CONVERT rsvg-convert)
    if(VALDOR_RSVG_CONVERT)
        set(rendered)
        foreach(size 16 22 24 32 48 64 128 256)
            set(png ${PROJECT_BINARY_DIR}/packaging/icons/${size}x${size}/valdor-sampler-editor.png)
            add_custom_command(
                OUTPUT ${png}
                COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/packaging/icons/${size}x${size}
                COMMAND ${VALDOR_RSVG_CONVERT} --width ${size} --height ${size} --format png --output ${png} ${icon}
                DEPENDS ${icon}
                VERBATIM)
            list(APPEND rendered ${png})
            install(FILES ${png} DESTINATION ${hicolor}/${size}x${size}/apps COMPONENT editor)
        endforeach()
        add_custom_target(valdor_icons ALL DEPENDS ${rendered} COMMENT "Rendering the application icon")
    else()
        message(STATUS "rsvg-convert not found: only the scalable application icon is installed")
    endif()
endif()

# Installs FILE compressed (as Debian wants manual pages and changelogs:
# gzip -9 without a time stamp, so that builds are repeatable) into
# DESTINATION; the compression runs in the build as target TARGET.
function(valdor_install_gzipped FILE DESTINATION TARGET COMPONENT)
    get_filename_component(name ${FILE} NAME)
    set(gzipped ${PROJECT_BINARY_DIR}/packaging/gzipped/${name}.gz)
    add_custom_command(
        OUTPUT ${gzipped}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/packaging/gzipped
        COMMAND sh -c "gzip -9nc \"$0\" > \"$1\"" ${FILE} ${gzipped}
        DEPENDS ${FILE}
        VERBATIM)
    add_custom_target(${TARGET} ALL DEPENDS ${gzipped})
    install(FILES ${gzipped} DESTINATION ${DESTINATION} COMPONENT ${COMPONENT})
endfunction()

# The kit's copyright and changelog in its documentation folder, where Debian
# expects them, and the notes on lintian's findings that stay.
set(VALDOR_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/valdor-sampler)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright DESTINATION ${VALDOR_DOC_DIR})
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.in ${PROJECT_BINARY_DIR}/packaging/changelog @ONLY)
valdor_install_gzipped(${PROJECT_BINARY_DIR}/packaging/changelog ${VALDOR_DOC_DIR} valdor_changelog Unspecified)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME valdor-sampler)

# The Debian package of the whole kit. Its dependencies are computed from the
# installed programs and modules by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME valdor-sampler)
set(CPACK_PACKAGE_VENDOR Quenlabs)
set(CPACK_PACKAGE_CONTACT "Quenlabs <support@quenlabs.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "kit for building and playing sampled instruments")
set(CPACK_PACKAGE_DESCRIPTION
    "The editor puts instruments together from audio files and exports them with
a personalised player; the player plays them in VST3, LV2 and VST2 hosts and
as a standalone program. The valdor command line creates, inspects, converts,
imports and renders instruments.")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://quenlabs.example)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# xdg-open opens the manual and the vendor's page.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS xdg-utils)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
include(CPack)
