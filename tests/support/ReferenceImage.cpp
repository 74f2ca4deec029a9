/*
 * Measures what fraction of pixels in two images differ beyond a per-channel tolerance, and turns
 * that fraction into a gtest assertion against a PNG reference file. When the comparison fails,
 * the rendered image is written through SavePng so it can be inspected. UpdatingReferences reads
 * an environment variable the tests consult to choose between comparing and rewriting their
 * references.
 */
#include "support/ReferenceImage.h"

#include <cstdlib>

namespace support
{

double DifferingFraction(const juce::Image& a, const juce::Image& b, int channelTolerance)
{
    // A width of zero returns 1 before the loops and the division are reached.
    if (a.getWidth() != b.getWidth() || a.getHeight() != b.getHeight() || a.getWidth() == 0) return 1.0;
    int differing = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const juce::Colour p = a.getPixelAt(x, y), q = b.getPixelAt(x, y);
            // Alpha is not compared. With a tolerance of 24, red 100 against 130 differs by 30 and
            // counts, while 100 against 124 does not.
            if (std::abs(p.getRed() - q.getRed()) > channelTolerance ||
                std::abs(p.getGreen() - q.getGreen()) > channelTolerance ||
                std::abs(p.getBlue() - q.getBlue()) > channelTolerance)
                ++differing;
        }
    return static_cast<double>(differing) / (a.getWidth() * a.getHeight());
}

::testing::AssertionResult MatchesReference(const juce::Image& rendered, const juce::File& reference,
                                            double maxDifferingFraction, int channelTolerance)
{
    const juce::Image expected = juce::ImageFileFormat::loadFrom(reference);
    if (!expected.isValid())
        return ::testing::AssertionFailure()
               << "cannot read the reference image " << reference.getFullPathName();
    const double differing = DifferingFraction(rendered, expected, channelTolerance);
    if (differing <= maxDifferingFraction) return ::testing::AssertionSuccess();

    const juce::File saved = juce::File::getSpecialLocation(juce::File::tempDirectory)
                                 .getChildFile("failed-" + reference.getFileName());
    SavePng(rendered, saved);
    return ::testing::AssertionFailure()
           << differing * 100.0 << "% of the pixels differ from " << reference.getFullPathName()
           << " (rendered image: " << saved.getFullPathName() << ")";
}

bool SavePng(const juce::Image& image, const juce::File& file)
{
    // juce::FileOutputStream appends to an existing file, so the old one is deleted first and the
    // PNG starts at byte zero.
    file.deleteFile();
    juce::FileOutputStream stream(file);
    return stream.openedOk() && juce::PNGImageFormat().writeImageToStream(image, stream);
}

bool UpdatingReferences()
{
    const char* update = std::getenv("VALDOR_UPDATE_REFERENCES");
    // Only the exact value 1 switches updating on; an unset variable or any other value means
    // compare.
    return update != nullptr && juce::String(update) == "1";
}

} // namespace support
