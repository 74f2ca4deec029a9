/*
 * Renders an instrument one frame at a time: each frame processes MIDI, ramps pitch and gain,
 * steps the LFO, mixes every live voice into its output pair, then applies filter, reverb and
 * clipping. NextFrame drives a voice through Resample, UpdateEnvelope and UpdateIncrement. Those
 * share the voice's position, envelope and glide fields, and they read the bend and LFO state that
 * ProcessAudio updated earlier in the same frame. The output buffers are overwritten rather than
 * added to.
 */
#include "ReferenceRenderer.h"

#include <ZUL/ZDSVoice.h>
#include <ZUL/ZReverb.h>
#include <ZUL/ZSample.h>
#include <ZUL/ZULUtil.h>
#include <ZUL/ZVoice.h>

#include <cmath>
#include <cstring>

namespace
{
// Attack aims above 1 and release below 0, so each exponential approach crosses 1 or 0 in a finite
// number of frames instead of only nearing it.
constexpr float AttackAim = 1.5873016f;
constexpr float ReleaseAim = 0.5873016f;
constexpr double MaxPosition = 2147483647.0;

// Moves value one fixed step toward target per call and snaps onto target once it is less than a
// step away, so a ramp ends exactly on the target.
void Ramp(float& value, float target)
{
    constexpr float step = ZULUtil::ParameterRamp;
    if (step > std::fabs(value - target))
        value = target;
    else if (value < target)
        value += step;
    else if (value > target)
        value -= step;
}

float Clip(float value)
{
    return value < -1.0f ? -1.0f : (value > 1.0f ? 1.0f : value);
}
} // namespace

void ZReferenceRenderer::ProcessAudio(ZInstrument& in, float** channels, int channelCount, int frameCount)
{
    // Channels are zeroed before anything else, so a bypassed or single-channel call yields
    // silence; a null channel pointer stops the call with earlier channels zeroed and later ones
    // untouched.
    if (!channels || channelCount <= 0 || frameCount <= 0) return;
    for (int c = 0; c < channelCount; ++c)
    {
        if (!channels[c]) return;
        std::memset(channels[c], 0, sizeof(float) * static_cast<size_t>(frameCount));
    }
    if (channelCount < 2 || in.IsBypassed()) return;

    const int pairCount = channelCount / 2;
    for (int f = 0; f < frameCount; ++f)
    {
        in.ProcessMIDI(f, f == frameCount - 1);

        // pitchBending is true only while pitchFactor is still ramping toward its target.
        if (in.pitchFactor == in.pitchFactorTarget)
            in.pitchBending = false;
        else
        {
            in.pitchBending = true;
            Ramp(in.pitchFactor, in.pitchFactorTarget);
        }
        Ramp(in.gain, in.gainTarget);

        in.lfoOutput = in.lfo.Next();
        // The LFO destination acts after the gain ramp: to expression it replaces gain outright
        // each frame, to pan it rewrites the pan and recomputes both pan gains.
        if (in.record.lfoDestination == ZUL_LfoToExpression)
            in.gain = std::fabs(in.lfoOutput * in.record.lfoDepth);
        else if (in.record.lfoDestination == ZUL_LfoToPan)
        {
            in.record.pan = in.lfoOutput * in.record.lfoDepth;
            ZInstrument::ComputePanGains(in.record.pan, in.leftPanGain, in.rightPanGain);
        }

        for (ZVoice* voice : in.voiceArray)
        {
            float left, right;
            if (!NextFrame(*voice, &left, &right)) continue;
            const ZGroup* group = voice->GetSample()->group;
            // Voices route to channel 2 × outputPair of their group; with 4 channels, pair 1 gives
            // channel 2, while pair 2 (channel 4), a negative pair or no group falls back to
            // channel 0.
            const int64_t first = group ? 2 * static_cast<int64_t>(group->record.outputPair) : 0;
            const int64_t c = first >= 0 && first + 1 < channelCount ? first : 0;
            channels[c][f] += left * in.gain * in.leftPanGain;
            channels[c + 1][f] += right * in.gain * in.rightPanGain;
        }

        for (int k = 0; k < pairCount; ++k)
        {
            float& l = channels[2 * k][f];
            float& r = channels[2 * k + 1][f];
            // Only the first pair runs through the filter and reverb send; clipping, when enabled,
            // applies to every pair after those effects.
            if (k == 0)
            {
                if (in.record.filterType > 0)
                {
                    l = in.filterLeft.Process(l);
                    r = in.filterRight.Process(r);
                }
                const float send = in.record.reverbAmount;
                if (send > 0.0f)
                {
                    float wetLeft, wetRight;
                    in.reverb->Process(l, r, wetLeft, wetRight);
                    l += wetLeft * send;
                    r += wetRight * send;
                }
            }
            if (in.record.outputLimiting)
            {
                l = Clip(l);
                r = Clip(r);
            }
        }
    }
}

bool ZReferenceRenderer::NextFrame(ZVoice& v, float* left, float* right)
{
    if (!v.live) return false;

    *left = *right = 0.0f;
    // UpdateEnvelope runs before the multiply below, so even a voice's first frame uses an already
    // advanced envelope level.
    Resample(v, v.position, left, right);
    UpdateEnvelope(v);

    *left *= v.envelopeLevel;
    *right *= v.envelopeLevel;
    const ZSample& s = *v.sample;
    *left *= s.gainLinear * s.panLeft * v.velocityGain;
    *right *= s.gainLinear * s.panRight * v.velocityGain;

    // glideRatio steps toward glideTarget, snapping once within one step, and the increment is
    // recomputed every frame; without glide it is recomputed only while bending or with a nonzero
    // LFO depth.
    if (v.glideTime > 0.0f)
    {
        if (std::fabs(v.glideStep) > std::fabs(v.glideTarget - v.glideRatio))
            v.glideRatio = v.glideTarget;
        else
            v.glideRatio += v.glideStep;
        UpdateIncrement(v);
    }
    else if (v.instrument->PitchBending() || v.instrument->record.lfoDepth > 0.0f)
        UpdateIncrement(v);

    const tagZUL_SampleRecord& r = s.record;
    const double loopEnd = static_cast<double>(r.loopEnd);
    // The overshoot past loopEnd carries into the loop: loopStart 100, loopEnd 200, position 199.5
    // and increment 1 give 100 + 0.5 − 1 = 99.5, then 100.5 after the add below.
    if (r.loopMode == ZUL_LoopUntilEnd && v.position + v.increment - loopEnd >= 0.0)
        v.position = static_cast<double>(r.loopStart) + (v.position + v.increment - loopEnd) - v.increment;
    v.position += v.increment;

    // The return reads live after a possible Kill, so the frame computed when sampleEnd is reached
    // is dropped from the mix.
    if (v.position >= static_cast<double>(r.sampleEnd)) v.Kill();
    return v.live;
}

void ZReferenceRenderer::Resample(ZVoice& v, double at, float* left, float* right)
{
    // Streaming voices read through their own Resample; the clamp and interpolation below serve
    // only other voices.
    if (dynamic_cast<ZDSVoice*>(&v))
    {
        v.Resample(at, left, right); // the streaming voice's own frame reads
        return;
    }
    // Negative and NaN positions become 0, and the cap keeps the cast to int32_t in range.
    if (!(at >= 0.0)) at = 0.0;
    if (at > MaxPosition) at = MaxPosition;
    const int32_t i = static_cast<int32_t>(at);
    const float x = static_cast<float>(at - i);
    if (x == 0.0f)
    {
        v.sample->GetFrame(static_cast<uint64_t>(i), left, right);
        return;
    }

    const uint64_t frame = static_cast<uint64_t>(i);
    float l[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float r[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // At frame 0 there is no earlier frame, so the first tap stays zero.
    if (i > 0) v.sample->GetFrame(frame - 1, &l[0], &r[0]);
    v.sample->GetFrame(frame, &l[1], &r[1]);
    v.sample->GetFrame(frame + 1, &l[2], &r[2]);
    v.sample->GetFrame(frame + 2, &l[3], &r[3]);

    *left = ZULUtil::Interpolator(x, l[0], l[1], l[2], l[3], v.quality);
    *right = v.mono ? *left : ZULUtil::Interpolator(x, r[0], r[1], r[2], r[3], v.quality);
}

void ZReferenceRenderer::UpdateEnvelope(ZVoice& v)
{
    const ZSample& s = *v.sample;
    if (!v.releasing)
    {
        if (v.attacking)
        {
            v.envelopeLevel += (AttackAim - v.envelopeLevel) * s.attackCoefficient;
            if (v.envelopeLevel > 1.0f)
            {
                v.envelopeLevel = 1.0f;
                v.attacking = false;
            }
        }
        else if (s.decayCoefficient != 0.0f)
            v.envelopeLevel += (s.sustainGain - v.envelopeLevel) * s.decayCoefficient;
        return;
    }

    // A zero release coefficient drops the level to 0, and for a plain voice the rate is then 0
    // too, so it dies this frame.
    if (s.releaseCoefficient == 0.0f) v.envelopeLevel = 0.0f;
    const float rate = v.zombie || v.fastRelease ? ZVoice::FastReleaseRate : s.releaseCoefficient;
    v.envelopeLevel -= (v.envelopeLevel + ReleaseAim) * rate;
    if (v.envelopeLevel <= 0.0f) v.Kill();
}

void ZReferenceRenderer::UpdateIncrement(ZVoice& v)
{
    // The increment scales baseIncrement by pitch bend times glide ratio, and by 2 to the power of
    // LFO output times depth when the LFO targets pitch.
    float factor = v.instrument->GetPitchBendFactor() * v.glideRatio;
    const tagZUL_InstrumentRecord& settings = v.instrument->record;
    if (settings.lfoDestination == ZUL_LfoToPitch)
        factor *= ZULUtil::GetPowerOf2(v.instrument->GetLFOOutput() * settings.lfoDepth);
    v.increment = static_cast<float>(v.baseIncrement * factor);
}
