# The player's window, panel, widgets and layout XML, as source lists for the
# targets that compile them: the plug-in, the editor's layout preview and the
# tests. JUCE modules must be compiled once per final binary, so this is not a
# library; a target adds the sources, the include folder, the JUCE modules and
# the image libraries below.
#
#   VALDOR_PLAYER_LAYOUT_SOURCES  layout text, base-64, image decoding (no JUCE)
#   VALDOR_PLAYER_PANEL_SOURCES   + widgets, built-in images, panel, control actions
#   VALDOR_PLAYER_GUI_SOURCES     + the plug-in window CTAVGUI (needs the processor CTAV)
if(NOT TARGET juce::juce_core)
    find_package(JUCE 7.0.5 CONFIG REQUIRED)
endif()
find_package(PkgConfig REQUIRED)
pkg_check_modules(VALDOR_LIBPNG REQUIRED IMPORTED_TARGET GLOBAL libpng)
pkg_check_modules(VALDOR_LIBJPEG REQUIRED IMPORTED_TARGET GLOBAL libjpeg)

set(VALDOR_PLAYER_GUI_DIR ${CMAKE_CURRENT_LIST_DIR})
set(VALDOR_PLAYER_GUI_INCLUDE_DIRS ${VALDOR_PLAYER_GUI_DIR})

set(VALDOR_PLAYER_LAYOUT_SOURCES
    ${VALDOR_PLAYER_GUI_DIR}/layout/LayoutXml.cpp
    ${VALDOR_PLAYER_GUI_DIR}/layout/LayoutCodec.cpp
    ${VALDOR_PLAYER_GUI_DIR}/layout/LayoutSpec.cpp
    ${VALDOR_PLAYER_GUI_DIR}/layout/LayoutImageDecoder.cpp)

set(VALDOR_PLAYER_PANEL_SOURCES
    ${VALDOR_PLAYER_LAYOUT_SOURCES}
    ${VALDOR_PLAYER_GUI_DIR}/widgets/CLookAndFeel.cpp
    ${VALDOR_PLAYER_GUI_DIR}/widgets/CKnob.cpp
    ${VALDOR_PLAYER_GUI_DIR}/widgets/RFader.cpp
    ${VALDOR_PLAYER_GUI_DIR}/widgets/RLevelMeter.cpp
    ${VALDOR_PLAYER_GUI_DIR}/widgets/CPlayerKeyboard.cpp
    ${VALDOR_PLAYER_GUI_DIR}/widgets/CSpinner.cpp
    ${VALDOR_PLAYER_GUI_DIR}/widgets/CLoadingComponent.cpp
    ${VALDOR_PLAYER_GUI_DIR}/skin/BuiltInImages.cpp
    ${VALDOR_PLAYER_GUI_DIR}/panel/ControlActions.cpp
    ${VALDOR_PLAYER_GUI_DIR}/panel/CPlayerGUI.cpp)

set(VALDOR_PLAYER_GUI_SOURCES
    ${VALDOR_PLAYER_PANEL_SOURCES}
    ${VALDOR_PLAYER_GUI_DIR}/panel/CTAVGUI.cpp)

set(VALDOR_PLAYER_GUI_JUCE_MODULES juce::juce_audio_utils juce::juce_audio_processors juce::juce_gui_basics)
set(VALDOR_PLAYER_GUI_LIBRARIES PkgConfig::VALDOR_LIBPNG PkgConfig::VALDOR_LIBJPEG)

# Our own sources get the project's warnings; JUCE's module sources do not.
set_source_files_properties(${VALDOR_PLAYER_GUI_SOURCES} PROPERTIES COMPILE_OPTIONS "-Wall;-Wextra")
