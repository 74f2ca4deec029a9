// Block rendering of a voice: planning a stretch of frames (positions,
// envelope, pitch) exactly as GetNextFrame would step them.
#include "ZUL/ZVoice.h"

#include "ZUL/ZInstrument.h"
#include "ZUL/ZSample.h"
#include "voice/ZBlockRendering.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace
{

// The value of the lowest set bit of a finite v >= 0 (1 for 0; 0 for values
// too small to matter, which then fail every exactness test).
double LowestBit(double v)
{
    if (v == 0.0) return 1.0;
    const uint64_t bits = std::bit_cast<uint64_t>(v);
    const int exponent = static_cast<int>((bits >> 52) & 0x7FF);
    if (exponent == 0) return 0.0;
    const uint64_t mantissa = (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
    const int lowest = exponent - 1075 + std::countr_zero(mantissa); // the bit's power of two
    return lowest < -1022 ? 0.0 : std::bit_cast<double>(static_cast<uint64_t>(lowest + 1023) << 52);
}

// The smallest j in [0, n) whose step from base + j x increment reaches target
// (base + j x increment + increment >= target), or n. The arithmetic is exact
// here (see PlanFrames), so the test is the frame loop's own comparison.
int FirstReaching(double base, double increment, double target, int n)
{
    const auto reaches = [&](int j) { return base + j * increment + increment - target >= 0.0; };
    const double estimate = (target - base - increment) / increment;
    int j = estimate <= 0.0 ? 0 : (estimate >= n ? n : static_cast<int>(estimate));
    while (j > 0 && reaches(j - 1))
        --j;
    while (j < n && !reaches(j))
        ++j;
    return j;
}

} // namespace

// The streaming counterpart of the closed form below, or -1 when the run does
// not qualify. Frames read at the stream position, which never wraps: at
// s + j x increment, exactly, under the same bound as the position. The run
// ends before the frame whose stream step leaves the region (by Resample's own
// test) or whose position step ends the voice; the loop-wrapped position only
// decides the end and is carried along.
int ZVoice::PlanStreamFrames(ZBlockContext& block, int from, uint64_t streamLength, uint64_t streamRegion,
                             double& streamAt)
{
    const tagZUL_SampleRecord& r = sample->record;
    const double step = increment, streamed = streamAt, base = position;
    const int n = block.frames - from;
    const double loopStart = static_cast<double>(r.loopStart);
    const double loopEnd = static_cast<double>(r.loopEnd);
    const double sampleEnd = static_cast<double>(r.sampleEnd);
    const double length = static_cast<double>(streamLength);
    const double streamBound = streamed + (n + 2) * step;
    const double bound = base + loopStart + loopEnd + sampleEnd + (n + 32) * step;
    const double grain =
        std::fmin(std::fmin(std::fmin(LowestBit(base), LowestBit(streamed)), LowestBit(step)), 1.0);
    if (!(step > 0.0 && base >= 0.0 && streamed >= 0.0 && bound < MaxPosition && streamBound < MaxPosition &&
          bound < grain * 0x1p52 && streamBound < grain * 0x1p52))
        return -1;

    // Frames before the one whose stream step changes region, by Resample's test.
    const auto leaves = [&](int j)
    {
        const double next = streamed + j * step + step;
        return next >= length && static_cast<uint64_t>((next - length) / streamLength) + 1 > streamRegion;
    };
    int stay =
        static_cast<int>(std::fmin(n, std::fmax(0.0, (length * (streamRegion + 1) - streamed) / step - 1.0)));
    while (stay > 0 && leaves(stay - 1))
        --stay;
    while (stay < n && !leaves(stay))
        ++stay;

    // Frames before the one whose position step ends the voice, and the position after the run.
    const double loopLength = loopEnd - loopStart;
    int count = stay;
    double end;
    if (r.loopMode == ZUL_LoopUntilEnd && loopEnd <= sampleEnd && base < loopEnd && step < loopLength)
    {
        // The wraps keep the position in the loop, where position + count x
        // step lands after taking away whole loop lengths.
        end = base + count * step;
        while (end >= loopEnd)
            end -= loopLength;
    }
    else if (r.loopMode != ZUL_LoopUntilEnd)
    {
        count = FirstReaching(base, step, sampleEnd, stay);
        end = base + count * step;
    }
    else
        return -1;

    // Buffer index: the whole stream position modulo the region length. The
    // run stays within one region, so at most one length comes off.
    ZBlockKernels::Current().fillLinear(streamed, step, count, block.index + from, block.fraction + from);
    const int32_t whole = static_cast<int32_t>(streamed);
    const int32_t regionStart = whole - static_cast<int32_t>(static_cast<uint64_t>(whole) % streamLength);
    const int32_t span = static_cast<int32_t>(streamLength);
    bool inside = true;
    for (int k = from; k < from + count; ++k)
    {
        int32_t i = block.index[k] - regionStart;
        i -= i >= span ? span : 0;
        inside = inside && i >= 0 && i < span;
        block.index[k] = i;
    }
    if (!inside) return -1;
    for (int k = from; k < from + count; ++k)
        block.envelope[k] = envelopeLevel;
    position = end;
    streamAt = streamed + count * step;
    return count;
}

// A memory voice whose increment changes from frame to frame (pitch bend,
// vibrato), or -1 when the run does not qualify. The increments are computed
// for all frames first; the positions are their running sums, exact under the
// bound of the closed form (the increments being floats, their lowest bits are
// no finer than the smallest one's exponent allows), so they can be summed in
// any order; a loop takes whole lengths away as in the constant case. Only
// the envelope is stepped frame by frame, and only while it moves.
int ZVoice::PlanVaryingFrames(ZBlockContext& block, int from)
{
    const ZSample& s = *sample;
    const tagZUL_SampleRecord& r = s.record;
    const int n = block.frames - from;
    const double loopStart = static_cast<double>(r.loopStart);
    const double loopEnd = static_cast<double>(r.loopEnd);
    const double sampleEnd = static_cast<double>(r.sampleEnd);
    const double loopLength = loopEnd - loopStart;
    const bool looping = r.loopMode == ZUL_LoopUntilEnd;

    // The increment in effect after each frame's update.
    double* steps = block.step + from;
    if (block.lfoDepthPositive)
    {
        // Every frame updates; the LFO factor is 1 where it does not drive the
        // pitch, and multiplying by 1 changes no value.
        const float* pitch = block.pitchFactor + from;
        const float* lfo = block.lfoPitch + from;
        const float glide = glideRatio;
        for (int k = 0; k < n; ++k)
            steps[k] = static_cast<float>(baseIncrement * (pitch[k] * glide * lfo[k]));
    }
    else
    {
        double current = increment;
        for (int k = 0; k < n; ++k)
        {
            if (block.pitchBending[from + k])
            {
                float factor = block.pitchFactor[from + k] * glideRatio;
                if (block.lfoToPitch) factor *= block.lfoPitch[from + k];
                current = static_cast<float>(baseIncrement * factor);
            }
            steps[k] = current;
        }
    }
    // Four independent minima and maxima; an increment that is not a positive
    // finite number fails the test below.
    double low0 = steps[0], low1 = low0, low2 = low0, low3 = low0;
    double high0 = low0, high1 = low0, high2 = low0, high3 = low0;
    int k = 0;
    for (; k + 4 <= n; k += 4)
    {
        low0 = std::min(low0, steps[k]);
        low1 = std::min(low1, steps[k + 1]);
        low2 = std::min(low2, steps[k + 2]);
        low3 = std::min(low3, steps[k + 3]);
        high0 = std::max(high0, steps[k]);
        high1 = std::max(high1, steps[k + 1]);
        high2 = std::max(high2, steps[k + 2]);
        high3 = std::max(high3, steps[k + 3]);
    }
    for (; k < n; ++k)
    {
        low0 = std::min(low0, steps[k]);
        high0 = std::max(high0, steps[k]);
    }
    const double lowest = std::min(std::min(low0, low1), std::min(low2, low3));
    const double highest = std::max(std::max(high0, high1), std::max(high2, high3));
    // A NaN increment compares false everywhere and may hide from the minimum
    // and the maximum; it is the only value unequal to itself.
    bool unordered = false;
    for (k = 0; k < n; ++k)
        unordered |= steps[k] != steps[k];
    const bool valid = !unordered && lowest > 0.0 && highest < 1e30;
    const float smallest = static_cast<float>(lowest);
    const float largest = static_cast<float>(highest);
    const double base = position;
    if (!(valid && base >= 0.0)) return -1;
    // A float's lowest bit is at least 2^(biased exponent - 150).
    const int exponent = static_cast<int>((std::bit_cast<uint32_t>(smallest) >> 23) & 0xFF);
    const double stepGrain = exponent > 0 ? std::ldexp(1.0, exponent - 150) : 0.0;
    const double grain = std::fmin(std::fmin(LowestBit(base), stepGrain), 1.0);
    const double bound = base + loopStart + loopEnd + sampleEnd + (n + 2) * static_cast<double>(largest);
    if (!(bound < MaxPosition && bound < grain * 0x1p52)) return -1;
    if (looping && !(loopEnd <= sampleEnd && base < loopEnd && largest < loopLength)) return -1;

    // Running sums, in blocks of 8 whose starts are summed first.
    double* u = block.unwrapped + from;
    u[0] = base;
    for (int k = 0; k < n; k += 8)
    {
        const int last = std::min(k + 8, n);
        double sum = 0.0;
        for (int j = k; j < last; ++j)
            sum += steps[j];
        u[last] = u[k] + sum;
    }
    for (int k = 0; k < n; k += 8)
        for (int j = k + 1; j < std::min(k + 8, n); ++j)
            u[j] = u[j - 1] + steps[j - 1];

    // Without a loop the voice ends at the frame whose step reaches the sample end.
    int count = n;
    if (!looping)
        for (int k = 0; k < n; ++k)
            if (u[k + 1] >= sampleEnd)
            {
                count = k;
                break;
            }

    // The envelope, frame by frame while it moves; a release that ends stops the run.
    const bool atRest =
        !releasing && !attacking &&
        (s.decayCoefficient == 0.0f ||
         envelopeLevel + (s.sustainGain - envelopeLevel) * s.decayCoefficient == envelopeLevel);
    float level = envelopeLevel;
    bool attack = attacking;
    if (atRest)
        for (int k = from; k < from + count; ++k)
            block.envelope[k] = level;
    else
    {
        const float releaseRate = zombie || fastRelease ? FastReleaseRate : s.releaseCoefficient;
        for (int k = 0; k < count; ++k)
        {
            float next = level;
            if (!releasing)
            {
                if (attack)
                {
                    next += (AttackAim - next) * s.attackCoefficient;
                    if (next > 1.0f)
                    {
                        next = 1.0f;
                        attack = false;
                    }
                }
                else if (s.decayCoefficient != 0.0f)
                    next += (s.sustainGain - next) * s.decayCoefficient;
            }
            else
            {
                if (s.releaseCoefficient == 0.0f) next = 0.0f;
                next -= (next + ReleaseAim) * releaseRate;
                if (next <= 0.0f)
                {
                    count = k;
                    break;
                }
            }
            level = next;
            block.envelope[from + k] = level;
        }
    }

    // Read positions: inside the loop once it has been reached, whole lengths taken away.
    ZBlockKernels::Current().convertPositions(u, count, loopEnd, looping ? loopLength : 0.0,
                                              block.index + from, block.fraction + from);
    if (count == 0) return 0;
    double end = u[count];
    if (looping && end >= loopEnd)
    {
        // The position after the run, wrapped as the reads are.
        end -= loopLength * static_cast<double>(static_cast<int64_t>((end - loopStart) / loopLength));
        if (end >= loopEnd) end -= loopLength;
        if (end < loopStart) end += loopLength;
    }
    position = end;
    increment = steps[count - 1];
    envelopeLevel = level;
    attacking = attack;
    return count;
}

// GetNextFrame, minus the frame's sound, for frames from.. of the segment.
//
// The common case (memory voice, constant increment, envelope at rest) takes
// its positions in closed form. The positions are doubles and the increment a
// float, so every value of the frame loop's position arithmetic is a multiple
// of g, the lowest set bit of the position or the increment (or 1, the loop
// points being integers). While all of them stay below 2^52 g, every sum and
// difference is exact, so position + j x increment computed in one step is
// the value that j steps reach, and the loop wrap subtracts exactly
// loopEnd - loopStart. The test below checks that bound for the whole run;
// otherwise the frames are stepped one by one as the frame loop does.
int ZVoice::PlanFrames(ZBlockContext& block, int from, uint64_t streamLength, uint64_t streamRegion,
                       double* streamAt)
{
    const ZSample& s = *sample;
    const tagZUL_SampleRecord& r = s.record;
    const int to = block.frames;
    const bool looping = r.loopMode == ZUL_LoopUntilEnd;
    const double loopStart = static_cast<double>(r.loopStart);
    const double loopEnd = static_cast<double>(r.loopEnd);
    const double sampleEnd = static_cast<double>(r.sampleEnd);
    const bool gliding = glideTime > 0.0f;

    const bool envelopeAtRest =
        !releasing && !attacking &&
        (s.decayCoefficient == 0.0f ||
         envelopeLevel + (s.sustainGain - envelopeLevel) * s.decayCoefficient == envelopeLevel);
    if (streamLength == 0 && !gliding && !block.lfoDepthPositive && !block.anyPitchBending && envelopeAtRest)
    {
        const double step = increment;
        double base = position;
        const double bound = base + loopStart + loopEnd + sampleEnd + (to - from + 32) * step;
        const double grain = std::fmin(std::fmin(LowestBit(base), LowestBit(step)), 1.0);
        if (step > 0.0 && base >= 0.0 && bound < MaxPosition && bound < grain * 0x1p52)
        {
            const ZBlockKernels::Set& kernels = ZBlockKernels::Current();
            const double length = loopEnd - loopStart;
            if (looping && loopEnd <= sampleEnd && base < loopEnd && step < length)
            {
                // Inside a loop that no step can leave: the position wraps and
                // never reaches the sample end.
                position = kernels.fillLooped(base, step, loopEnd, length, to - from, block.index + from,
                                              block.fraction + from);
                for (int j = from; j < to; ++j)
                    block.envelope[j] = envelopeLevel;
                return to - from;
            }
            int k = from;
            while (k < to)
            {
                const int n = to - k;
                // Frames before the one whose step wraps at the loop end.
                const int linear = looping ? FirstReaching(base, step, loopEnd, n) : n;
                // Frames before the one whose step ends the voice.
                const int ending = FirstReaching(base, step, sampleEnd, linear);
                kernels.fillLinear(base, step, ending, block.index + k, block.fraction + k);
                k += ending;
                if (ending < linear || linear == n)
                {
                    position = base + ending * step;
                    break;
                }
                // The wrap frame reads at base + linear x step and lands inside the loop.
                const double at = base + linear * step;
                double next = loopStart + (at + step - loopEnd) - step;
                next += step;
                if (next >= sampleEnd)
                {
                    position = at;
                    break;
                }
                const int32_t i = static_cast<int32_t>(at);
                block.index[k] = i;
                block.fraction[k] = static_cast<float>(at - i);
                ++k;
                base = next;
                position = next;
            }
            for (int j = from; j < k; ++j)
                block.envelope[j] = envelopeLevel;
            return k - from;
        }
    }

    if (streamLength > 0 && !gliding && !block.lfoDepthPositive && !block.anyPitchBending && envelopeAtRest)
    {
        const int count = PlanStreamFrames(block, from, streamLength, streamRegion, *streamAt);
        if (count >= 0) return count;
    }
    if (streamLength == 0 && !gliding)
    {
        const int count = PlanVaryingFrames(block, from);
        if (count >= 0) return count;
    }

    double at = position;
    double step = increment;
    float level = envelopeLevel;
    bool attack = attacking;
    float glide = glideRatio;
    double streamed = streamAt ? *streamAt : 0.0;
    const float releaseRate = zombie || fastRelease ? FastReleaseRate : s.releaseCoefficient;
    const double length = static_cast<double>(streamLength);
    int k = from;
    for (; k < to; ++k)
    {
        // Read position: Resample's.
        int32_t i;
        float x;
        double nextStreamed = 0.0;
        if (streamLength > 0)
        {
            const uint64_t whole = static_cast<uint64_t>(streamed);
            i = static_cast<int32_t>(whole % streamLength);
            x = static_cast<float>(streamed - static_cast<double>(whole));
            nextStreamed = streamed + step;
            if (nextStreamed >= length &&
                static_cast<uint64_t>((nextStreamed - length) / streamLength) + 1 > streamRegion)
                break; // the stream leaves its region here
        }
        else
        {
            double read = at;
            if (!(read >= 0.0)) read = 0.0;
            if (read > MaxPosition) read = MaxPosition;
            i = static_cast<int32_t>(read);
            x = static_cast<float>(read - i);
        }

        // Envelope: UpdateEnvelope's.
        float nextLevel = level;
        bool nextAttack = attack;
        if (!releasing)
        {
            if (nextAttack)
            {
                nextLevel += (AttackAim - nextLevel) * s.attackCoefficient;
                if (nextLevel > 1.0f)
                {
                    nextLevel = 1.0f;
                    nextAttack = false;
                }
            }
            else if (s.decayCoefficient != 0.0f)
                nextLevel += (s.sustainGain - nextLevel) * s.decayCoefficient;
        }
        else
        {
            if (s.releaseCoefficient == 0.0f) nextLevel = 0.0f;
            nextLevel -= (nextLevel + ReleaseAim) * releaseRate;
            if (nextLevel <= 0.0f) break; // the voice ends here
        }

        // Pitch: glide and UpdateIncrement's.
        float nextGlide = glide;
        double nextStep = step;
        bool update = block.pitchBending[k] || block.lfoDepthPositive;
        if (gliding)
        {
            if (std::fabs(glideStep) > std::fabs(glideTarget - nextGlide))
                nextGlide = glideTarget;
            else
                nextGlide += glideStep;
            update = true;
        }
        if (update)
        {
            float factor = block.pitchFactor[k] * nextGlide;
            if (block.lfoToPitch) factor *= block.lfoPitch[k];
            nextStep = static_cast<float>(baseIncrement * factor);
        }

        // Advance, wrapping at the loop end.
        double next = at;
        if (looping && next + nextStep - loopEnd >= 0.0)
            next = loopStart + (next + nextStep - loopEnd) - nextStep;
        next += nextStep;
        if (next >= sampleEnd) break; // the voice ends here

        block.index[k] = i;
        block.fraction[k] = x;
        block.envelope[k] = nextLevel;
        at = next;
        step = nextStep;
        level = nextLevel;
        attack = nextAttack;
        glide = nextGlide;
        streamed = nextStreamed;
    }
    position = at;
    increment = step;
    envelopeLevel = level;
    attacking = attack;
    glideRatio = glide;
    if (streamAt && k > from) *streamAt = streamed;
    return k - from;
}
