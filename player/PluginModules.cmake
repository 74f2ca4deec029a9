# What each plug-in module exports and links, and the LV2 description's
# metadata that JUCE does not write. Included by player/CMakeLists.txt after the
# plug-in targets exist.

# Each module exports exactly its format's entry points; everything else is
# local, so that two plug-ins built against other C++ libraries never bind to
# each other's copies. The module tests read these lists too.
set(VALDOR_PLAYER_EXPORTS_VST3 GetPluginFactory ModuleEntry ModuleExit)
set(VALDOR_PLAYER_EXPORTS_LV2 lv2_descriptor lv2ui_descriptor)
set(VALDOR_PLAYER_EXPORTS_VST VSTPluginMain)

foreach(format IN ITEMS VST3 LV2 VST)
    if(NOT TARGET TAV64_${format})
        continue()
    endif()
    list(JOIN VALDOR_PLAYER_EXPORTS_${format} "; " symbols)
    set(script ${CMAKE_CURRENT_BINARY_DIR}/TAV64_${format}.version)
    file(CONFIGURE OUTPUT ${script} CONTENT "{\n  global: ${symbols};\n  local: *;\n};\n")
    # --as-needed: a module records only the shared libraries it calls (no
    # audio device library: plug-ins never open devices, only the standalone does).
    target_link_options(TAV64_${format} PRIVATE "LINKER:--version-script=${script}" "LINKER:--as-needed")
    set_property(TARGET TAV64_${format} APPEND PROPERTY LINK_DEPENDS ${script})
endforeach()

# Audio and MIDI devices only in the standalone program (see formats/StandaloneAudioDevices.cpp).
target_compile_definitions(TAV64 PRIVATE JUCE_ALSA=0)
target_sources(TAV64_Standalone PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/formats/StandaloneAudioDevices.cpp)

# The licence under which the player is distributed, for LV2 hosts (doap:license),
# and the rest of the LV2 description that JUCE leaves out (Lv2Metadata.cmake).
set(VALDOR_PLAYER_LICENSE_URI "https://quenlabs.example" CACHE STRING
    "URI of the player's licence terms, written into its LV2 description")
add_custom_command(TARGET TAV64_LV2 POST_BUILD
    COMMAND ${CMAKE_COMMAND} -D TTL=$<GENEX_EVAL:$<TARGET_PROPERTY:TAV64_LV2,JUCE_PLUGIN_ARTEFACT_FILE>>/dsp.ttl
            -D LICENSE=${VALDOR_PLAYER_LICENSE_URI}
            -P ${CMAKE_CURRENT_SOURCE_DIR}/Lv2Metadata.cmake
    VERBATIM)
