// MIDI queues, per-event processing, group switching, note triggering and the
// voice pool of the instrument.
#include "ZUL/ZInstrument.h"

#include "ZUL/ZDSVoice.h"
#include "ZUL/ZULUtil.h"
#include "ZUL/ZVoice.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

namespace
{
constexpr uint8_t NoteOff = 0x80;
constexpr uint8_t NoteOnType = 0x90;
constexpr uint8_t PolyPressure = 0xA0;
constexpr uint8_t ControlChange = 0xB0;
constexpr uint8_t ProgramChange = 0xC0;
constexpr uint8_t PitchBend = 0xE0;

constexpr int PitchBendCentre = 8192;
constexpr int SustainThreshold = 64;
constexpr float ControllerFactorScale = 63.5f; // controller value 127 gives a factor of 2
constexpr float VolumeFloorDb = -60.0f;
constexpr float ExpressionFloorDb = -30.0f;

// Controllers that ResetControllers leaves alone.
constexpr uint8_t KeptControllers[] = {6, 7, 8, 10, 11, 40, 43, 72, 73, 74, 75, 76, 89, 91, 121};

// Upper bound of the voice pool, whatever a stored record asks for.
constexpr int MaxVoiceCount = 1024;

bool IsNoteOff(uint8_t type, uint8_t velocity)
{
    return type == NoteOff || (type == NoteOnType && velocity == 0);
}

// The one place where the voice kind is chosen: streaming instruments get
// disk-streaming voices with their half buffers.
ZVoice* CreateVoiceFor(ZInstrument& instrument)
{
    if (!instrument.record.diskStreaming) return new ZVoice();
    auto* voice = new ZDSVoice();
    voice->CreateDSBuffer(&instrument);
    return voice;
}
} // namespace

// The incoming queue is a bounded lock-free multi-producer, single-consumer ring
// (sequence-numbered cells). Writers on any thread claim a cell with one
// compare-and-swap and publish it with a release store; the audio thread drains
// the published cells into the preallocated processing queue at frame 0 without
// taking a lock, so a writer preempted mid-append can never stall it: the cell it
// holds (and everything behind it) simply waits for the next block. When the
// ring is full the newest event is dropped and counted. Nothing here allocates
// after construction.
struct ZInstrument::MidiQueues
{
    static constexpr uint64_t Capacity = 4096; // a power of two
    static constexpr uint64_t Mask = Capacity - 1;

    struct Cell
    {
        std::atomic<uint64_t> sequence;
        tagZUL_MIDI event;
    };

    MidiQueues()
    {
        for (uint64_t i = 0; i < Capacity; ++i)
            cells[i].sequence.store(i, std::memory_order_relaxed);
    }

    // Any thread.
    bool Push(const tagZUL_MIDI& event)
    {
        uint64_t position = writeIndex.load(std::memory_order_relaxed);
        for (;;)
        {
            Cell& cell = cells[position & Mask];
            const uint64_t sequence = cell.sequence.load(std::memory_order_acquire);
            const int64_t lag = static_cast<int64_t>(sequence - position);
            if (lag == 0)
            {
                if (writeIndex.compare_exchange_weak(position, position + 1, std::memory_order_relaxed))
                {
                    cell.event = event;
                    cell.sequence.store(position + 1, std::memory_order_release);
                    return true;
                }
            }
            else if (lag < 0)
            {
                dropped.fetch_add(1, std::memory_order_relaxed);
                return false;
            }
            else
                position = writeIndex.load(std::memory_order_relaxed);
        }
    }

    // Audio thread: moves every published event into the processing queue.
    void TakeAll()
    {
        processingCount = 0;
        processingRead = 0;
        while (processingCount < Capacity)
        {
            Cell& cell = cells[readIndex & Mask];
            if (cell.sequence.load(std::memory_order_acquire) != readIndex + 1)
                break; // empty, or the next writer has not finished
            processing[processingCount++] = cell.event;
            cell.sequence.store(readIndex + Capacity, std::memory_order_release);
            ++readIndex;
        }
    }

    static void ProcessEvent(ZInstrument& instrument, const tagZUL_MIDI& event);
    static void ProcessController(ZInstrument& instrument, uint8_t controller, uint8_t value);

    Cell cells[Capacity];
    alignas(64) std::atomic<uint64_t> writeIndex{0};
    alignas(64) uint64_t readIndex = 0; // audio thread
    std::atomic<uint64_t> dropped{0};

    // Written by the audio thread at frame 0, read by writers that stamp events
    // with offset -1.
    std::atomic<double> blockStartTime{0.0};
    std::atomic<float> blockSampleRate{44100.0f};

    // Audio thread.
    tagZUL_MIDI processing[Capacity];
    uint64_t processingCount = 0;
    uint64_t processingRead = 0;
};

// Longer than any host block (8192 frames at 44.1 kHz last 186 ms).
constexpr double StaleEventMilliseconds = 250.0;

ZInstrument::MidiQueues* ZInstrument::NewMidiQueues()
{
    return new MidiQueues();
}

void ZInstrument::MidiQueuesDeleter::operator()(MidiQueues* queues) const
{
    delete queues;
}

void ZInstrument::AddMIDIMessage(uint8_t type, uint8_t channel, uint8_t data1, uint8_t data2, int offset)
{
    tagZUL_MIDI event{};
    event.status = static_cast<uint8_t>(type | channel);
    // Data bytes are 7-bit; masking keeps every per-note and per-controller table in range.
    event.data1 = data1 & 0x7F;
    event.data2 = data2 & 0x7F;
    if (offset >= 0)
        event.offset = static_cast<uint32_t>(offset);
    else
    {
        // Place the event in the next block as far from its start as the event
        // arrived after the current block's start: a constant one-block latency
        // instead of jitter. Before the first block, or when no block has started
        // for longer than any block lasts (audio stopped), there is nothing to
        // measure against and the event starts the next block.
        const double blockStart = midi->blockStartTime.load(std::memory_order_acquire);
        const double elapsed = ZULUtil::GetTime() - blockStart;
        const double frames = elapsed * midi->blockSampleRate.load(std::memory_order_relaxed) / 1000.0;
        const bool measurable = blockStart > 0.0 && elapsed < StaleEventMilliseconds;
        event.offset = measurable && frames > 0.0 ? static_cast<uint32_t>(frames) : 0u;
    }
    midi->Push(event);
}

void ZInstrument::AddMIDIMessage(const uint8_t* bytes, int offset)
{
    if (!bytes) return;
    AddMIDIMessage(bytes[0] & 0xF0, bytes[0] & 0x0F, bytes[1], bytes[2], offset);
}

void ZInstrument::ProcessMIDI(int frame, bool lastFrame)
{
    MidiQueues& queues = *midi;
    if (frame == 0)
    {
        const double now = ZULUtil::GetTime();
        queues.blockSampleRate.store(sampleRate, std::memory_order_relaxed);
        queues.blockStartTime.store(now, std::memory_order_release);
        queues.TakeAll();
    }
    if (queues.processingCount == 0) return;

    // An event due later holds back every event behind it.
    while (queues.processingRead < queues.processingCount)
    {
        const tagZUL_MIDI& event = queues.processing[queues.processingRead];
        if (event.offset > static_cast<uint32_t>(frame) && !lastFrame) return;
        MidiQueues::ProcessEvent(*this, event);
        ++queues.processingRead;
    }
    queues.processingCount = 0;
    queues.processingRead = 0;
}

int ZInstrument::NextMIDIFrame(int frame, int frameCount) const
{
    const MidiQueues& queues = *midi;
    if (queues.processingRead >= queues.processingCount) return frameCount;
    // ProcessMIDI has consumed every event due at frame; the next one (which
    // holds back those behind it) is due at its offset, or at the last frame.
    const uint32_t offset = queues.processing[queues.processingRead].offset;
    const int last = frameCount - 1;
    const int due = offset < static_cast<uint32_t>(last) ? static_cast<int>(offset) : last;
    return due > frame ? due : frame + 1;
}

void ZInstrument::MidiQueues::ProcessEvent(ZInstrument& instrument, const tagZUL_MIDI& event)
{
    const uint8_t type = event.status & 0xF0;
    const uint8_t channel = event.status & 0x0F;
    const uint8_t d1 = event.data1;
    const uint8_t d2 = event.data2;
    const bool noteOff = IsNoteOff(type, d2);
    const double now = ZULUtil::GetTime();
    tagZUL_InstrumentRecord& settings = instrument.record;

    instrument.SwitchGroup(event);

    for (ZGroup* group : instrument.activeGroups)
    {
        const tagZUL_GroupRecord& g = group->record;
        if (type == NoteOnType && d2 > 0)
        {
            if (!g.releaseTrigger) instrument.NoteOn(group, event);
            instrument.noteVelocity[d1] = d2;
            instrument.noteTime[d1] = now;
        }
        else if (noteOff && g.releaseTrigger && !instrument.sustainPedal)
        {
            // The release sounds at the note-on velocity, falling linearly to 0
            // over releaseTriggerDecay milliseconds of held note.
            int velocity = instrument.noteVelocity[d1] == 0 ? 127 : instrument.noteVelocity[d1];
            if (g.releaseTriggerDecay > 0.0f)
            {
                const double elapsed = now - instrument.noteTime[d1];
                if (g.releaseTriggerDecay > elapsed)
                    velocity = static_cast<int>((1.0 - elapsed / g.releaseTriggerDecay) * velocity);
                else
                    velocity = 0;
            }
            tagZUL_MIDI release = event;
            release.data2 = static_cast<uint8_t>(std::clamp(velocity, 0, 127));
            instrument.NoteOn(group, release);
        }
    }

    if (noteOff)
    {
        while (ZVoice* voice = instrument.FindNoteOffVoice(d1, static_cast<uint8_t>(channel + 1)))
            voice->Release();
        return;
    }

    switch (type)
    {
    case PitchBend:
    {
        const int wheel = d2 * 128 + d1;
        const float bend =
            wheel == PitchBendCentre ? 0.0f : static_cast<float>(wheel) / PitchBendCentre - 1.0f;
        instrument.pitchFactorTarget =
            ZULUtil::GetPowerOf2(static_cast<float>(instrument.pitchBendRange) * bend);
        break;
    }
    case PolyPressure:
        if (settings.lfoDepthSource == ZUL_DepthFromAfterTouch) settings.lfoDepth = d2 / 127.0f;
        break;
    case ProgramChange:
        instrument.programNumber = d1;
        break;
    case ControlChange:
        instrument.controllerValue[d1] = d2;
        ProcessController(instrument, d1, d2);
        break;
    default:
        break;
    }
}

void ZInstrument::MidiQueues::ProcessController(ZInstrument& instrument, uint8_t controller, uint8_t value)
{
    tagZUL_InstrumentRecord& settings = instrument.record;
    const float v = value;

    // Sets one factor of every group and recomputes every sample.
    const auto setGroupFactor = [&instrument](float tagZUL_GroupRecord::*field, float factor)
    {
        for (ZGroup* group : instrument.groups)
        {
            group->record.*field = factor;
            group->UpdateAllSampleProperty();
        }
        instrument.UpdateProperty();
    };

    switch (controller)
    {
    case 1: // modulation wheel
        if (settings.lfoDepthSource == ZUL_DepthFromModWheel) settings.lfoDepth = v / 127.0f;
        break;
    case 6: // data entry: pitch-bend range
        if (value > 0) instrument.pitchBendRange = value;
        break;
    case 7: // volume
        settings.volume = (127.0f - v) / 127.0f * VolumeFloorDb;
        instrument.UpdateProperty();
        break;
    case 8:  // balance
    case 10: // pan
        settings.pan = (v - 64.0f) / 64.0f;
        instrument.UpdateProperty();
        break;
    case 11: // expression: only the gain target, until the next UpdateProperty
        instrument.gainTarget = std::pow(10.0f, ((127.0f - v) / 127.0f * ExpressionFloorDb) / 20.0f);
        break;
    case 64: // sustain pedal
        if (value >= SustainThreshold)
            instrument.sustainPedal = true;
        else
        {
            instrument.sustainPedal = false;
            instrument.AllNotesOff(true, false);
        }
        break;
    case 72:
        setGroupFactor(&tagZUL_GroupRecord::releaseFactor, v / ControllerFactorScale);
        break;
    case 73:
        setGroupFactor(&tagZUL_GroupRecord::attackFactor, v / ControllerFactorScale);
        break;
    case 74: // cutoff: (v / 127)^5
        settings.filterCutoff = value == 0 ? 0.0f : static_cast<float>(std::exp(std::log(v / 127.0) / 0.2));
        instrument.UpdateProperty();
        break;
    case 75:
        setGroupFactor(&tagZUL_GroupRecord::decayFactor, v / ControllerFactorScale);
        break;
    case 76:
        setGroupFactor(&tagZUL_GroupRecord::sustainFactor, v / 127.0f * 2.0f);
        break;
    case 91: // reverb send
        settings.reverbAmount = v / 127.0f;
        instrument.UpdateProperty();
        break;
    case 120: // all sound off
    case 123: // all notes off
        instrument.AllNotesOff(false, true);
        break;
    case 121:
        instrument.ResetControllers();
        break;
    default:
        break;
    }
}

// Queued, not applied: the resets act in the next block like any other event.
void ZInstrument::ResetControllers()
{
    for (int controller = 0; controller < 128; ++controller)
    {
        if (std::find(std::begin(KeptControllers), std::end(KeptControllers), controller) !=
            std::end(KeptControllers))
            continue;
        AddMIDIMessage(ControlChange, 0, static_cast<uint8_t>(controller), 0, -1);
    }
}

void ZInstrument::SwitchGroup(const tagZUL_MIDI& event)
{
    const uint8_t type = event.status & 0xF0;
    const uint8_t channel = event.status & 0x0F;
    bool keySwitched = false;
    for (ZGroup* group : groups)
    {
        const tagZUL_GroupRecord& g = group->record;
        if (g.disabled)
        {
            DeselectGroup(group);
            continue;
        }
        switch (g.selectionMode)
        {
        case ZUL_SelectAlways:
            SelectGroup(group);
            break;
        case ZUL_SelectMidiChannel:
            if (channel == g.selectChannel)
                SelectGroup(group);
            else
                DeselectGroup(group);
            break;
        case ZUL_SelectKeySwitch:
            // Any velocity counts, 0 included. The first key switch of a pass
            // clears the selection, earlier groups of this pass included.
            if (type == NoteOnType && event.data1 == g.keySwitchNote)
            {
                if (!keySwitched)
                {
                    DeselectAllGroups();
                    keySwitched = true;
                }
                SelectGroup(group);
            }
            break;
        case ZUL_SelectController:
        case ZUL_SelectProgram:
            UpdateGroupSelection(group);
            break;
        default: // manual: only the user changes it
            break;
        }
    }
}

void ZInstrument::NoteOn(ZGroup* group, const tagZUL_MIDI& event)
{
    const uint8_t note = event.data1;
    const uint8_t velocity = event.data2;
    const tagZUL_GroupRecord& g = group->record;
    const uint8_t channelTag =
        g.selectionMode == ZUL_SelectMidiChannel ? static_cast<uint8_t>(g.selectChannel + 1) : 0;
    const double now = ZULUtil::GetTime();

    const auto start = [&](ZSample* sample)
    {
        if (sample->record.chokeCluster != 0) ReleaseChokeVoices(sample->record.chokeCluster);
        ZVoice* voice = FindAvailableVoice();
        if (!voice) return;
        voice->SetTimeStamp(now);
        voice->Init(sample, note, velocity, channelTag);
        lastNote = note;
    };

    if (g.overlapMode == ZUL_StackTrigger)
    {
        while (ZSample* sample = group->FindSample(note, velocity))
            start(sample);
    }
    else if (ZSample* sample = group->FindRobinSample(note, velocity))
        start(sample);

    if (record.lfoDepthSource == ZUL_DepthFromVelocity)
        record.lfoDepth = ZULUtil::GetVelocity(record.velocityCurve, velocity);
}

void ZInstrument::ReleaseChokeVoices(int cluster)
{
    if (cluster == 0) return;
    for (ZVoice* voice : voiceArray)
        if (voice->IsLive() && voice->GetSample()->record.chokeCluster == cluster) voice->FastRelease();
}

ZVoice* ZInstrument::FindAvailableVoice()
{
    if (record.voiceMode == ZUL_Monophony)
        for (ZVoice* voice : voiceList)
            if (voice->IsLive()) voice->FastRelease();

    if (record.voiceMode == ZUL_Legato)
        for (ZVoice* voice : voiceArray)
            if (voice->IsLive() && !voice->IsReleasing()) return voice; // Init glides it to the new note

    ZVoice* oldest = nullptr;
    for (ZVoice* voice : voiceArray)
    {
        if (!voice->IsLive()) return voice;
        if (!oldest || voice->GetTimeStamp() < oldest->GetTimeStamp()) oldest = voice;
    }
    // Every voice is busy: the oldest fades out fast and then plays the new note.
    if (oldest) oldest->Zombie();
    return oldest;
}

ZVoice* ZInstrument::FindNoteOffVoice(uint8_t note, uint8_t channelTag)
{
    for (ZVoice* voice : voiceArray)
    {
        if (voice->IsLive() && !voice->IsReleasing())
        {
            const ZSample* sample = voice->GetSample();
            if (sample->record.loopMode == ZUL_OneShot || voice->GetNote() != note) continue;
            if (voice->GetChannel() != 0 && voice->GetChannel() != channelTag) continue;
            if (sample->group && sample->group->record.releaseTrigger) continue;
            if (!sustainPedal) return voice;
            voice->SetNoteOffSent(true);
        }
        else if (voice->IsZombie(note, channelTag))
            voice->ClearZombie();
    }
    return nullptr;
}

void ZInstrument::AllNotesOff(bool onlySustained, bool fast)
{
    for (ZVoice* voice : voiceList)
    {
        if (!voice->IsLive() || (onlySustained && !voice->GetNoteOffSent())) continue;
        if (fast)
            voice->FastRelease();
        else
            voice->Release();
    }
}

// A killed zombie would start its waiting note; here every note must stop (the
// caller may be about to free the samples), so waiting notes are dropped first.
void ZInstrument::AllNotesKill()
{
    for (ZVoice* voice : voiceList)
    {
        voice->ClearZombie();
        if (voice->IsLive()) voice->Kill();
    }
}

void ZInstrument::SetPitchBend(float bend)
{
    lastPitchBend = bend;
    pitchFactorTarget = ZULUtil::GetPowerOf2(static_cast<float>(pitchBendRange) * bend);
}

void ZInstrument::CreateVoices()
{
    FreeVoices();
    const int count = std::clamp(record.maxVoices, 0, MaxVoiceCount);
    voiceList.reserve(static_cast<size_t>(count));
    voiceArray.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        ZVoice* voice = CreateVoiceFor(*this);
        voiceList.push_back(voice);
        voiceArray.push_back(voice);
    }
}

void ZInstrument::FreeVoices()
{
    for (ZVoice* voice : voiceList)
    {
        voice->ClearZombie();
        voice->Kill();
        delete voice;
    }
    voiceList.clear();
    voiceArray.clear();
}

ZVoice* ZInstrument::GetVoice(int index) const
{
    if (index < 0 || index >= GetVoiceCount()) return nullptr;
    return voiceList[static_cast<size_t>(index)];
}
