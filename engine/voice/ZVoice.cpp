/*
 * Renders one note of a sample frame by frame. Init sets the voice up from a sample and the
 * instrument's settings: start position, pitch increment, velocity gain and glide. GetNextFrame
 * then reads the interpolated frame at the position, steps the envelope, applies the gains,
 * updates the increment and advances the position, wrapping at the loop end. The voice ends when
 * its release reaches zero or its position passes the sample end. A zombie voice is releasing fast
 * while it holds a waiting note, and Kill starts that note on the same voice.
 */
#include "ZUL/ZVoice.h"

#include "ZUL/ZInstrument.h"
#include "ZUL/ZSample.h"
#include "ZUL/ZULUtil.h"

#include <cmath>

ZVoice::ZVoice() = default;

ZVoice::~ZVoice() = default;

bool ZVoice::Init(ZSample* newSample, uint8_t newNote, uint8_t velocity, uint8_t channelTag)
{
    if (!newSample) return false;
    // A zombie only records the note; Kill starts it once the fast release ends. The false return
    // says nothing sounds yet.
    if (zombie)
    {
        waitingSample = newSample;
        waitingNote = newNote;
        waitingVelocity = velocity;
        waitingChannel = channelTag;
        return false;
    }

    previousLeft = previousRight = 0.0f;
    // A live voice is taking a legato note, so it keeps its own instrument, sample, position and
    // envelope; only the note and the glide change.
    ZInstrument* owner = live ? instrument : newSample->instrument;
    const tagZUL_InstrumentRecord& settings = owner->record;

    if (!live)
    {
        sample = newSample;
        instrument = owner;
        mono = newSample->IsMono();
        streaming = settings.diskStreaming != 0;
        bufferLength = settings.bufferSize;
        sixteenBit = settings.precision != 0;
        quality = settings.resampleQuality;

        const tagZUL_SampleRecord& r = newSample->record;
        position = static_cast<double>(r.sampleStart);
        envelopeLevel = 0.0f;
        releasing = false;
        attacking = true;
        fastRelease = false;
        increment = 1.0;
        note = startNote = newNote;
        glideRatio = 1.0f;

        const float sourceRate = static_cast<float>(newSample->GetSourceSampleRate());
        // Source frames per output frame, e.g. a 44100 source at 48000 gives 0.91875 before the
        // pitch is applied.
        baseIncrement = sourceRate / owner->GetSampleRate();

        // The curve's 0 maps to ampRangeLow dB and its 1 to ampRangeHigh dB.
        const float curve = ZULUtil::GetVelocity(settings.velocityCurve, velocity);
        const float range = static_cast<float>(settings.ampRangeHigh - settings.ampRangeLow);
        velocityGain = ZULUtil::GetPowerOf10(curve * range + static_cast<float>(settings.ampRangeLow));

        // tune is in cents; e.g. tune 50, note 62, root 60 gives 2.5 semitones, or only 0.5 when
        // staticPitch is set.
        float semitones = r.tune / 100.0f;
        if (!r.staticPitch) semitones += static_cast<float>(static_cast<int>(newNote) - r.rootNote);
        baseIncrement *= ZULUtil::GetPowerOf2(semitones);

        if (r.staticVelocity) velocityGain = 1.0f;
    }

    glideTime = settings.voiceMode != ZUL_Polyphony ? settings.glideTime : 0.0f;

    if (live)
    {
        // Legato: the pitch moves on from wherever the glide is now.
        glideTarget = ZULUtil::GetPowerOf2(static_cast<float>(static_cast<int>(newNote) - startNote));
        note = newNote;
    }
    else
    {
        // Start at the previous note's pitch relative to this one.
        glideRatio = ZULUtil::GetPowerOf2(static_cast<float>(owner->GetLastNote() - newNote));
        glideTarget = 1.0f;
    }

    if (glideTime > 0.0f)
        glideStep = (glideTarget - glideRatio) / (glideTime * owner->GetSampleRate() / 1000.0f);
    else
        glideRatio = glideTarget;

    // In polyphony both are forced to 1, so the pitch comes only from baseIncrement, the bend and
    // the LFO.
    if (settings.voiceMode == ZUL_Polyphony) glideRatio = glideTarget = 1.0f;

    // This must come after glideRatio is final, because UpdateIncrement reads it.
    UpdateIncrement();
    channel = channelTag;
    live = true;
    noteOffPending = false;
    return true;
}

void ZVoice::UpdateIncrement()
{
    float factor = instrument->GetPitchBendFactor() * glideRatio;
    const tagZUL_InstrumentRecord& settings = instrument->record;
    if (settings.lfoDestination == ZUL_LfoToPitch)
        factor *=
            ZULUtil::GetPowerOf2(instrument->GetLFOOutput() * settings.lfoDepth); // depth 1: +-1 semitone
    // The float rounding is applied to the stored increment and is part of the result; block
    // planning repeats the same cast.
    increment = static_cast<float>(baseIncrement * factor);
}

bool ZVoice::GetNextFrame(float* left, float* right)
{
    if (!live) return false;

    *left = *right = 0.0f;
    Resample(position, left, right);
    UpdateEnvelope(); // may end the voice, or hand a zombie over to its waiting note

    *left *= envelopeLevel;
    *right *= envelopeLevel;
    const ZSample& s = *sample;
    *left *= s.gainLinear * s.panLeft * velocityGain;
    *right *= s.gainLinear * s.panRight * velocityGain;

    if (glideTime > 0.0f)
    {
        // The glide snaps to the target when less than one step remains, so it never overshoots,
        // e.g. ratio 0.998, target 1, step 0.004 gives 1.
        if (std::fabs(glideStep) > std::fabs(glideTarget - glideRatio))
            glideRatio = glideTarget;
        else
            glideRatio += glideStep;
        UpdateIncrement();
    }
    else if (instrument->PitchBending() || instrument->record.lfoDepth > 0.0f)
        UpdateIncrement();

    // Loop: a step that would reach the loop end lands as far into the loop as it
    // overshoots, e.g. loop 1000..2000, increment 1.5: 1999.2 -> 1000.7.
    const tagZUL_SampleRecord& r = s.record;
    const double loopEnd = static_cast<double>(r.loopEnd);
    // The wrap is tested with the new increment. The subtract-then-add order matters because block
    // planning reproduces it bit for bit.
    if (r.loopMode == ZUL_LoopUntilEnd && position + increment - loopEnd >= 0.0)
        position = static_cast<double>(r.loopStart) + (position + increment - loopEnd) - increment;
    position += increment;

    // The frame already written is still output, but false tells the caller the voice has ended.
    if (position >= static_cast<double>(r.sampleEnd)) Kill();
    return live;
}

void ZVoice::Resample(double at, float* left, float* right)
{
    // The negated test also sends NaN to frame 0.
    if (!(at >= 0.0)) at = 0.0;
    // Clamping keeps the int32_t conversion in range.
    if (at > MaxPosition) at = MaxPosition;
    const int32_t i = static_cast<int32_t>(at);
    const float x = static_cast<float>(at - i);
    // A whole position reads its frame directly, with no interpolation.
    if (x == 0.0f)
    {
        GetFrameHelper(static_cast<uint64_t>(i), left, right, false);
        return;
    }

    const uint64_t frame = static_cast<uint64_t>(i);
    float l[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float r[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // At frame 0 there is no frame -1, so its values stay at silence.
    if (i > 0) GetFrameHelper(frame - 1, &l[0], &r[0], false);
    GetFrameHelper(frame, &l[1], &r[1], false);
    GetFrameHelper(frame + 1, &l[2], &r[2], false);
    GetFrameHelper(frame + 2, &l[3], &r[3], false);

    *left = ZULUtil::Interpolator(x, l[0], l[1], l[2], l[3], quality);
    *right = mono ? *left : ZULUtil::Interpolator(x, r[0], r[1], r[2], r[3], quality);
}

void ZVoice::GetFrameHelper(uint64_t frame, float* left, float* right, bool)
{
    sample->GetFrame(frame, left, right);
}

void ZVoice::UpdateEnvelope()
{
    const ZSample& s = *sample;
    if (!releasing)
    {
        if (attacking)
        {
            // The level moves a fraction attackCoefficient of the way toward AttackAim. The attack
            // ends on the first frame the level passes 1, where it is clamped to 1.
            envelopeLevel += (AttackAim - envelopeLevel) * s.attackCoefficient;
            if (envelopeLevel > 1.0f)
            {
                envelopeLevel = 1.0f;
                attacking = false;
            }
        }
        else if (s.decayCoefficient != 0.0f)
            envelopeLevel += (s.sustainGain - envelopeLevel) * s.decayCoefficient;
        return;
    }

    // A zero release coefficient drops the level to zero before the release step.
    if (s.releaseCoefficient == 0.0f) envelopeLevel = 0.0f;
    // Zombies and fast releases use FastReleaseRate in place of the sample's own release.
    const float rate = zombie || fastRelease ? FastReleaseRate : s.releaseCoefficient;
    envelopeLevel -= (envelopeLevel + ReleaseAim) * rate;
    if (envelopeLevel <= 0.0f) Kill();
}

void ZVoice::Release()
{
    if (live) releasing = true;
}

void ZVoice::FastRelease()
{
    if (live)
    {
        fastRelease = true;
        releasing = true;
    }
}

void ZVoice::Kill()
{
    // live and zombie are cleared before Init runs, so Init takes its fresh-voice path instead of
    // storing the note again.
    live = false;
    fastRelease = false;
    if (zombie)
    {
        zombie = false;
        ZSample* next = waitingSample;
        waitingSample = nullptr;
        if (next) Init(next, waitingNote, waitingVelocity, waitingChannel);
    }
}

void ZVoice::Zombie()
{
    // A second Zombie call ends the voice at once.
    if (zombie)
    {
        Kill(); // the earlier waiting note starts now
        return;
    }
    zombie = true;
    Release();
}

void ZVoice::ClearZombie()
{
    zombie = false;
    waitingSample = nullptr;
}

bool ZVoice::IsZombie(uint8_t waitingFor, uint8_t channelTag)
{
    // A waiting channel of 0 matches any channel.
    return zombie && waitingNote == waitingFor && (waitingChannel == channelTag || waitingChannel == 0);
}
