/*
 * Turns a filter type, cutoff frequency, sample rate and Q into second-order filter coefficients,
 * each divided by a0 and stored as float.
 */
#include "ZUL/ZDsp.h"

#include <cmath>
#include <numbers>

void ZBiquad::SetCoefficients(int type, double frequency, double sampleRate, double q)
{
    const double w = 2.0 * std::numbers::pi * frequency / sampleRate;
    const double alpha = std::sin(w) / (2.0 * q);
    const double cosw = std::cos(w);
    const double a0 = 1.0 + alpha;
    double nb0, nb1;
    // Type 0 gets the low-pass numerator; every other type gets the high-pass one.
    if (type == 0)
    {
        nb0 = (1.0 - cosw) / 2.0;
        nb1 = 1.0 - cosw;
    }
    else
    {
        nb0 = (1.0 + cosw) / 2.0;
        nb1 = -(1.0 + cosw);
    }
    b0 = static_cast<float>(nb0 / a0);
    b1 = static_cast<float>(nb1 / a0);
    b2 = static_cast<float>(nb0 / a0);
    a1 = static_cast<float>(-2.0 * cosw / a0);
    a2 = static_cast<float>((1.0 - alpha) / a0);
}
