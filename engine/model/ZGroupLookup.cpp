// The sample lookups of note triggering.
#include "ZUL/ZGroup.h"

#include "ZUL/ZULUtil.h"

namespace
{
bool InRange(int value, int low, int high)
{
    return low <= value && value <= high;
}
} // namespace

// Called in a loop: yields every sample of the cell once, in group order, then
// null (and starts over).
ZSample* ZGroup::FindSample(uint8_t note, uint8_t velocity)
{
    if (!InRange(note, record.keyLow, record.keyHigh) ||
        !InRange(velocity, record.velocityLow, record.velocityHigh))
    {
        stackIterator = 0;
        return nullptr;
    }
    const std::span<ZSample* const> cell = GetMapCell(note, velocity);
    if (stackIterator >= 0 && static_cast<size_t>(stackIterator) < cell.size())
        return cell[static_cast<size_t>(stackIterator++)];
    stackIterator = 0;
    return nullptr;
}

// One sample of the cell by the group's robin rule. The robin index is shared by
// every cell of the group.
ZSample* ZGroup::FindRobinSample(uint8_t note, uint8_t velocity)
{
    if (!InRange(note, record.keyLow, record.keyHigh) ||
        !InRange(velocity, record.velocityLow, record.velocityHigh))
        return nullptr;
    const std::span<ZSample* const> cell = GetMapCell(note, velocity);
    const int count = static_cast<int>(cell.size());
    if (count == 0) return nullptr;

    int index;
    switch (record.overlapMode)
    {
    case ZUL_RoundRobin:
        index = (robinIndex + 1) % count;
        break;
    case ZUL_RandomRobin:
        // Never the same sample twice in a row when there is a choice.
        index = ZULUtil::RandomNumber() % count;
        if (index == robinIndex && count > 1) index = (index + 1) % count;
        break;
    default: // total random
        index = ZULUtil::RandomNumber() % count;
        break;
    }
    if (index < 0) index += count;
    robinIndex = index;
    return cell[static_cast<size_t>(index)];
}
