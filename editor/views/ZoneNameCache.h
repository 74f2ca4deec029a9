// The map view's zone names, rendered once and kept as images: laying out and
// rasterising rotated text for a thousand zones at every repaint would take
// far longer than a frame, while copying a small image is cheap.
//
// Message thread (owned by the map view).
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <string>
#include <unordered_map>

class ZoneNameCache
{
public:
    // The name as it is drawn upward in a box length pixels long and across
    // pixels wide (the text starts at the box's bottom edge and is fitted into
    // at most two lines, ending toward the top): an image of across x length
    // in screen orientation, white text on transparent. owner identifies the
    // zone; a changed name or box renders again.
    const juce::Image& Get(const void* owner, const std::string& name, int length, int across);

    // Forgets everything when the cache holds many more names than there are
    // zones (zones that were deleted) or too many pixels.
    void Trim(size_t zoneCount);

    static constexpr float fontHeight = 14.0f;

private:
    struct Entry
    {
        std::string name;
        int length = 0;
        int across = 0;
        juce::Image image;
    };
    std::unordered_map<const void*, Entry> entries;
    size_t pixels = 0;
};
