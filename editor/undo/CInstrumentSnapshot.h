// One state of the instrument as the undo history keeps it: every record and
// name, the groups and their samples in order (as objects: their sample data is
// never copied), the group selection, and what the editor showed of it (the
// current group and the selected samples of each group).
//
// Records equal to those of the snapshot taken before are shared with it, so a
// step costs about one pointer per sample plus what it changed.
//
// Threads: message thread. Capture only reads the instrument; Restore rebuilds
// it and runs with the instrument bypassed.
#pragma once

#include "undo/CDetachedObjects.h"

#include <ZUL/ZUL.h>

#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

class CInstrumentSnapshot
{
public:
    // The instrument as it is; previous (may be null) lends its equal parts.
    static CInstrumentSnapshot Capture(const ZInstrument& instrument, const CInstrumentSnapshot* previous);

    // Takes the current group and the sample selection again (the data stays).
    void CaptureView(const ZInstrument& instrument);

    // True when both hold the same records, names and objects in the same order
    // (what the editor shows of them aside).
    bool SameData(const CInstrumentSnapshot& other) const;

    // Makes the instrument what was captured. Every group and sample leaves the
    // instrument into spare and those the snapshot holds come back from there.
    // False (the instrument then lacks them) when an object it holds is in
    // neither place. The caller bypasses the instrument.
    bool Restore(ZInstrument& instrument, CDetachedObjects& spare) const;

    // Adds every group and sample the snapshot holds; visited groups are skipped
    // (shared between snapshots) and added to visited.
    void CollectObjects(std::unordered_set<const void*>& objects,
                        std::unordered_set<const void*>& visited) const;

private:
    struct SampleState
    {
        ZSample* sample;
        std::shared_ptr<const tagZUL_SampleRecord> record;
    };
    struct GroupState
    {
        ZGroup* group;
        tagZUL_GroupRecord record;
        std::string name;
        std::vector<SampleState> samples;
    };
    static bool SameGroup(const GroupState& a, const GroupState& b);

    tagZUL_InstrumentRecord record{};
    std::string name;
    std::string vendor;
    std::vector<std::shared_ptr<const GroupState>> groups;
    // What the editor showed: by group position.
    int currentGroup = -1;
    std::vector<std::vector<ZSample*>> selectedSamples;
};
