// The editor's version as the about box shows it and the update check
// compares it ("major.minor" followed by the patch digit).
#pragma once

#include <valdor/Version.h>

inline constexpr const char* EditorVersion = VALDOR_DISPLAY_VERSION;
