#include "ZUL/ZDsp.h"

#include <cmath>
#include <numbers>

ZLFO::ZLFO()
{
    BuildTable(ZUL_LfoTriangle);
    SetRate(3.0f);
}

// One cycle takes sampleRate / hz frames: the 32-bit phase advances by
// hz * 256 / sampleRate table steps of 2^24 each.
void ZLFO::SetRate(float hz)
{
    const double steps = static_cast<double>(hz) * 256.0 / sampleRate * 16777216.0;
    // Rates at or beyond half the sample rate (or not a number) cannot be
    // represented; hold the phase rather than wrap into nonsense.
    increment = steps > 0.0 && steps < 2147483647.0 ? static_cast<int32_t>(steps) : 0;
}

void ZLFO::BuildTable(int waveform)
{
    switch (waveform)
    {
    case ZUL_LfoTriangle:
        for (int a = 0; a < 64; ++a)
        {
            table[a] = a / 64.0f;
            table[64 + a] = (64 - a) / 64.0f;
            table[128 + a] = -a / 64.0f;
            table[192 + a] = (a - 64) / 64.0f;
        }
        table[256] = 0.0f;
        break;
    case ZUL_LfoSin:
        for (int i = 0; i <= 256; ++i)
            table[i] = std::sin(2.0f * std::numbers::pi_v<float> * static_cast<float>(i) / 256.0f);
        break;
    case ZUL_LfoSaw:
        for (int i = 0; i < 256; ++i)
            table[i] = static_cast<float>(i) / 255.0f * 2.0f - 1.0f;
        table[256] = -1.0f;
        break;
    case ZUL_LfoSquare:
        for (int i = 0; i < 256; ++i)
            table[i] = i < 128 ? 1.0f : -1.0f;
        table[256] = 1.0f;
        break;
    case ZUL_LfoExponent:
    {
        const float e1 = std::exp(1.0f) - 1.0f;
        for (int b = 0; b < 128; ++b)
        {
            table[b] = (std::exp(b / 128.0f) - 1.0f) / e1 * 2.0f - 1.0f;
            table[128 + b] = (std::exp((128 - b) / 128.0f) - 1.0f) / e1 * 2.0f - 1.0f;
        }
        table[256] = -1.0f;
        break;
    }
    default:
        break; // an unknown waveform keeps the table it has
    }
}
