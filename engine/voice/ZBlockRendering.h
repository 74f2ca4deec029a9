// Block rendering: what the voices of one segment of an audio block share, and
// the kernels that render a voice's frames in bulk.
//
// A block is cut into segments at the frames where MIDI events are due (and
// at most ZBlockMaxFrames long). Per segment the instrument first computes the
// per-frame values every voice reads (pitch factor, LFO, gain, pans), then
// renders voice after voice into the output pairs, then runs the effects. Each
// frame's sum over the voices is therefore formed in the same order as in the
// frame-by-frame loop, and every voice's frame is computed by the same single
// precision operations in the same order, so the output is the same to the bit.
#pragma once

#include <cstdint>

constexpr int ZBlockMaxFrames = 512;

// Lives on the audio thread's stack for one block; owned by the instrument's
// ProcessAudio. The voice part is scratch for one voice's run at a time.
struct ZBlockContext
{
    int frames = 0; // of the current segment

    // Per frame of the segment, as the frame loop has them when its voices render.
    float pitchFactor[ZBlockMaxFrames];
    bool pitchBending[ZBlockMaxFrames];
    float lfoOutput[ZBlockMaxFrames];
    float lfoPitch[ZBlockMaxFrames]; // GetPowerOf2 (LFO output x depth), when the LFO drives the pitch
    float gain[ZBlockMaxFrames];
    float panLeft[ZBlockMaxFrames];
    float panRight[ZBlockMaxFrames];
    bool anyPitchBending = false;
    bool lfoToPitch = false;
    bool lfoDepthPositive = false; // the increment is recomputed on every frame

    // One voice's run: read index and fraction, envelope level, interpolated values.
    int32_t index[ZBlockMaxFrames];
    float fraction[ZBlockMaxFrames];
    float envelope[ZBlockMaxFrames];
    float valueLeft[ZBlockMaxFrames];
    float valueRight[ZBlockMaxFrames];
    // A run whose increment changes: each frame's increment and unwrapped position.
    double step[ZBlockMaxFrames];
    double unwrapped[ZBlockMaxFrames + 1];
};

// A buffer of source frames as ZSample::GetFrame reads it: 16-bit values are
// scaled by 1/32768, indices past the end read the last frame.
struct ZSourceFrames
{
    const int16_t* values16 = nullptr; // exactly one of the two is set
    const float* valuesFloat = nullptr;
    uint64_t frames = 0; // > 0
    bool mono = false;
};

namespace ZBlockKernels
{
// Interpolated frames at index[k] + fraction[k], k < count, exactly as the
// voice's Resample computes them (frame -1 is silence). right is written only
// for stereo sources; a mono voice's right channel is its left.
using InterpolateFunction = void (*)(const ZSourceFrames& source, int quality, const int32_t* index,
                                     const float* fraction, int count, float* left, float* right);
// outLeft[k] += ((left[k] x envelope[k] x sampleLeft) x gain[k]) x panLeft[k], and
// the same on the right: the voice's gains, then the instrument's mix.
using MixFunction = void (*)(const float* left, const float* right, const float* envelope, float sampleLeft,
                             float sampleRight, const float* gain, const float* panLeft,
                             const float* panRight, int count, float* outLeft, float* outRight);
// Read index and fraction of positions base + k x increment, k < count.
using FillLinearFunction = void (*)(double base, double increment, int count, int32_t* index,
                                    float* fraction);

// Read index and fraction of count frames of a loop, from position base:
// each frame steps by increment and the step that reaches loopEnd lands
// length earlier. Valid where the position arithmetic is exact up to
// base + count x increment (see ZVoice::PlanFrames), base < loopEnd and
// increment < length, so that a wrap lands inside the loop. Returns the
// position after the last frame.
using FillLoopedFunction = double (*)(double base, double increment, double loopEnd, double length, int count,
                                      int32_t* index, float* fraction);

// Read index and fraction of positions at[k], k < count, that run on past the
// loop end (when length > 0): one at or past loopEnd is read at
// loopStart + (at[k] - loopStart) mod length, where the steps of a loop land
// when no step is as long as the loop. Exactness as for FillLooped.
using ConvertPositionsFunction = void (*)(const double* at, int count, double loopEnd, double length,
                                          int32_t* index, float* fraction);

struct Set
{
    InterpolateFunction interpolate;
    MixFunction mix;
    FillLinearFunction fillLinear;
    FillLoopedFunction fillLooped;
    ConvertPositionsFunction convertPositions;
};

extern const Set baselineSet;
extern const Set avx2Set;
extern const Set avx512Set;

// The set in use (audio thread).
const Set& Current();
} // namespace ZBlockKernels
