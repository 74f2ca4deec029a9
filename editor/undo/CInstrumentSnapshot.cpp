/*
 * Captures the instrument as plain records plus raw pointers to its groups and samples, and
 * rebuilds it from them. Capture shares each sample record, and each whole group state, with the
 * previous snapshot when the same object's bytes are unchanged, so unchanged steps cost almost
 * nothing. Restore moves every object out into the spare store, takes the captured ones back by
 * address, rewrites their records and re-adds them in order. It then restores the selection, the
 * current group and the instrument record. CollectObjects tells the history which addresses any
 * step still needs.
 */
#include "undo/CInstrumentSnapshot.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace
{

template <typename Record> bool SameRecord(const Record& a, const Record& b)
{
    // Bitwise: records are saved as bytes, and a NaN pan is a value of its own.
    return std::memcmp(&a, &b, sizeof(Record)) == 0;
}

// The instrument record as restored: the fields that say what the running
// engine was built with (the values "in effect") stay as they are; the chosen
// values beside them are restored with the rest.
void RestoreRecord(tagZUL_InstrumentRecord& live, const tagZUL_InstrumentRecord& stored)
{
    // The four in-effect fields are copied from live and every other field from stored. For
    // example, with live.maxVoices 64 and stored.maxVoices 32, the instrument keeps 64, while
    // maxVoicesPending and every other field come from stored.
    tagZUL_InstrumentRecord restored = stored;
    restored.bufferSize = live.bufferSize;
    restored.precision = live.precision;
    restored.diskStreaming = live.diskStreaming;
    restored.maxVoices = live.maxVoices;
    live = restored;
}

// The group's selection as it was, leaving out samples it no longer holds.
void RestoreSelection(ZGroup& group, const std::vector<ZSample*>& selected)
{
    // Erasing from held means a sample listed twice is added once, and a sample the group no
    // longer holds is skipped. The client list is emptied first, so the result is exactly the
    // stored selection.
    std::unordered_set<ZSample*> held;
    for (int s = 0; s < group.GetSampleCount(); ++s)
        held.insert(group.GetSample(s));
    group.RemoveAllClientSamples();
    for (ZSample* sample : selected)
        if (held.erase(sample) != 0) group.AddClientSample(sample);
}

} // namespace

CInstrumentSnapshot CInstrumentSnapshot::Capture(const ZInstrument& instrument,
                                                 const CInstrumentSnapshot* previous)
{
    CInstrumentSnapshot snapshot;
    snapshot.record = instrument.record;
    snapshot.name = instrument.name;
    snapshot.vendor = instrument.vendor;

    // These maps point into previous, which must stay alive until Capture returns.
    std::unordered_map<const ZGroup*, const std::shared_ptr<const GroupState>*> previousGroups;
    std::unordered_map<const ZSample*, const std::shared_ptr<const tagZUL_SampleRecord>*> previousRecords;
    if (previous != nullptr)
        for (const auto& group : previous->groups)
        {
            previousGroups[group->group] = &group;
            for (const SampleState& sample : group->samples)
                previousRecords[sample.sample] = &sample.record;
        }

    for (int g = 0; g < instrument.GetGroupCount(); ++g)
    {
        ZGroup* group = instrument.GetGroup(g);
        auto state = std::make_shared<GroupState>();
        state->group = group;
        state->record = group->CopyRecord();
        state->name = group->name;
        for (int s = 0; s < group->GetSampleCount(); ++s)
        {
            ZSample* sample = group->GetSample(s);
            // The lookup spans every group of previous, so a sample moved to another group with an
            // unchanged record still shares its record.
            const auto found = previousRecords.find(sample);
            if (found != previousRecords.end() && SameRecord(**found->second, sample->record))
                state->samples.push_back({sample, *found->second});
            else
                state->samples.push_back(
                    {sample, std::make_shared<const tagZUL_SampleRecord>(sample->record)});
        }
        // The whole previous GroupState is reused only for the same group object with equal
        // contents. The freshly built state is then discarded.
        const auto same = previousGroups.find(group);
        if (same != previousGroups.end() && SameGroup(**same->second, *state))
            snapshot.groups.push_back(*same->second);
        else
            snapshot.groups.push_back(std::move(state));
    }
    snapshot.CaptureView(instrument);
    return snapshot;
}

void CInstrumentSnapshot::CaptureView(const ZInstrument& instrument)
{
    // The view is stored by position: one selection list per group index, in instrument order.
    currentGroup = instrument.GetCurrentClientGroupIndex();
    selectedSamples.assign(static_cast<size_t>(instrument.GetGroupCount()), {});
    for (int g = 0; g < instrument.GetGroupCount(); ++g)
    {
        const ZGroup* group = instrument.GetGroup(g);
        for (int s = 0; s < group->GetClientSampleCount(); ++s)
            selectedSamples[static_cast<size_t>(g)].push_back(group->GetClientSample(s));
    }
}

bool CInstrumentSnapshot::SameGroup(const GroupState& a, const GroupState& b)
{
    // Snapshots that share one GroupState compare as equal without looking at their bytes.
    if (&a == &b) return true;
    if (a.group != b.group || !SameRecord(a.record, b.record) || a.name != b.name ||
        a.samples.size() != b.samples.size())
        return false;
    return std::equal(a.samples.begin(), a.samples.end(), b.samples.begin(),
                      [](const SampleState& x, const SampleState& y) {
                          // A shared record pointer settles equality at once; otherwise the bytes
                          // are compared.
                          return x.sample == y.sample &&
                                 (x.record == y.record || SameRecord(*x.record, *y.record));
                      });
}

bool CInstrumentSnapshot::SameData(const CInstrumentSnapshot& other) const
{
    // The four-iterator std::equal returns false when the group counts differ. The view fields are
    // not compared.
    return SameRecord(record, other.record) && name == other.name && vendor == other.vendor &&
           std::equal(groups.begin(), groups.end(), other.groups.begin(), other.groups.end(),
                      [](const auto& a, const auto& b) { return SameGroup(*a, *b); });
}

bool CInstrumentSnapshot::Restore(ZInstrument& instrument, CDetachedObjects& spare) const
{
    // Groups are released from the last one down. Keep splits each group from its samples, so
    // every object can be taken back separately.
    instrument.DeselectAllGroups();
    while (instrument.GetGroupCount() > 0)
        spare.Keep(instrument.ReleaseGroup(instrument.GetGroup(instrument.GetGroupCount() - 1)));

    bool complete = true;
    for (size_t g = 0; g < groups.size(); ++g)
    {
        const GroupState& state = *groups[g];
        // An object destroyed while out of this store is simply absent. Its group or sample is
        // skipped and the restore reports itself incomplete.
        std::unique_ptr<ZGroup> group = spare.Take(state.group);
        if (group == nullptr)
        {
            complete = false;
            continue;
        }
        group->record = state.record;
        group->record.selected = 0; // SelectGroup below sets it with the active list
        group->name = state.name;
        for (const SampleState& sampleState : state.samples)
        {
            std::unique_ptr<ZSample> sample = spare.Take(sampleState.sample);
            if (sample == nullptr)
            {
                complete = false;
                continue;
            }
            sample->record = *sampleState.record;
            // Ownership passes to the group here, through the raw pointer given to AddSample.
            ZSample* added = sample.release();
            group->AddSample(added, false);
            added->UpdateSampleRange(); // refills a streamed head only when its range changed
        }
        group->UpdateSampleMapping();
        // A selection list is looked up by the snapshot's group position g. A missing list gives
        // an empty selection.
        RestoreSelection(*group, g < selectedSamples.size() ? selectedSamples[g] : std::vector<ZSample*>{});
        ZGroup* adopted = group.get();
        instrument.AdoptGroup(std::move(group));
        // Selection happens only after adoption, since SelectGroup is given the group as it sits
        // in the instrument.
        if (state.record.selected != 0) instrument.SelectGroup(adopted);
    }
    // The index is clamped into range. For example, 5 with 3 groups gives 2, and -1 gives 0. With
    // no groups the bound is -1, so -1 is passed on.
    instrument.SetCurrentClientGroup(std::min(std::max(currentGroup, 0), instrument.GetGroupCount() - 1));

    // The instrument record is restored only after the groups. UpdateProperty comes last, once
    // every field is in place.
    RestoreRecord(instrument.record, record);
    instrument.name = name;
    instrument.vendor = vendor;
    instrument.UpdateProperty();
    return complete;
}

void CInstrumentSnapshot::CollectObjects(std::unordered_set<const void*>& objects,
                                         std::unordered_set<const void*>& visited) const
{
    for (const auto& group : groups)
    {
        // A GroupState that is already visited, because it is shared with an earlier snapshot, has
        // already added its objects, so it is skipped.
        if (!visited.insert(group.get()).second) continue;
        objects.insert(group->group);
        for (const SampleState& sample : group->samples)
            objects.insert(sample.sample);
    }
}
