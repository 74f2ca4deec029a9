/*
 * A stereo reverb. The two inputs are summed and scaled by inputGain, then fed to a bank of
 * parallel damped comb filters for each channel, and each channel's comb sum passes through a
 * chain of all-pass filters in series. The two channel results are cross-mixed by the wet weights.
 * All delay lines live in one allocation that the constructor cuts into slices, and each
 * right-channel line is StereoSpread samples longer than its left twin. Most setters store a value
 * and call Update, which recomputes the mix weights and the comb settings.
 */
#include "ZUL/ZReverb.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace
{
// Delay lengths in samples for the left channel; the constructor adds StereoSpread to each for the
// right channel.
constexpr int CombLengths[ZReverb::CombCount] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
constexpr int AllPassLengths[ZReverb::AllPassCount] = {556, 441, 341, 225};

constexpr float FixedInputGain = 0.015f;
constexpr float AllPassFeedback = 0.5f;
constexpr float FreezeThreshold = 0.5f;

// The instrument's setting of the reverb.
constexpr float InstrumentRoomSize = 0.868f;
constexpr float InstrumentDamping = 0.4f;
constexpr float InstrumentWet = 1.5f;
constexpr float InstrumentDry = 0.0f;
constexpr float InstrumentWidth = 0.7f;
constexpr float InstrumentMode = 0.0f;

// Values whose exponent bits are all zero (denormals and zero) become zero, so
// the decaying tails never fall into slow denormal arithmetic.
inline float FlushDenormal(float value)
{
    // The mask keeps the eight exponent bits of an IEEE-754 single, so 1e-40f (exponent bits zero)
    // returns 0 while 1e-30f, a normal value, passes unchanged.
    return (std::bit_cast<uint32_t>(value) & 0x7F800000u) == 0 ? 0.0f : value;
}
} // namespace

// Reads the sample written length calls ago and folds it into store as a one-pole low-pass, with
// damp2 weighting the new output and damp1 the previous store; it then writes the input plus the
// filtered value times feedback back into the line. With damping 0.4, damp1 is 0.4 and damp2 is
// 0.6.
float ZReverb::Comb::Process(float input)
{
    const float output = FlushDenormal(buffer[position]);
    store = FlushDenormal(output * damp2 + store * damp1);
    buffer[position] = input + store * feedback;
    if (++position >= length) position = 0;
    return output;
}

// Returns the delayed value minus the input and writes the input plus the delayed value times
// feedback back; only the value read from the line is flushed of denormals.
float ZReverb::AllPass::Process(float input)
{
    const float delayed = FlushDenormal(buffer[position]);
    const float output = delayed - input;
    buffer[position] = input + delayed * feedback;
    if (++position >= length) position = 0;
    return output;
}

ZReverb::ZReverb()
{
    // The first pass only sums lengths so that one allocation holds every delay line of both
    // channels; the second pass hands out consecutive slices in the same order, so the two passes
    // must stay in step.
    int total = 0;
    for (int channel = 0; channel < 2; ++channel)
    {
        for (int length : CombLengths)
            total += length + channel * StereoSpread;
        for (int length : AllPassLengths)
            total += length + channel * StereoSpread;
    }
    storage = std::make_unique<float[]>(static_cast<size_t>(total));

    float* next = storage.get();
    for (int channel = 0; channel < 2; ++channel)
    {
        for (int i = 0; i < CombCount; ++i)
        {
            Comb& comb = combs[channel][i];
            comb.buffer = next;
            comb.length = CombLengths[i] + channel * StereoSpread;
            next += comb.length;
        }
        for (int i = 0; i < AllPassCount; ++i)
        {
            AllPass& allPass = allPasses[channel][i];
            allPass.buffer = next;
            allPass.length = AllPassLengths[i] + channel * StereoSpread;
            allPass.feedback = AllPassFeedback;
            next += allPass.length;
        }
    }

    // Start values, then the instrument's fixed setting.
    wet = 1.0f;
    // Update runs once here so that wet1, wet2 and the comb fields hold values before the setters
    // below overwrite these start values one by one.
    roomSize = 0.5f;
    damping = 0.5f;
    width = 1.0f;
    inputGain = FixedInputGain;
    Update();
    SetRoomSize(InstrumentRoomSize);
    SetDamping(InstrumentDamping);
    SetWet(InstrumentWet);
    SetDry(InstrumentDry);
    SetWidth(InstrumentWidth);
    SetMode(InstrumentMode);
    // Starts silent, with every line at position zero and every comb store at zero.
    Clear();
}

ZReverb::~ZReverb() = default;

void ZReverb::Clear()
{
    for (auto& channel : combs)
        for (Comb& comb : channel)
        {
            // Clears exactly the comb's own slice of the shared storage.
            std::memset(comb.buffer, 0, sizeof(float) * static_cast<size_t>(comb.length));
            comb.position = 0;
            comb.store = 0.0f;
        }
    for (auto& channel : allPasses)
        for (AllPass& allPass : channel)
        {
            std::memset(allPass.buffer, 0, sizeof(float) * static_cast<size_t>(allPass.length));
            allPass.position = 0;
        }
}

void ZReverb::SetRoomSize(float value)
{
    roomSize = value;
    Update();
}

void ZReverb::SetDamping(float value)
{
    damping = value;
    Update();
}

void ZReverb::SetWet(float value)
{
    wet = value;
    Update();
}

void ZReverb::SetDry(float value)
{
    dry = value;
}

void ZReverb::SetWidth(float value)
{
    width = value;
    Update();
}

void ZReverb::SetMode(float value)
{
    mode = value;
    Update();
}

// Derived values: the stereo mix weights and what the combs use. Frozen, the
// combs recirculate forever without damping and take no new input.
void ZReverb::Update()
{
    // With the instrument's width 0.7 and wet 1.5, wet1 = 1.5 × 0.85 = 1.275 and wet2 = 1.5 × 0.15
    // = 0.225; width 1 gives wet2 = 0, and width 0 gives both weights wet / 2.
    wet1 = wet * (width / 2.0f + 0.5f);
    wet2 = wet * (1.0f - width) / 2.0f;
    // A mode of 0.5 or more freezes the tail: feedback 1 with no damping makes each comb
    // recirculate without loss, and an input gain of 0 keeps new sound out. The instrument's mode
    // 0 leaves freeze off.
    if (mode >= FreezeThreshold)
    {
        roomSizeInEffect = 1.0f;
        dampingInEffect = 0.0f;
        inputGain = 0.0f;
    }
    else
    {
        roomSizeInEffect = roomSize;
        dampingInEffect = damping;
        inputGain = FixedInputGain;
    }
    for (auto& channel : combs)
        for (Comb& comb : channel)
        {
            comb.feedback = roomSizeInEffect;
            comb.damp1 = dampingInEffect;
            comb.damp2 = 1.0f - dampingInEffect;
        }
}

void ZReverb::Process(float inLeft, float inRight, float& outLeft, float& outRight)
{
    // The channels are summed to mono before the combs, so any stereo image comes only from the
    // longer right-channel delays and the wet cross-mix.
    const float input = (inLeft + inRight) * inputGain;
    float sum[2] = {0.0f, 0.0f};
    for (int channel = 0; channel < 2; ++channel)
    {
        for (Comb& comb : combs[channel])
            sum[channel] += comb.Process(input);
        for (AllPass& allPass : allPasses[channel])
            sum[channel] = allPass.Process(sum[channel]);
    }
    // Each output takes its own channel at wet1 plus the other channel at wet2.
    outLeft = sum[0] * wet1 + sum[1] * wet2;
    outRight = sum[1] * wet1 + sum[0] * wet2;
}
