// A voice: plays one sample for one note.
#pragma once

#include "ZULTypes.h"

#include <cstdint>

class ZInstrument;
class ZSample;
struct ZBlockContext;
struct ZSourceFrames;

// Reads its sample's frames at a variable rate, interpolates, applies the
// envelope, the sample's and the velocity's gains and pans, follows pitch bend,
// LFO vibrato and glide, loops and ends itself. This class plays samples held in
// memory; the streaming voice derives from it and replaces how frames are
// fetched (Init, Resample, GetFrameHelper, RenderFrames). GetNextFrame renders
// one frame; RenderFrames renders a run of frames with the same results.
//
// Owned by the instrument, which creates a fixed pool of them. The sample is not
// owned. Threads: everything runs on the audio thread (the instrument's
// FreeVoices and CreateVoices run on a control thread while bypassed).
class ZUL_API ZVoice
{
public:
    ZVoice();
    virtual ~ZVoice();
    ZVoice(const ZVoice&) = delete;
    ZVoice& operator=(const ZVoice&) = delete;

    // Starts note with sample at velocity. On a live voice only the note and the
    // glide change (legato). A zombie stores the note and starts it when its
    // fade ends; then, as for a null sample, the result is false.
    virtual bool Init(ZSample* newSample, uint8_t newNote, uint8_t velocity, uint8_t channelTag);
    // Renders one frame into left and right (both overwritten while live);
    // returns whether the voice is still live afterwards.
    virtual bool GetNextFrame(float* left, float* right);
    virtual ZSample* GetSample() { return sample; }
    virtual bool IsLive() { return live; }
    virtual bool IsReleasing() { return releasing; }
    virtual void Release();
    virtual void FastRelease();
    virtual void Kill();
    // Fades out quickly; the note given to the next Init starts when the fade ends.
    virtual void Zombie();
    virtual void ClearZombie();
    virtual uint8_t GetNote() { return note; }
    virtual uint8_t GetChannel() { return channel; }
    virtual double GetTimeStamp() { return timeStamp; }
    virtual void SetTimeStamp(double time) { timeStamp = time; }
    virtual bool GetNoteOffSent() { return noteOffPending; }
    virtual void SetNoteOffSent(bool pending) { noteOffPending = pending; }
    // A zombie waiting to start note on channelTag (a waiting tag of 0 matches any).
    virtual bool IsZombie(uint8_t waitingFor, uint8_t channelTag);

    // Audio thread, block rendering: renders frames from.. of the block's
    // current segment and adds them into left and right (the pair's channels at
    // the segment start) exactly as GetNextFrame and the instrument's mix would,
    // and stops before the first frame that needs GetNextFrame itself: the
    // voice ends there, hands over to its waiting note, or a streaming voice
    // changes half. Returns the frames rendered.
    virtual int RenderFrames(ZBlockContext& block, int from, float* left, float* right);

    // Instruction sets of the block rendering kernels. The best one the processor
    // supports is chosen at start; Select switches (control thread, not while
    // rendering) and returns false when the processor lacks the set.
    enum class KernelSet : int
    {
        Baseline = 0, // SSE2, every x86-64 processor
        Avx2 = 1,
        Avx512 = 2, // F and BW
        Best = 99,
    };
    static bool SelectKernelSet(KernelSet set);
    static KernelSet GetKernelSet();

    // Read-only views of the playback state.
    double GetPosition() const { return position; }
    double GetIncrement() const { return increment; }
    float GetEnvelopeLevel() const { return envelopeLevel; }
    float GetVelocityGain() const { return velocityGain; }
    float GetGlideRatio() const { return glideRatio; }

    // Fixed rate of fast releases and zombie fades: a time constant of about 44
    // frames at any sample rate.
    static constexpr float FastReleaseRate = 0.02242f;

protected:
    // The frame-by-frame renderer that the block rendering is checked against.
    friend class ZReferenceRenderer;

    virtual void UpdateEnvelope();
    // Interpolated frame at position.
    virtual void Resample(double at, float* left, float* right);
    // One source frame; otherHalf matters only to the streaming voice.
    virtual void GetFrameHelper(uint64_t frame, float* left, float* right, bool otherHalf);
    // Increment from the base increment, pitch bend, glide and the pitch LFO.
    void UpdateIncrement();
    // Block rendering: advances the voice over frames from.. as GetNextFrame
    // does and records each frame's read index, fraction and envelope level in
    // the block's scratch; reads at the stream position when streamLength > 0
    // and stops before a frame that leaves streamRegion. Returns the frames done.
    int PlanFrames(ZBlockContext& block, int from, uint64_t streamLength, uint64_t streamRegion,
                   double* streamAt);
    // PlanFrames for a streaming run at constant pitch and envelope; -1 when
    // the run needs the frame-by-frame plan.
    int PlanStreamFrames(ZBlockContext& block, int from, uint64_t streamLength, uint64_t streamRegion,
                         double& streamAt);
    // PlanFrames for a memory voice whose increment changes; -1 when the run
    // needs the frame-by-frame plan.
    int PlanVaryingFrames(ZBlockContext& block, int from);
    // Block rendering: interpolated values of planned frames from.. (count of them) into the block's scratch.
    void InterpolateFrames(ZBlockContext& block, const ZSourceFrames& source, int from, int count);
    // Block rendering: applies the envelope and gains to the interpolated values and mixes them.
    void MixFrames(ZBlockContext& block, int from, int count, float* left, float* right);

    // The attack curve aims above full level and is cut at 1, which it reaches
    // after one time constant: 1 - e^-1 = 1 / 1.5873016. The release curve aims
    // as far below zero, so it crosses 0 one time constant after leaving level 1.
    static constexpr float AttackAim = 1.5873016f;
    static constexpr float ReleaseAim = 0.5873016f;
    // Highest position whose integer part fits the 32-bit frame index.
    static constexpr double MaxPosition = 2147483647.0;

    ZSample* sample = nullptr;
    ZInstrument* instrument = nullptr; // the sample's instrument

    // Copies of the instrument's applied settings, taken at note start.
    bool mono = false;
    bool streaming = false;
    bool sixteenBit = true;
    int32_t bufferLength = 0;
    int32_t quality = ZUL_ResampleHigh;

    bool live = false;
    bool releasing = false;
    bool attacking = false;
    bool noteOffPending = false;

    double timeStamp = 0.0;

    bool zombie = false;
    bool fastRelease = false;

    // The note a zombie starts when its fade ends.
    ZSample* waitingSample = nullptr;
    uint8_t waitingNote = 0;
    uint8_t waitingVelocity = 0;
    uint8_t waitingChannel = 0;

    double increment = 1.0;     // source frames per output frame, all pitch influences included
    double baseIncrement = 1.0; // from sample rates, note and tuning alone
    double position = 0.0;      // source frame, with fraction

    uint8_t note = 0;      // sounding now (legato changes it)
    uint8_t startNote = 0; // the note the voice started with
    uint8_t channel = 0;   // channel tag

    float envelopeLevel = 0.0f;
    float velocityGain = 1.0f;

    // Glide, as pitch ratios relative to the start note.
    float glideRatio = 1.0f;
    float glideTarget = 1.0f;
    float glideStep = 0.0f;
    float glideTime = 0.0f; // milliseconds

    // Last frame of the half buffer just left (streaming voice).
    float previousLeft = 0.0f;
    float previousRight = 0.0f;
};
