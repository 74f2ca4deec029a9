// The instrument's stereo reverb: eight parallel damped comb filters into four
// series all-passes per channel, with fixed buffer lengths.
#pragma once

#include "ZULTypes.h"

#include <memory>

// Owned by the instrument; buffers are allocated once by the constructor.
//
// Threads: Process runs on the audio thread; the parameter setters belong to the
// thread that constructs the instrument (they are not safe while rendering).
class ZUL_API ZReverb
{
public:
    static constexpr int CombCount = 8;
    static constexpr int AllPassCount = 4;
    static constexpr int StereoSpread = 23; // extra frames of every right-channel buffer

    // Starts cleared, with the instrument's fixed parameters.
    ZReverb();
    ~ZReverb();
    ZReverb(const ZReverb&) = delete;
    ZReverb& operator=(const ZReverb&) = delete;

    // One frame: the wet signal only (the dry part is left to the caller).
    void Process(float inLeft, float inRight, float& outLeft, float& outRight);
    void Clear();

    void SetRoomSize(float value);
    void SetDamping(float value);
    void SetWet(float value);
    void SetDry(float value);
    void SetWidth(float value);
    void SetMode(float value); // 0 normal, >= 0.5 freeze

    float GetInputGain() const { return inputGain; }
    float GetWet1() const { return wet1; }
    float GetWet2() const { return wet2; }
    float GetFeedback() const { return roomSizeInEffect; }
    float GetDampingInEffect() const { return dampingInEffect; }

private:
    struct Comb
    {
        float* buffer = nullptr;
        int length = 0;
        int position = 0;
        float feedback = 0.0f;
        float damp1 = 0.0f; // weight of the filter store
        float damp2 = 0.0f; // weight of the comb's output
        float store = 0.0f;

        float Process(float input);
    };
    struct AllPass
    {
        float* buffer = nullptr;
        int length = 0;
        int position = 0;
        float feedback = 0.5f;

        float Process(float input);
    };

    void Update();

    float inputGain = 0.0f;
    float roomSize = 0.0f;
    float damping = 0.0f;
    float wet = 0.0f;
    float dry = 0.0f;
    float width = 0.0f;
    float mode = 0.0f;
    float wet1 = 0.0f;
    float wet2 = 0.0f;
    float roomSizeInEffect = 0.0f;
    float dampingInEffect = 0.0f;

    Comb combs[2][CombCount];
    AllPass allPasses[2][AllPassCount];
    std::unique_ptr<float[]> storage; // every filter's buffer, back to back
};
