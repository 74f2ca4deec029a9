// Groups and samples taken out of the instrument that the undo history may
// bring back: deleted ones, and those an undo took out. They keep their sample
// data, so bringing one back never reads or asks for its file.
//
// Groups are kept empty: a group's samples are kept one by one beside it.
// Threads: message thread; the instrument is bypassed around Keep of a group
// still in use, Take and Drop (the audio thread reads the objects).
#pragma once

#include <ZUL/ZUL.h>

#include <memory>
#include <unordered_map>
#include <unordered_set>

class CDetachedObjects
{
public:
    CDetachedObjects() = default;
    CDetachedObjects(const CDetachedObjects&) = delete;
    CDetachedObjects& operator=(const CDetachedObjects&) = delete;

    void Keep(std::unique_ptr<ZSample> sample);
    // Also takes the group's samples out of it (without rebuilding its sample map).
    void Keep(std::unique_ptr<ZGroup> group);
    // The kept object, handed back; null when it is not kept here.
    std::unique_ptr<ZSample> Take(ZSample* sample);
    std::unique_ptr<ZGroup> Take(ZGroup* group);

    // True when some kept object is not in keep (null: when any is kept).
    bool AnyOutside(const std::unordered_set<const void*>* keep) const;
    // Destroys every kept object not in keep (all of them when keep is null),
    // silencing the instrument's voices first when any goes. True if any went.
    bool Drop(ZInstrument& instrument, const std::unordered_set<const void*>* keep);

    int GetSampleCount() const { return static_cast<int>(samples.size()); }
    int GetGroupCount() const { return static_cast<int>(groups.size()); }

private:
    std::unordered_map<const void*, std::unique_ptr<ZSample>> samples;
    std::unordered_map<const void*, std::unique_ptr<ZGroup>> groups;
};
