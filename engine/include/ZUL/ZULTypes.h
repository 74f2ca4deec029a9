// Plain types shared across the engine interface: the three persistent property
// records, the enumerations and the small MIDI and rectangle structures.
//
// The records are stored raw in instrument files and host state, so their sizes
// and field offsets are fixed; static_asserts below keep them that way.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(_WIN32)
#define ZUL_API __declspec(dllexport)
#else
#define ZUL_API __attribute__((visibility("default")))
#endif

enum ZUL_ResampleQuality : int32_t
{
    ZUL_ResampleLow = 0,  // linear
    ZUL_ResampleMid = 1,  // 4-point cubic Hermite
    ZUL_ResampleHigh = 2, // 4-point optimal polynomial
};

enum ZUL_VelocityCurve : int32_t
{
    ZUL_VelocityNormal = 0,
    ZUL_VelocityStrong = 1,
    ZUL_VelocityWeak = 2,
};

// Precision of an embedded sample block.
enum ZUL_SampleType : int32_t
{
    ZUL_SampleInt16 = 2,
    ZUL_SampleFloat32 = 4,
};

enum ZUL_VoiceMode : int32_t
{
    ZUL_Polyphony = 0,
    ZUL_Monophony = 1,
    ZUL_Legato = 2,
};

enum ZUL_LoopMode : int32_t
{
    ZUL_NoLoop = 0,
    ZUL_OneShot = 1,
    ZUL_LoopUntilEnd = 2,
};

enum ZUL_SelectionMode : int32_t
{
    ZUL_SelectAlways = 0,
    ZUL_SelectMidiChannel = 1,
    ZUL_SelectKeySwitch = 2,
    ZUL_SelectController = 3,
    ZUL_SelectProgram = 4,
    ZUL_SelectManual = 5,
};

enum ZUL_OverlapMode : int32_t
{
    ZUL_StackTrigger = 0,
    ZUL_RoundRobin = 1,
    ZUL_RandomRobin = 2,
    ZUL_TotalRandom = 3,
};

enum ZUL_LfoWaveform : int32_t
{
    ZUL_LfoTriangle = 0,
    ZUL_LfoSin = 1,
    ZUL_LfoSaw = 2,
    ZUL_LfoSquare = 3,
    ZUL_LfoExponent = 4,
};

enum ZUL_LfoDestination : int32_t
{
    ZUL_LfoToNone = 0,
    ZUL_LfoToPitch = 1,
    ZUL_LfoToExpression = 2,
    ZUL_LfoToPan = 3,
};

enum ZUL_LfoDepthSource : int32_t
{
    ZUL_DepthFromNone = 0,
    ZUL_DepthFromModWheel = 1,
    ZUL_DepthFromAfterTouch = 2,
    ZUL_DepthFromVelocity = 3,
};

enum ZUL_FilterType : int32_t
{
    ZUL_FilterNone = 0,
    ZUL_FilterLowPass = 1,
    ZUL_FilterHighPass = 2,
};

// One queued MIDI event.
struct tagZUL_MIDI
{
    uint8_t status; // type in the high nibble, channel in the low nibble
    uint8_t data1;
    uint8_t data2;
    uint32_t offset; // frame within the audio block
};

// A sample's key and velocity rectangle, in the order of the sample record.
struct tagZUL_Rect
{
    int32_t keyLow;
    int32_t keyHigh;
    int32_t velocityHigh;
    int32_t velocityLow;
};

// Instrument record, 592 bytes. The four leading pairs hold the value in effect
// and the value chosen by the user; the latter is applied at the next load.
struct tagZUL_InstrumentRecord
{
    int32_t bufferSize;
    int32_t bufferSizePending;
    int32_t precision; // 1 = 16-bit integer, 0 = 32-bit float
    int32_t precisionPending;
    int32_t diskStreaming;
    int32_t diskStreamingPending;
    int32_t maxVoices;
    int32_t maxVoicesPending;
    int32_t resampleQuality;
    int32_t velocityCurve;
    int32_t voiceMode;
    float glideTime;
    float volume;
    float pan;
    int32_t lfoWaveform;
    int32_t lfoDestination;
    int32_t lfoDepthSource;
    float lfoRate;
    float lfoDepth;
    float reverbAmount;
    int32_t ampRangeLow;
    int32_t ampRangeHigh;
    int32_t reserved88;
    int32_t filterType;
    float filterCutoff;
    uint32_t themeColour;
    int32_t outputLimiting;
    uint8_t reserved[484];
};

// Group record, 580 bytes.
struct tagZUL_GroupRecord
{
    int32_t selectionMode;
    int32_t selectChannel;
    int32_t keySwitchNote;
    int32_t selectController;
    int32_t controllerLow;
    int32_t controllerHigh;
    int32_t selectProgram;
    int32_t overlapMode;
    float attackFactor;
    float decayFactor;
    float sustainFactor;
    float releaseFactor;
    int32_t keyLow;
    int32_t keyHigh;
    int32_t velocityHigh;
    int32_t velocityLow;
    int32_t releaseTrigger;
    float releaseTriggerDecay;
    float gain;
    int32_t disabled;
    int32_t outputPair;
    float pan;
    int32_t selected;
    uint8_t reserved[488];
};

// Sample record, 608 bytes.
struct tagZUL_SampleRecord
{
    int32_t rootNote;
    int32_t keyLow;
    int32_t keyHigh;
    int32_t velocityHigh;
    int32_t velocityLow;
    int32_t loopMode;
    uint64_t sampleStart;
    uint64_t sampleEnd;
    uint64_t loopStart;
    uint64_t loopEnd; // exclusive
    float gain;
    float pan;
    float attackTime;
    float decayTime;
    float sustainLevel;
    float releaseTime;
    float tune;
    int32_t staticPitch;
    int32_t staticVelocity;
    int32_t chokeCluster;
    uint8_t reserved[512];
};

static_assert(sizeof(tagZUL_InstrumentRecord) == 592);
static_assert(offsetof(tagZUL_InstrumentRecord, resampleQuality) == 32);
static_assert(offsetof(tagZUL_InstrumentRecord, glideTime) == 44);
static_assert(offsetof(tagZUL_InstrumentRecord, lfoWaveform) == 56);
static_assert(offsetof(tagZUL_InstrumentRecord, reverbAmount) == 76);
static_assert(offsetof(tagZUL_InstrumentRecord, filterType) == 92);
static_assert(offsetof(tagZUL_InstrumentRecord, themeColour) == 100);
static_assert(offsetof(tagZUL_InstrumentRecord, outputLimiting) == 104);
static_assert(offsetof(tagZUL_InstrumentRecord, reserved) == 108);

static_assert(sizeof(tagZUL_GroupRecord) == 580);
static_assert(offsetof(tagZUL_GroupRecord, attackFactor) == 32);
static_assert(offsetof(tagZUL_GroupRecord, keyLow) == 48);
static_assert(offsetof(tagZUL_GroupRecord, velocityHigh) == 56);
static_assert(offsetof(tagZUL_GroupRecord, releaseTrigger) == 64);
static_assert(offsetof(tagZUL_GroupRecord, outputPair) == 80);
static_assert(offsetof(tagZUL_GroupRecord, selected) == 88);
static_assert(offsetof(tagZUL_GroupRecord, reserved) == 92);

static_assert(sizeof(tagZUL_SampleRecord) == 608);
static_assert(offsetof(tagZUL_SampleRecord, keyLow) == 4);
static_assert(offsetof(tagZUL_SampleRecord, velocityLow) == 16);
static_assert(offsetof(tagZUL_SampleRecord, sampleStart) == 24);
static_assert(offsetof(tagZUL_SampleRecord, loopEnd) == 48);
static_assert(offsetof(tagZUL_SampleRecord, gain) == 56);
static_assert(offsetof(tagZUL_SampleRecord, tune) == 80);
static_assert(offsetof(tagZUL_SampleRecord, chokeCluster) == 92);
static_assert(offsetof(tagZUL_SampleRecord, reserved) == 96);
