// Reader of Standard MIDI Files (formats 0 and 1) for offline rendering.
//
// Every track's channel voice messages are merged into one list in play order
// (by time; ties: lower track first, then file order). System exclusive and
// meta events are not part of the list; tempo meta events of any track shape
// the tempo map. Times are kept exact, as a count of a per-file time unit, so
// that the frame of an event is the same whatever the arithmetic around it.
//
// Plain data; no threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace valdor
{

// A count of MidiSong time units. Wide enough for the longest tick sum of the
// largest accepted file multiplied by any tempo and any sample rate.
using MidiTime = unsigned __int128;

struct MidiEvent
{
    MidiTime time = 0; // in units of 1 / MidiSong::unitsPerSecond seconds
    uint64_t tick = 0; // absolute tick within its track
    uint8_t status = 0;
    uint8_t data1 = 0;
    uint8_t data2 = 0; // 0 for the two-byte messages (program change, channel pressure)
    uint16_t track = 0;
};

struct MidiSong
{
    int format = 0;
    int trackCount = 0;
    uint64_t unitsPerSecond = 1;
    std::vector<MidiEvent> events;

    // What was read leniently, for a warning: data bytes above 127 in channel
    // messages (read as their low seven bits), and tracks the header announced
    // that the file does not hold (the complete ones are played).
    uint32_t maskedDataBytes = 0;
    int missingTracks = 0;

    // floor(time x rate), saturated at the largest uint64.
    uint64_t FrameOf(const MidiEvent& event, uint32_t rate) const;
    double SecondsOf(const MidiEvent& event) const;
};

// Files beyond this size are refused before they are read.
constexpr size_t MaxMidiFileBytes = 64u << 20;

// Parses a whole file image. On failure returns false, leaves song empty and
// says what is wrong in error (without the file name). Sequencers in the wild
// write data bytes above 127 and files with fewer tracks than announced: those
// are read (see MidiSong's counters); damage that leaves no way to stay in step
// with the data is refused.
bool ParseMidi(const uint8_t* data, size_t size, MidiSong& song, std::string& error);
bool ReadMidiFile(const std::string& path, MidiSong& song, std::string& error);
// One line per leniency of a read song ("3 data bytes above 127 read as 7-bit
// values"), for warnings; empty when the file was read as written.
std::vector<std::string> MidiWarnings(const MidiSong& song);

} // namespace valdor
