// The message of the about box: the engine's and the editor's versions and
// the project's credit and contact lines.
#pragma once

#include <juce_core/juce_core.h>

// engineVersion: the engine's version number (255 is shown as "2.55").
juce::String AboutText(int engineVersion);
