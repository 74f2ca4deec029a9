// Comparing a rendered image with a reference image file, with a tolerance (needs JUCE).
#pragma once

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

namespace support
{

// Fraction of pixels whose red, green or blue differ by more than channelTolerance; 1 when the sizes differ.
double DifferingFraction(const juce::Image& a, const juce::Image& b, int channelTolerance);

// Success when at most maxDifferingFraction of the pixels differ (by the channel
// tolerance) from the PNG reference. On failure the rendered image is saved as
// "failed-<reference name>" in the temporary folder, for a look.
// Fonts differ between machines; the defaults pass text drawn by another font
// and fail a control that moved or vanished.
::testing::AssertionResult MatchesReference(const juce::Image& rendered, const juce::File& reference,
                                            double maxDifferingFraction = 0.02, int channelTolerance = 24);

bool SavePng(const juce::Image& image, const juce::File& file);

// True when VALDOR_UPDATE_REFERENCES=1: the tests write their reference pictures
// instead of comparing (look at each one before committing it).
bool UpdatingReferences();

} // namespace support
