#include "DemoSounds.h"

#include <algorithm>
#include <cmath>

namespace demo
{
namespace
{

constexpr double Pi = 3.14159265358979323846;

double NoteFrequency(int note)
{
    return 440.0 * std::pow(2.0, (note - 69) / 12.0);
}

// A small fixed-seed generator (xorshift32), so the noise is the same everywhere.
class Noise
{
public:
    explicit Noise(uint32_t seed) : state(seed ? seed : 1) {}
    double Next() // -1..+1
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state / 2147483647.5 - 1.0;
    }

private:
    uint32_t state;
};

// Scales the signal to the given peak and rounds it to 16 bits.
std::vector<int16_t> ToPcm16(const std::vector<double>& signal, double peak)
{
    double largest = 1e-12;
    for (double v : signal)
        largest = std::max(largest, std::fabs(v));
    std::vector<int16_t> values(signal.size());
    for (size_t i = 0; i < signal.size(); ++i)
        values[i] = static_cast<int16_t>(std::lround(signal[i] / largest * peak * 32767.0));
    return values;
}

} // namespace

// The loop lasts exactly one second. Both voices complete a whole number of
// cycles in it (P and P + 1 cycles, a 1 Hz beat), and so do all their
// harmonics, so the waveform at the loop end continues into the loop start
// without a step. The fundamental P Hz is the note's frequency rounded to a
// whole number; tuneCents brings it back to the note.
Sound PadTone(int rootNote, bool bright)
{
    const double wanted = NoteFrequency(rootNote);
    const double cycles = std::round(wanted);
    const int harmonics = bright ? 10 : 5;
    const size_t swell = SampleRate / 4;
    const size_t loopLength = SampleRate;
    const size_t guard = 16; // frames after the loop for interpolation
    const size_t frames = swell + loopLength + guard;

    std::vector<double> signal(frames);
    for (int h = 1; h <= harmonics; ++h)
    {
        if (h * (cycles + 1) >= SampleRate / 2.5) break;
        const double amplitude = bright ? 1.0 / h : 1.0 / (h * h);
        const double phase = 0.37 * h; // fixed phases avoid a sharp peak at the start
        for (size_t i = 0; i < frames; ++i)
        {
            const double t = static_cast<double>(i) / loopLength;
            signal[i] += amplitude * (std::sin(2 * Pi * h * cycles * t + phase) +
                                      0.7 * std::sin(2 * Pi * h * (cycles + 1) * t + 2 * phase));
        }
    }
    for (size_t i = 0; i < swell; ++i)
    {
        const double x = static_cast<double>(i) / swell;
        signal[i] *= std::sin(0.5 * Pi * x) * std::sin(0.5 * Pi * x);
    }

    Sound sound;
    sound.values = ToPcm16(signal, bright ? 0.7 : 0.45);
    sound.loopStart = swell;
    sound.loopEnd = swell + loopLength;
    sound.tuneCents = static_cast<float>(1200.0 * std::log2(wanted / cycles));
    return sound;
}

Sound ReleaseNoise()
{
    const size_t frames = SampleRate * 3 / 10;
    Noise noise(0x5EED0001);
    std::vector<double> signal(frames);
    double low = 0.0;
    for (size_t i = 0; i < frames; ++i)
    {
        low += 0.08 * (noise.Next() - low); // one-pole low-pass: a dull thump
        const double t = static_cast<double>(i) / SampleRate;
        signal[i] = low * std::exp(-t * 18.0) * std::min(1.0, t * 400.0);
    }
    Sound sound;
    sound.values = ToPcm16(signal, 0.5);
    return sound;
}

// Harmonics that fade faster the higher they are, over a short noise strike.
Sound Pluck(int variant)
{
    const double frequency = NoteFrequency(60);
    const size_t frames = SampleRate;
    Noise noise(0xC0FFEEu + static_cast<uint32_t>(variant) * 7919u);
    std::vector<double> signal(frames);
    for (int h = 1; h <= 14; ++h)
    {
        const double amplitude = (1.0 + 0.25 * noise.Next()) / h;
        const double decay = 3.0 + 1.6 * h * (1.0 + 0.15 * variant);
        const double phase = 2 * Pi * (0.5 + 0.5 * noise.Next());
        for (size_t i = 0; i < frames; ++i)
        {
            const double t = static_cast<double>(i) / SampleRate;
            signal[i] += amplitude * std::exp(-decay * t) * std::sin(2 * Pi * h * frequency * t + phase);
        }
    }
    for (size_t i = 0; i < frames / 40; ++i)
        signal[i] += 0.6 * noise.Next() * std::exp(-static_cast<double>(i) / (SampleRate / 400.0));
    for (size_t i = 0; i < frames; ++i) // a short fade at the end
        signal[i] *= std::min(1.0, static_cast<double>(frames - i) / (SampleRate / 50.0));
    Sound sound;
    sound.values = ToPcm16(signal, 0.6);
    return sound;
}

// Six square waves at unrelated frequencies plus noise, high-passed twice.
Sound HiHat(bool open)
{
    const size_t frames = open ? SampleRate * 7 / 10 : SampleRate / 8;
    const double decay = open ? 6.0 : 45.0;
    const double partials[] = {205.3, 304.4, 369.6, 522.7, 540.0, 800.0};
    Noise noise(open ? 0x0A11A11u : 0x0C105EDu);
    std::vector<double> signal(frames);
    double previous = 0.0, previousHigh = 0.0;
    for (size_t i = 0; i < frames; ++i)
    {
        const double t = static_cast<double>(i) / SampleRate;
        double metal = 0.0;
        for (double f : partials)
            metal += std::sin(2 * Pi * 8.0 * f * t) >= 0.0 ? 1.0 : -1.0;
        const double raw = 0.35 * metal / 6.0 + noise.Next();
        const double high = raw - previous; // first difference: a gentle high-pass
        previous = raw;
        const double higher = high - previousHigh;
        previousHigh = high;
        signal[i] = higher * std::exp(-decay * t);
    }
    for (size_t i = 0; i < frames; ++i)
        signal[i] *= std::min(1.0, static_cast<double>(frames - i) / (SampleRate / 100.0));
    Sound sound;
    sound.values = ToPcm16(signal, open ? 0.45 : 0.5);
    return sound;
}

} // namespace demo
