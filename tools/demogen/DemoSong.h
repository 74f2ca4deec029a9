// The demo song: about twenty seconds of pad chords, a plucked arpeggio and
// hi-hats, as a format 1 Standard MIDI File.
#pragma once

#include <cstdint>
#include <vector>

namespace demo
{

// MIDI channels (0-based) that select the demo's groups.
constexpr int PadChannel = 0;
constexpr int PluckChannel = 1;
constexpr int DrumChannel = 9;
constexpr int ClosedHatNote = 42;
constexpr int OpenHatNote = 46;

std::vector<uint8_t> DemoSongBytes();

} // namespace demo
