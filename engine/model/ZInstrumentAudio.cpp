// The audio loop of the instrument: events, smoothing, LFO, voices and the
// effects of the first output pair, in segments of a block.
#include "ZUL/ZInstrument.h"

#include "ZUL/ZDSVoice.h"
#include "ZUL/ZReverb.h"
#include "ZUL/ZULUtil.h"
#include "ZUL/ZVoice.h"
#include "voice/ZBlockRendering.h"

#include <algorithm>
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

    // Segments end where an event is due, so that events act at their frame.
    ZBlockContext block;
    for (int f = 0; f < frameCount;)
    {
        ProcessMIDI(f, f == frameCount - 1);
        const int end = std::min(NextMIDIFrame(f, frameCount), f + ZBlockMaxFrames);
        RenderSegment(block, channels, channelCount, f, end - f);
        f = end;
    }
}

// The frame loop's work for frames start.. of a segment, reordered: first the
// per-frame values shared by the voices (ramps, LFO), then voice after voice
// over all frames, then the effects. Each voice adds its frames into its pair
// before the next voice does, so every frame's sum is formed in voice order.
// A frame that a voice cannot render in bulk goes through GetNextFrame with
// the instrument's values set to that frame's, exactly as in the frame loop.
void ZInstrument::RenderSegment(ZBlockContext& block, float** channels, int channelCount, int start,
                                int frames)
{
    block.frames = frames;
    const int destination = record.lfoDestination;
    block.lfoToPitch = destination == ZUL_LfoToPitch;
    block.lfoDepthPositive = record.lfoDepth > 0.0f;
    block.anyPitchBending = false;
    for (int k = 0; k < frames; ++k)
    {
        if (pitchFactor == pitchFactorTarget)
            pitchBending = false;
        else
        {
            pitchBending = true;
            Ramp(pitchFactor, pitchFactorTarget);
        }
        Ramp(gain, gainTarget);

        lfoOutput = lfo.Next();
        if (destination == ZUL_LfoToExpression)
            gain = std::fabs(lfoOutput * record.lfoDepth);
        else if (destination == ZUL_LfoToPan)
        {
            record.pan = lfoOutput * record.lfoDepth;
            ComputePanGains(record.pan, leftPanGain, rightPanGain);
        }

        block.pitchFactor[k] = pitchFactor;
        block.pitchBending[k] = pitchBending;
        block.anyPitchBending = block.anyPitchBending || pitchBending;
        block.lfoOutput[k] = lfoOutput;
        block.lfoPitch[k] = block.lfoToPitch ? ZULUtil::GetPowerOf2(lfoOutput * record.lfoDepth) : 1.0f;
        block.gain[k] = gain;
        block.panLeft[k] = leftPanGain;
        block.panRight[k] = rightPanGain;
    }

    // A group's pair that the host does not provide falls back to the main pair.
    const auto pairOf = [channelCount](ZVoice& voice)
    {
        const ZGroup* group = voice.GetSample()->group;
        const int64_t first = group ? 2 * static_cast<int64_t>(group->record.outputPair) : 0;
        return first >= 0 && first + 1 < channelCount ? first : 0;
    };
    for (ZVoice* voice : voiceArray)
    {
        int k = 0;
        while (k < frames && voice->IsLive())
        {
            int64_t c = pairOf(*voice);
            k += voice->RenderFrames(block, k, channels[c] + start, channels[c + 1] + start);
            if (k >= frames) break;

            pitchFactor = block.pitchFactor[k];
            pitchBending = block.pitchBending[k];
            lfoOutput = block.lfoOutput[k];
            float left, right;
            if (voice->GetNextFrame(&left, &right))
            {
                c = pairOf(*voice); // a zombie may have handed over to a sample of another group
                channels[c][start + k] += left * block.gain[k] * block.panLeft[k];
                channels[c + 1][start + k] += right * block.gain[k] * block.panRight[k];
            }
            ++k;
        }
    }
    pitchFactor = block.pitchFactor[frames - 1];
    pitchBending = block.pitchBending[frames - 1];
    lfoOutput = block.lfoOutput[frames - 1];

    const int pairCount = channelCount / 2;
    for (int pair = 0; pair < pairCount; ++pair)
    {
        float* l = channels[2 * pair] + start;
        float* r = channels[2 * pair + 1] + start;
        for (int k = 0; k < frames; ++k)
        {
            if (pair == 0)
            {
                if (record.filterType > 0)
                {
                    l[k] = filterLeft.Process(l[k]);
                    r[k] = filterRight.Process(r[k]);
                }
                const float send = record.reverbAmount;
                if (send > 0.0f)
                {
                    float wetLeft, wetRight;
                    reverb->Process(l[k], r[k], wetLeft, wetRight);
                    l[k] += wetLeft * send;
                    r[k] += wetRight * send;
                }
            }
            if (record.outputLimiting)
            {
                l[k] = Clip(l[k]);
                r[k] = Clip(r[k]);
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
