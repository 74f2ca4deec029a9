// Sample list, the editor's sample selection and the sample map of a group.
#include "ZUL/ZGroup.h"

#include "ZUL/ZInstrument.h"
#include "ZUL/ZSample.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace
{
// One cell per key and velocity pair, indexed as key * 128 + velocity; key 60 at velocity 100 is
// cell 7780.
constexpr int MapCells = 128 * 128;

// Zeroed record with the full key and velocity range 0..127, unit envelope factors and select
// controller 1.
tagZUL_GroupRecord DefaultGroupRecord()
{
    tagZUL_GroupRecord r;
    std::memset(&r, 0, sizeof r);
    r.selectController = 1;
    r.attackFactor = r.decayFactor = r.sustainFactor = r.releaseFactor = 1.0f;
    r.keyHigh = 127;
    r.velocityHigh = 127;
    return r;
}
} // namespace

ZGroup::ZGroup(ZInstrument* owner, std::string groupName)
    : record(DefaultGroupRecord()), name(std::move(groupName)), instrument(owner)
{
    // Both maps start with MapCells + 1 zero offsets, so GetMapCell returns an empty span for
    // every cell until the first UpdateSampleMapping.
    for (SampleMap& map : maps)
        map.cellStart.assign(MapCells + 1, 0);
}

ZGroup::~ZGroup()
{
    // The destructor removes every sample, so the group owns and deletes the samples it holds.
    RemoveAllSamples();
}

// Takes ownership of the sample and points it back at this group; a null sample returns false and
// changes nothing.
bool ZGroup::AddSample(ZSample* sample, bool updateMapping)
{
    if (!sample) return false;
    samples.push_back(sample);
    sample->group = this;
    sample->UpdateProperty();
    // The newly added sample becomes the only selected sample.
    clientSamples.assign(1, sample);
    // Callers adding many samples can pass false and rebuild the map once at the end.
    if (updateMapping) UpdateSampleMapping();
    return true;
}

void ZGroup::DestroySample(ZSample* sample)
{
    // The sample's destructor silences every voice before its buffers go.
    delete sample;
}

void ZGroup::RemoveSample(ZSample* sample)
{
    // A sample not in the group releases as null, and deleting null does nothing.
    DestroySample(ReleaseSample(sample).release());
}

// Hands ownership back to the caller after removing the sample from the list and from every
// selection entry; the map is rebuilt even when the sample was not found.
std::unique_ptr<ZSample> ZGroup::ReleaseSample(ZSample* sample, bool updateMapping)
{
    std::unique_ptr<ZSample> released;
    const auto found = std::find(samples.begin(), samples.end(), sample);
    if (found != samples.end())
    {
        samples.erase(found);
        clientSamples.erase(std::remove(clientSamples.begin(), clientSamples.end(), sample),
                            clientSamples.end());
        released.reset(sample);
    }
    if (updateMapping) UpdateSampleMapping();
    return released;
}

void ZGroup::RemoveAllSamples()
{
    std::vector<ZSample*> doomed;
    // The list is emptied and the rebuilt empty map published before any sample is deleted, so the
    // published map no longer lists them.
    doomed.swap(samples);
    clientSamples.clear();
    UpdateSampleMapping();
    for (ZSample* sample : doomed)
        DestroySample(sample);
}

ZSample* ZGroup::GetSample(int index) const
{
    // Out-of-range indices give null.
    if (index < 0 || index >= GetSampleCount()) return nullptr;
    return samples[static_cast<size_t>(index)];
}

void ZGroup::UpdateAllSampleProperty()
{
    for (ZSample* sample : samples)
        sample->UpdateProperty();
}

// Builds the inactive map and then publishes it: each cell lists, in group
// order, the samples whose key and velocity ranges contain it.
void ZGroup::UpdateSampleMapping()
{
    // The map that is not published is rebuilt, so readers of the active one never see it half
    // filled.
    const int next = 1 - activeMap.load(std::memory_order_relaxed);
    SampleMap& map = maps[next];
    // Counting pass: ranges are clamped to 0..127, and a sample whose low end is above its high
    // end covers no cell.
    std::vector<uint32_t> counts(MapCells, 0);
    size_t total = 0;
    for (const ZSample* sample : samples)
    {
        const tagZUL_SampleRecord& r = sample->record;
        const int keyLow = std::max(r.keyLow, 0), keyHigh = std::min(r.keyHigh, 127);
        const int velLow = std::max(r.velocityLow, 0), velHigh = std::min(r.velocityHigh, 127);
        for (int key = keyLow; key <= keyHigh; ++key)
            for (int vel = velLow; vel <= velHigh; ++vel)
            {
                ++counts[key * 128 + vel];
                ++total;
            }
    }
    map.cellStart.assign(MapCells + 1, 0);
    // Prefix sums turn counts into offsets: counts 2, 0, 1 give starts 0, 2, 2, 3.
    for (int cell = 0; cell < MapCells; ++cell)
        map.cellStart[cell + 1] = map.cellStart[cell] + counts[cell];
    map.entries.assign(total, nullptr);
    // Each cell's next write position; the second pass walks samples in the same order, so each
    // cell lists them in group order.
    std::vector<uint32_t> fill(map.cellStart.begin(), map.cellStart.end() - 1);
    for (ZSample* sample : samples)
    {
        const tagZUL_SampleRecord& r = sample->record;
        const int keyLow = std::max(r.keyLow, 0), keyHigh = std::min(r.keyHigh, 127);
        const int velLow = std::max(r.velocityLow, 0), velHigh = std::min(r.velocityHigh, 127);
        for (int key = keyLow; key <= keyHigh; ++key)
            for (int vel = velLow; vel <= velHigh; ++vel)
                map.entries[fill[key * 128 + vel]++] = sample;
    }
    // The release store pairs with the acquire load in GetMapCell, so a reader of the new index
    // also sees its filled entries.
    activeMap.store(next, std::memory_order_release);
}

std::span<ZSample* const> ZGroup::GetMapCell(int note, int velocity) const
{
    // Out-of-range note or velocity gives an empty span.
    if (note < 0 || note > 127 || velocity < 0 || velocity > 127) return {};
    const SampleMap& map = maps[activeMap.load(std::memory_order_acquire)];
    const int cell = note * 128 + velocity;
    const uint32_t begin = map.cellStart[cell];
    return {map.entries.data() + begin, map.cellStart[cell + 1] - begin};
}

void ZGroup::SetSelectedFlag(bool selected)
{
    // Written through atomic_ref so CopyRecord can read the flag while it changes.
    std::atomic_ref<int32_t>(record.selected).store(selected ? 1 : 0, std::memory_order_relaxed);
}

tagZUL_GroupRecord ZGroup::CopyRecord() const
{
    // Byte copies before and after the flag, the flag itself atomically.
    tagZUL_GroupRecord copy;
    // With the flag at offset 40 and 4 bytes long, bytes 0..39 and 44..end are copied plainly.
    constexpr size_t flagAt = offsetof(tagZUL_GroupRecord, selected);
    constexpr size_t afterFlag = flagAt + sizeof(copy.selected);
    std::memcpy(&copy, &record, flagAt);
    std::memcpy(reinterpret_cast<char*>(&copy) + afterFlag,
                reinterpret_cast<const char*>(&record) + afterFlag, sizeof copy - afterFlag);
    copy.selected =
        std::atomic_ref<int32_t>(const_cast<int32_t&>(record.selected)).load(std::memory_order_relaxed);
    return copy;
}

ZSample* ZGroup::GetClientSample(int index) const
{
    if (index < 0 || index >= GetClientSampleCount()) return nullptr;
    return clientSamples[static_cast<size_t>(index)];
}

void ZGroup::AddClientSample(ZSample* sample)
{
    // No duplicate check; a sample added twice is listed twice.
    clientSamples.push_back(sample);
}

void ZGroup::RemoveClientSample(ZSample* sample)
{
    const auto found = std::find(clientSamples.begin(), clientSamples.end(), sample);
    if (found != clientSamples.end()) clientSamples.erase(found);
}

void ZGroup::RemoveAllClientSamples()
{
    clientSamples.clear();
}

ZSample* ZGroup::GetSingleClientSample() const
{
    // Null unless exactly one sample is selected.
    return clientSamples.size() == 1 ? clientSamples.front() : nullptr;
}

int ZGroup::GetSingleClientSampleIndex() const
{
    ZSample* single = GetSingleClientSample();
    if (!single) return -1;
    const auto found = std::find(samples.begin(), samples.end(), single);
    // -1 when there is no single selection or it is not in the sample list.
    return found == samples.end() ? -1 : static_cast<int>(found - samples.begin());
}

void ZGroup::SetSingleClientSample(ZSample* sample)
{
    // Null leaves the selection unchanged, as does an out-of-range index passed to the overload
    // below.
    if (sample) clientSamples.assign(1, sample);
}

void ZGroup::SetSingleClientSample(int index)
{
    SetSingleClientSample(GetSample(index));
}

bool ZGroup::IsSampleInClient(ZSample* sample) const
{
    return std::find(clientSamples.begin(), clientSamples.end(), sample) != clientSamples.end();
}
