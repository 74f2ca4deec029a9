/*
 * Owns the samples and groups that have left the instrument, in two maps keyed by each object's
 * own address, so that a raw pointer held in a snapshot finds its owner. Keep stores an object,
 * splitting a group from its samples so each can be taken back on its own. Take hands ownership
 * back and erases the entry. Drop destroys every entry whose address is not in a given set,
 * killing the instrument's notes first.
 */
#include "undo/CDetachedObjects.h"

namespace
{

template <typename Object>
std::unique_ptr<Object> TakeFrom(std::unordered_map<const void*, std::unique_ptr<Object>>& kept,
                                 Object* object)
{
    // A pointer that is not kept here, including null, gives null. Because the entry is erased, a
    // second Take of the same object also gives null.
    const auto found = kept.find(object);
    if (found == kept.end()) return nullptr;
    std::unique_ptr<Object> taken = std::move(found->second);
    kept.erase(found);
    return taken;
}

template <typename Object>
bool AnyKeptOutside(const std::unordered_map<const void*, std::unique_ptr<Object>>& kept,
                    const std::unordered_set<const void*>* keep)
{
    for (const auto& entry : kept)
        if (keep == nullptr || keep->count(entry.first) == 0) return true;
    return false;
}

template <typename Object>
void EraseOutside(std::unordered_map<const void*, std::unique_ptr<Object>>& kept,
                  const std::unordered_set<const void*>* keep)
{
    std::erase_if(kept,
                  [keep](const auto& entry) { return keep == nullptr || keep->count(entry.first) == 0; });
}

} // namespace

void CDetachedObjects::Keep(std::unique_ptr<ZSample> sample)
{
    if (sample != nullptr) samples[sample.get()] = std::move(sample);
}

void CDetachedObjects::Keep(std::unique_ptr<ZGroup> group)
{
    if (group == nullptr) return;
    // Index 0 is released every time, so the loop ends once the group is empty. Each sample is
    // then kept under its own address.
    while (group->GetSampleCount() > 0)
        Keep(group->ReleaseSample(group->GetSample(0), false));
    group->UpdateSampleMapping();
    groups[group.get()] = std::move(group);
}

std::unique_ptr<ZSample> CDetachedObjects::Take(ZSample* sample)
{
    return TakeFrom(samples, sample);
}

std::unique_ptr<ZGroup> CDetachedObjects::Take(ZGroup* group)
{
    return TakeFrom(groups, group);
}

bool CDetachedObjects::AnyOutside(const std::unordered_set<const void*>* keep) const
{
    return AnyKeptOutside(samples, keep) || AnyKeptOutside(groups, keep);
}

bool CDetachedObjects::Drop(ZInstrument& instrument, const std::unordered_set<const void*>* keep)
{
    // The early return leaves playing notes alone when nothing would be destroyed.
    if (!AnyOutside(keep)) return false;
    // A voice may still play a kept sample, or a sample of a kept group.
    instrument.AllNotesKill();
    EraseOutside(samples, keep);
    EraseOutside(groups, keep);
    return true;
}
