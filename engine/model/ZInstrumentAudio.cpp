// The audio loop of the instrument: events, smoothing, LFO, voices and the
// effects of the first output pair, frame by frame.
#include "ZUL/ZInstrument.h"

#include "ZUL/ZDSVoice.h"
#include "ZUL/ZReverb.h"
#include "ZUL/ZULUtil.h"
#include "ZUL/ZVoice.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{
// One smoothing step of a parameter towards its target.
inline void Ramp(float& value, float target)
{
    constexpr float step = ZULUtil::ParameterRamp;
    if (step > std::fabs(value - target))
        value = target;
    else if (value < target)
        value += step;
    else if (value > target)
        value -= step;
}

inline float Clip(float value)
{
    return value < -1.0f ? -1.0f : (value > 1.0f ? 1.0f : value);
}
} // namespace

void ZInstrument::ProcessAudio(float** channels, int channelCount, int frameCount, bool)
{
    if (!channels || channelCount <= 0 || frameCount <= 0) return;
    for (int c = 0; c < channelCount; ++c)
    {
        if (!channels[c]) return;
        std::memset(channels[c], 0, sizeof(float) * static_cast<size_t>(frameCount));
    }
    // Every voice needs the main pair; a host without one gets silence.
    if (channelCount < 2) return;
    // Announce the block before looking at the bypass flag: SetBypass sets the flag
    // first and then waits for this one, so one of the two always sees the other.
    rendering.store(true);
    if (IsBypassed())
    {
        rendering.store(false);
        return;
    }
    struct RenderingScope
    {
        std::atomic<bool>& flag;
        ~RenderingScope() { flag.store(false); }
    } scope{rendering};

    const int pairCount = channelCount / 2;
    for (int f = 0; f < frameCount; ++f)
    {
        // The order within a frame is part of the sound: events, ramps, LFO, voices, effects.
        ProcessMIDI(f, f == frameCount - 1);

        if (pitchFactor == pitchFactorTarget)
            pitchBending = false;
        else
        {
            pitchBending = true;
            Ramp(pitchFactor, pitchFactorTarget);
        }
        Ramp(gain, gainTarget);

        lfoOutput = lfo.Next();
        if (record.lfoDestination == ZUL_LfoToExpression)
            gain = std::fabs(lfoOutput * record.lfoDepth);
        else if (record.lfoDestination == ZUL_LfoToPan)
        {
            record.pan = lfoOutput * record.lfoDepth;
            ComputePanGains(record.pan, leftPanGain, rightPanGain);
        }

        for (ZVoice* voice : voiceArray)
        {
            float left, right;
            if (!voice->GetNextFrame(&left, &right)) continue;
            // A group's pair that the host does not provide falls back to the main pair.
            const ZGroup* group = voice->GetSample()->group;
            const int64_t first = group ? 2 * static_cast<int64_t>(group->record.outputPair) : 0;
            const int64_t c = first >= 0 && first + 1 < channelCount ? first : 0;
            channels[c][f] += left * gain * leftPanGain;
            channels[c + 1][f] += right * gain * rightPanGain;
        }

        for (int k = 0; k < pairCount; ++k)
        {
            float& l = channels[2 * k][f];
            float& r = channels[2 * k + 1][f];
            if (k == 0)
            {
                if (record.filterType > 0)
                {
                    l = filterLeft.Process(l);
                    r = filterRight.Process(r);
                }
                const float send = record.reverbAmount;
                if (send > 0.0f)
                {
                    float wetLeft, wetRight;
                    reverb->Process(l, r, wetLeft, wetRight);
                    l += wetLeft * send;
                    r += wetRight * send;
                }
            }
            if (record.outputLimiting)
            {
                l = Clip(l);
                r = Clip(r);
            }
        }
    }
}

float ZInstrument::GetLFOValue() const
{
    return lfoOutput * record.lfoDepth;
}

// Worker thread. Memory voices need nothing; the disk-streaming voices refill
// their half buffers from here, in voice order. Liveness is the audio thread's
// to read: a streaming voice whose note has ended drops its requests itself.
void ZInstrument::ThreadProc()
{
    if (!record.diskStreaming) return;
    refilling.store(true);
    if (!IsBypassed())
        for (ZVoice* voice : voiceList)
            if (auto* streaming = dynamic_cast<ZDSVoice*>(voice)) streaming->Refill();
    refilling.store(false);
}

void ZInstrument::SetBypass(bool on)
{
    bypass.store(on);
    if (!on) return;
    while (rendering.load() || refilling.load())
        ZULUtil::Sleep(0);
}
