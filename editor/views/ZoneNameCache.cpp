#include "views/ZoneNameCache.h"

namespace
{
constexpr size_t maximumPixels = 8 * 1024 * 1024; // 32 MB of ARGB images
constexpr int maximumLines = 2;
} // namespace

const juce::Image& ZoneNameCache::Get(const void* owner, const std::string& name, int length, int across)
{
    Entry& entry = entries[owner];
    if (entry.image.isValid() && entry.length == length && entry.across == across && entry.name == name)
        return entry.image;

    if (entry.image.isValid())
        pixels -= static_cast<size_t>(entry.length) * static_cast<size_t>(entry.across);
    entry.name = name;
    entry.length = length;
    entry.across = across;
    entry.image = juce::Image(juce::Image::ARGB, across, length, true);
    pixels += static_cast<size_t>(length) * static_cast<size_t>(across);

    // In the box's own frame x runs up the screen from the bottom edge and y
    // runs right: a quarter turn anticlockwise, then down to the image's bottom.
    juce::Graphics g(entry.image);
    g.addTransform(juce::AffineTransform::rotation(-juce::MathConstants<float>::halfPi)
                       .translated(0.0f, static_cast<float>(length)));
    g.setColour(juce::Colours::white);
    g.setFont(fontHeight);
    g.drawFittedText(juce::String::fromUTF8(name.c_str()), 0, 0, length, across,
                     juce::Justification::centredRight, maximumLines);
    return entry.image;
}

void ZoneNameCache::Trim(size_t zoneCount)
{
    if (entries.size() > 2 * zoneCount + 64 || pixels > maximumPixels)
    {
        entries.clear();
        pixels = 0;
    }
}
