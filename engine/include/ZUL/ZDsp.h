// The instrument's effects: LFO, biquad filter and reverb.
//
// Threads: state and processing belong to the audio thread; the LFO table and
// the filter coefficients are rebuilt by UpdateProperty on a control thread
// (single float writes, as for every record field).
#pragma once

#include "ZULTypes.h"

#include <cstdint>
#include <vector>

// Table LFO: a 32-bit phase whose top 8 bits index a 256-step table; the low
// 24 bits interpolate between neighbouring entries.
class ZUL_API ZLFO
{
public:
    ZLFO();
    virtual ~ZLFO() = default;

    float sampleRate = 44100.0f;
    uint32_t phase = 0;
    int32_t increment = 0;
    float table[257]{};

    void SetSampleRate(float rate) { sampleRate = rate > 0.0f ? rate : 44100.0f; }
    void SetRate(float hz);
    void BuildTable(int waveform);

    // One step: returns the output for the phase before the step.
    float Next()
    {
        const uint32_t p = phase;
        phase += static_cast<uint32_t>(increment);
        const uint32_t i = p >> 24;
        const float u = static_cast<float>(p & 0xFFFFFFu) / 16777216.0f;
        return table[i] * (1.0f - u) + table[i + 1] * u;
    }
};

// Cookbook biquad, one channel, coefficients already divided by a0.
struct ZUL_API ZBiquad
{
    float b0 = 0, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    float y1 = 0, y2 = 0, x1 = 0, x2 = 0;

    // type 0 low-pass, 1 high-pass; the past values stay.
    void SetCoefficients(int type, double frequency, double sampleRate, double q = 1.0);

    float Process(float x)
    {
        const float y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};
