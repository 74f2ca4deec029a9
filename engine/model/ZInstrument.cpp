// Construction, defaults and derived values of the instrument.
#include "ZUL/ZInstrument.h"

#include "ZUL/ZReverb.h"
#include "ZUL/ZULUtil.h"
#include "ZUL/ZVoice.h"
#include "model/ZDefaultLayout.h"

#include <cmath>
#include <cstring>

// Pending settings start equal to the current ones; voices are created before NewInstrument builds
// the default group, and the instrument registers as a thread client last.
ZInstrument::ZInstrument()
{
    std::memset(&record, 0, sizeof record);
    record.bufferSize = record.bufferSizePending = 44100;
    record.precision = record.precisionPending = 1;
    record.diskStreaming = record.diskStreamingPending = 1;
    record.maxVoices = record.maxVoicesPending = 32;
    DefaultProperty();

    std::memset(noteVelocity, 127, sizeof noteVelocity);
    for (double& t : noteTime)
        t = 0.0;
    reverb = std::make_unique<ZReverb>();
    midi.reset(NewMidiQueues());

    ZULUtil::Init();
    CreateVoices();
    NewInstrument();
    ZULUtil::AddThreadClient(this);
}

ZInstrument::~ZInstrument()
{
    // Bypass comes first so that no block is still rendering or refilling while groups and voices
    // are freed.
    SetBypass(true);
    ZULUtil::RemoveThreadClient(this);
    ZULUtil::Final();
    ClearInstrument();
    FreeVoices();
}

int ZInstrument::GetVersion() const
{
    return ZULUtil::GetVersion();
}

void ZInstrument::DefaultProperty()
{
    record.resampleQuality = ZUL_ResampleHigh;
    record.velocityCurve = ZUL_VelocityNormal;
    record.volume = 0.0f;
    record.pan = 0.0f;
    record.lfoWaveform = ZUL_LfoTriangle;
    record.lfoDestination = ZUL_LfoToPitch;
    record.lfoDepthSource = ZUL_DepthFromModWheel;
    record.lfoRate = 3.0f;
    record.lfoDepth = 0.0f;
    record.reverbAmount = 0.0f;
    record.ampRangeLow = -48;
    record.ampRangeHigh = 0;
    record.outputLimiting = 1;
    name = "Untitled";
    vendor = "Quenlabs";
    playerSkin.reset();
    playerSkinSize = 0;
    playerLayoutXML = DefaultPlayerLayoutXML();
}

// Pending buffer, precision, streaming and voice settings take effect only here.
void ZInstrument::FlushPendingProperty()
{
    record.bufferSize = record.bufferSizePending;
    record.precision = record.precisionPending;
    record.diskStreaming = record.diskStreamingPending;
    record.maxVoices = record.maxVoicesPending;
}

void ZInstrument::NewInstrument()
{
    ClearInstrument();
    ZGroup* group = CreateGroup("Default Group");
    SelectGroup(group);
    // The current client group is taken from the front of the group list.
    currentClientGroup = groups.front();
    DefaultProperty();
    UpdateProperty();
}

void ZInstrument::ClearInstrument()
{
    RemoveAllGroups();
    if (exportedStream)
    {
        fclose(exportedStream); // no embedded source is left to read from it
        exportedStream = nullptr;
    }
    playerSkin.reset();
    playerSkinSize = 0;
    playerSkinName.clear();
    reservedList.clear();
}

void ZInstrument::CreatePlayerSkinBuffer(int size)
{
    playerSkin.reset();
    // A size of zero or less leaves no buffer.
    if (size > 0) playerSkin = std::make_unique<uint8_t[]>(static_cast<size_t>(size));
}

// Pan law shared by the instrument and the samples: the far side falls linearly.
void ZInstrument::ComputePanGains(float pan, float& left, float& right)
{
    // A NaN pan leaves both gains as they were.
    if (std::isnan(pan)) return;
    // Pan -0.25 gives left 1 and right 0.75; pan 0.5 gives right 1 and left 0.5.
    if (pan <= 0.0f)
    {
        left = 1.0f;
        right = std::fabs(pan + 1.0f);
    }
    else
    {
        right = 1.0f;
        left = std::fabs(1.0f - pan);
    }
}

void ZInstrument::UpdateProperty()
{
    // Decibels to linear gain: -6 dB gives about 0.501; below 1e-6 (-120 dB) counts as silence.
    float target = std::pow(10.0f, record.volume / 20.0f);
    if (target < 0.000001f) target = 0.0f;
    gainTarget = target;

    ComputePanGains(record.pan, leftPanGain, rightPanGain);

    lfo.SetRate(record.lfoRate);
    lfo.BuildTable(record.lfoWaveform);

    if (record.filterType > 0)
    {
        // The cutoff is used as stored, but a value whose frequency is no
        // integer at all (damaged file: infinite or not a number) becomes 20 Hz.
        const float hz = record.filterCutoff * 19980.0f + 20.0f;
        // Cutoff 0.5 maps to 10010 Hz, truncated to an integer.
        const int cutoff = std::isfinite(hz) && std::fabs(hz) < 2.0e9f ? static_cast<int>(hz) : 20;
        filterLeft.SetCoefficients(record.filterType - 1, cutoff, sampleRate);
        filterRight.SetCoefficients(record.filterType - 1, cutoff, sampleRate);
    }

    if (uiDelegate) uiDelegate->InstrumentParameterChanged();
}

void ZInstrument::SetSampleRate(float rate)
{
    sampleRate = rate;
    lfo.SetSampleRate(rate);
    // Samples recompute their derived values for the new rate.
    for (ZGroup* group : groups)
        group->UpdateAllSampleProperty();
}

ZSample* ZInstrument::CreateSample(std::string path, tagZUL_Rect rect, uint8_t rootNote)
{
    auto sample = std::make_unique<ZSample>(this, std::move(path));
    // A sample that is not ready is deleted by the unique_ptr and null is returned.
    if (!sample->IsReady()) return nullptr;
    sample->record.rootNote = rootNote;
    sample->record.keyLow = rect.keyLow;
    sample->record.keyHigh = rect.keyHigh;
    sample->record.velocityHigh = rect.velocityHigh;
    sample->record.velocityLow = rect.velocityLow;
    // The caller receives ownership; the sample is not added to any group here.
    return sample.release();
}
