// The demo's sample sounds, synthesised deterministically (the same bytes on
// every machine and every run): no clock, no global random generator.
#pragma once

#include <cstdint>
#include <vector>

namespace demo
{

constexpr uint32_t SampleRate = 44100;

struct Sound
{
    std::vector<int16_t> values; // mono
    uint64_t loopStart = 0;
    uint64_t loopEnd = 0;   // exclusive; equal to loopStart when the sound does not loop
    float tuneCents = 0.0f; // correction that makes the sound play at its root note
};

// A sustained tone of two slightly detuned voices with harmonics; it loops
// seamlessly after a short swell. The bright layer has more and stronger harmonics.
Sound PadTone(int rootNote, bool bright);
// A short, soft thump of filtered noise for the release-trigger group.
Sound ReleaseNoise();
// A plucked string at middle C; each variant (0, 1, 2) differs a little, for round robin.
Sound Pluck(int variant);
// A metallic noise hit: short when closed, ringing when open.
Sound HiHat(bool open);

} // namespace demo
