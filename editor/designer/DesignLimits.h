// The bounds that the layout editor lets a control and the panel take: what
// the layout reader keeps, and at least 1 x 1 for a control so that it can
// still be found and selected.
//
// Pure functions.
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace DesignLimits
{

juce::Rectangle<int> ClampControlBounds(juce::Rectangle<int> bounds);
juce::Point<int> ClampPanelSize(int width, int height);

// The integers of a text split at commas; missing or non-numeric parts count as 0.
std::vector<int> SplitNumbers(const juce::String& text, int count);

} // namespace DesignLimits
