// A group of samples with its trigger and selection rules.
#pragma once

#include "ZULTypes.h"

#include <atomic>
#include <memory>
#include <span>
#include <string>
#include <vector>

class ZInstrument;
class ZSample;

// Owns its samples. The client samples (the editor's selection) do not own.
//
// Threads: structure changes on a control thread while the instrument is
// bypassed; the sample lookups run on the audio thread.
class ZUL_API ZGroup
{
public:
    ZGroup(ZInstrument* instrument, std::string name);
    ~ZGroup();
    ZGroup(const ZGroup&) = delete;
    ZGroup& operator=(const ZGroup&) = delete;

    tagZUL_GroupRecord record{};
    std::string name;

    // Control thread, instrument bypassed.
    // A loader adding many samples may defer the map rebuild and call
    // UpdateSampleMapping once at the end.
    bool AddSample(ZSample* sample, bool updateMapping = true);
    void RemoveSample(ZSample* sample);
    // Takes the sample out of the group (and its selection) without destroying
    // it: the caller owns it. Null when the sample is not in the group.
    std::unique_ptr<ZSample> ReleaseSample(ZSample* sample, bool updateMapping = true);
    void RemoveAllSamples();
    int GetSampleCount() const { return static_cast<int>(samples.size()); }
    ZSample* GetSample(int index) const;
    void UpdateAllSampleProperty();
    void UpdateSampleMapping();

    // The editor's sample selection.
    int GetClientSampleCount() const { return static_cast<int>(clientSamples.size()); }
    ZSample* GetClientSample(int index) const;
    void AddClientSample(ZSample* sample);
    void RemoveClientSample(ZSample* sample);
    void RemoveAllClientSamples();
    ZSample* GetSingleClientSample() const;
    int GetSingleClientSampleIndex() const;
    void SetSingleClientSample(ZSample* sample);
    void SetSingleClientSample(int index);
    bool IsSampleInClient(ZSample* sample) const;

    // Audio thread: the sample lookups of note triggering.
    ZSample* FindSample(uint8_t note, uint8_t velocity);
    ZSample* FindRobinSample(uint8_t note, uint8_t velocity);

    // The selection flag of the record is written by whichever thread selects
    // the group, also the audio thread (key switches, controllers, programs):
    // atomically, so that a control thread may copy the record meanwhile.
    void SetSelectedFlag(bool selected);
    // Any thread: a copy of the record, its selection flag read atomically.
    tagZUL_GroupRecord CopyRecord() const;

    ZInstrument* GetInstrument() const { return instrument; }
    // Samples of the cell (note, velocity), in group order.
    std::span<ZSample* const> GetMapCell(int note, int velocity) const;

    int robinIndex = 0;
    int stackIterator = 0;

private:
    void DestroySample(ZSample* sample);

    ZInstrument* instrument;
    std::vector<ZSample*> samples;
    std::vector<ZSample*> clientSamples;
    // The sample map: for each (note, velocity) cell a run of entries. Two maps
    // alternate so that a rebuild on a control thread never frees the map the
    // audio thread is reading.
    struct SampleMap
    {
        std::vector<uint32_t> cellStart; // 128 * 128 + 1 offsets into entries
        std::vector<ZSample*> entries;
    };
    SampleMap maps[2];
    std::atomic<int> activeMap{0};
};
