// The player's own artwork for instruments that bring none: the default panel
// background, the two-state button strip and the level-meter bar. Drawn in
// code (no fonts, a fixed random seed), so every build and machine gets the
// same pixels.
//
// Any thread; each call draws a new image.
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace BuiltInImages
{
inline constexpr int BackgroundWidth = 593;
inline constexpr int BackgroundHeight = 242;
inline constexpr int ButtonWidth = 34; // left half normal, right half pressed
inline constexpr int ButtonHeight = 17;
inline constexpr int MeterWidth = 2;
inline constexpr int MeterHeight = 14;

juce::Image Background();
juce::Image Button();
juce::Image Meter();
} // namespace BuiltInImages
