/*
 * Clamp helpers that keep the bounds and panel sizes set in the editor within LayoutLimits, plus a
 * splitter for comma-separated integers.
 */
#include "designer/DesignLimits.h"

#include "layout/LayoutCodec.h"
#include "layout/LayoutDescription.h"

namespace DesignLimits
{

juce::Rectangle<int> ClampControlBounds(juce::Rectangle<int> bounds)
{
    const PlayerLayout::LayoutLimits limits;
    // The position keeps its sign within plus or minus maxCoordinate, and each size stays between
    // 1 and maxControlSize; for example, a width of 0 becomes 1.
    return {juce::jlimit(-limits.maxCoordinate, limits.maxCoordinate, bounds.getX()),
            juce::jlimit(-limits.maxCoordinate, limits.maxCoordinate, bounds.getY()),
            juce::jlimit(1, limits.maxControlSize, bounds.getWidth()),
            juce::jlimit(1, limits.maxControlSize, bounds.getHeight())};
}

juce::Point<int> ClampPanelSize(int width, int height)
{
    const PlayerLayout::LayoutLimits limits;
    return {juce::jlimit(limits.minPanelSize, limits.maxPanelSize, width),
            juce::jlimit(limits.minPanelSize, limits.maxPanelSize, height)};
}

std::vector<int> SplitNumbers(const juce::String& text, int count)
{
    juce::StringArray parts;
    parts.addTokens(text, ",", "");
    // The result always has count entries. For example, "3,7" with count 3 gives {3, 7, 0}, and
    // "1,2,3" with count 2 gives {1, 2}.
    std::vector<int> numbers(static_cast<size_t>(count), 0);
    for (int i = 0; i < count && i < parts.size(); ++i)
        numbers[static_cast<size_t>(i)] = PlayerLayout::ParseInt(parts[i].toStdString());
    return numbers;
}

} // namespace DesignLimits
