/*
 * Parses a Standard MIDI File of format 0 or 1 into one list of channel messages ordered by time.
 * ParseMidi checks the header, reads the division, and runs a TrackParser over each MTrk chunk,
 * skipping other chunks, to collect channel messages and tempo changes with their ticks. It then
 * merges all tracks with a stable sort and turns ticks into an exact integer time unit through the
 * tempo map. MidiSong converts that unit to frames at a rate or to seconds. ReadMidiFile reads the
 * whole file, up to MaxMidiFileBytes, before parsing; MidiWarnings reports masked data bytes and
 * tracks a truncated file lacked.
 */
#include "MidiFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>

namespace valdor
{
namespace
{

constexpr uint32_t DefaultTempo = 500000; // microseconds per quarter note (120 bpm)
constexpr uint64_t MicrosecondsPerSecond = 1000000;
constexpr uint8_t MetaEvent = 0xFF;
constexpr uint8_t MetaEndOfTrack = 0x2F;
constexpr uint8_t MetaTempo = 0x51;
constexpr uint8_t SysEx = 0xF0;
constexpr uint8_t SysExContinuation = 0xF7;

uint32_t BigEndian32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[2]) << 8 | p[3];
}

uint16_t BigEndian16(const uint8_t* p)
{
    // Two bytes, most significant first: 01 E0 gives 480.
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

// A channel voice message or a tempo change, before the tracks are merged.
struct TrackItem
{
    // Tick counted from the start of this item's track, so items from different tracks can be
    // merged by tick.
    uint64_t tick;
    uint32_t tempo; // tempo changes only
    bool isTempo;
    uint8_t status, data1, data2;
    uint16_t track;
};

// Reads the events of one track chunk. All reads are bounded by the chunk.
class TrackParser
{
public:
    TrackParser(const uint8_t* data, size_t size, uint16_t track) : data(data), size(size), track(track) {}

    // Data bytes above 127 read as their low seven bits so far.
    uint32_t maskedDataBytes = 0;

    bool Parse(std::vector<TrackItem>& out, std::string& error)
    {
        uint64_t tick = 0;
        // Only channel statuses (below 0xF0) set this; system exclusive and meta events leave it,
        // so running status carries across them.
        uint8_t running = 0; // last channel status, for running status
        while (position < size)
        {
            uint32_t delta;
            if (!ReadNumber(delta, error)) return false;
            tick += delta;
            // A delta time must be followed by an event within the chunk.
            if (position >= size) return Truncated(error);

            // A status byte is consumed only when its high bit is set; otherwise the byte is the
            // first data byte of a running-status message and stays in place.
            uint8_t status = data[position];
            if (status & 0x80)
                ++position;
            else if (running)
                status = running;
            else
                return Fail(error, "a data byte comes before any status byte");

            if (status < SysEx)
            {
                running = status;
                const uint8_t type = status & 0xF0;
                // Program change (0xCn) and channel pressure (0xDn) carry one data byte; note on
                // 0x9n and the other channel messages carry two.
                const size_t length = (type == 0xC0 || type == 0xD0) ? 1 : 2;
                // position never passes size here, so size - position cannot wrap.
                if (size - position < length) return Truncated(error);
                // A data byte above 127 keeps its place in the message (so the
                // track stays in step) and is read as its low seven bits.
                uint8_t d1 = data[position];
                uint8_t d2 = length == 2 ? data[position + 1] : 0;
                // d >> 7 is 1 exactly for bytes 128..255, so each such byte is counted once.
                maskedDataBytes += (d1 >> 7) + (d2 >> 7);
                d1 &= 0x7F;
                d2 &= 0x7F;
                position += length;
                out.push_back({tick, 0, false, status, d1, d2, track});
            }
            else if (status == SysEx || status == SysExContinuation)
            {
                uint32_t length;
                // System exclusive data is skipped, not kept.
                if (!ReadNumber(length, error) || !Skip(length, error)) return false;
            }
            else if (status == MetaEvent)
            {
                if (position >= size) return Truncated(error);
                const uint8_t type = data[position++];
                uint32_t length;
                if (!ReadNumber(length, error)) return false;
                if (size - position < length) return Truncated(error);
                // The first three data bytes are microseconds per quarter note, big-endian, so 07
                // A1 20 gives 500000; a tempo event shorter than three bytes is skipped.
                if (type == MetaTempo && length >= 3)
                {
                    const uint32_t tempo = static_cast<uint32_t>(data[position]) << 16 |
                                           static_cast<uint32_t>(data[position + 1]) << 8 |
                                           data[position + 2];
                    out.push_back({tick, tempo, true, 0, 0, 0, track});
                }
                position += length;
                // End of track stops the parse even if the chunk has bytes left.
                if (type == MetaEndOfTrack) return true; // anything after it is ignored
            }
            else
            {
                char text[64];
                std::snprintf(text, sizeof text, "unexpected status byte 0x%02X", status);
                return Fail(error, text);
            }
        }
        return true;
    }

private:
    // A variable-length quantity: at most four bytes of seven bits.
    bool ReadNumber(uint32_t& value, std::string& error)
    {
        value = 0;
        // Seven bits per byte, high bit set on all but the last: 81 00 gives 128; the largest
        // value four bytes can hold is 0x0FFFFFFF.
        for (int i = 0; i < 4; ++i)
        {
            if (position >= size) return Truncated(error);
            const uint8_t byte = data[position++];
            value = value << 7 | (byte & 0x7F);
            if (!(byte & 0x80)) return true;
        }
        return Fail(error, "a variable-length number is longer than four bytes");
    }

    bool Skip(uint32_t length, std::string& error)
    {
        if (size - position < length) return Truncated(error);
        position += length;
        return true;
    }

    bool Truncated(std::string& error) { return Fail(error, "the track ends inside an event"); }

    bool Fail(std::string& error, const char* what)
    {
        // Track numbers in messages start at 1.
        error = "track " + std::to_string(track + 1) + ": " + what;
        return false;
    }

    const uint8_t* data;
    size_t size;
    size_t position = 0;
    uint16_t track;
};

// The division word: ticks per quarter note, or SMPTE frames per second and
// ticks per frame. Sets the song's time unit and how ticks become units.
bool ReadDivision(uint16_t division, MidiSong& song, uint64_t& ticksPerQuarter, uint64_t& unitsPerTick,
                  std::string& error)
{
    // High bit clear: ticks per quarter note. With 480 ticks a second is 480,000,000 units, and at
    // 500000 microseconds per quarter a tick lasts 500000 units, which is 1/960 second (120 bpm).
    if (!(division & 0x8000))
    {
        if (division == 0)
        {
            error = "the division (ticks per quarter note) is 0";
            return false;
        }
        ticksPerQuarter = division;
        song.unitsPerSecond = ticksPerQuarter * MicrosecondsPerSecond; // a tick lasts tempo units
        return true;
    }
    // The high byte holds frames per second as a negative two's-complement number: 0xE7 is -25,
    // giving 25.
    const int framesPerSecond = -static_cast<int8_t>(division >> 8);
    const uint64_t ticksPerFrame = division & 0xFF;
    if (ticksPerFrame == 0 ||
        (framesPerSecond != 24 && framesPerSecond != 25 && framesPerSecond != 29 && framesPerSecond != 30))
    {
        error = "the SMPTE division is invalid";
        return false;
    }
    // Zero tells ParseMidi that ticks have a fixed length and the tempo map does not apply.
    ticksPerQuarter = 0;
    if (framesPerSecond == 29)
    {
        // 29.97 frames per second: a tick lasts 1001 / (30000 x ticksPerFrame) seconds.
        song.unitsPerSecond = 30000 * ticksPerFrame;
        unitsPerTick = 1001;
    }
    else
    {
        // For 25 frames per second and 40 ticks per frame, a second is 1000 units and each tick is
        // 1 unit.
        song.unitsPerSecond = static_cast<uint64_t>(framesPerSecond) * ticksPerFrame;
        unitsPerTick = 1;
    }
    return true;
}

} // namespace

uint64_t MidiSong::FrameOf(const MidiEvent& event, uint32_t rate) const
{
    // For one second at 480 ticks per quarter (480,000,000 units) and rate 48000, the frame is
    // 480,000,000 x 48000 / 480,000,000 = 48000; a result too large for uint64_t is clamped to its
    // largest value.
    const MidiTime frame = event.time * rate / unitsPerSecond;
    constexpr uint64_t largest = std::numeric_limits<uint64_t>::max();
    return frame > largest ? largest : static_cast<uint64_t>(frame);
}

double MidiSong::SecondsOf(const MidiEvent& event) const
{
    return static_cast<double>(event.time) / static_cast<double>(unitsPerSecond);
}

bool ParseMidi(const uint8_t* data, size_t size, MidiSong& song, std::string& error)
{
    // Cleared first, so every failure below leaves an empty song; the parsed song is built in
    // result and moved in only on success.
    song = MidiSong{};
    constexpr size_t chunkHeader = 8;
    if (!data || size < chunkHeader || std::memcmp(data, "MThd", 4) != 0)
    {
        error = "not a Standard MIDI File (no MThd header)";
        return false;
    }
    const uint32_t headerLength = BigEndian32(data + 4);
    // size is at least 8 here, so the subtraction cannot wrap; a header longer than 6 bytes is
    // accepted, and its extra bytes are skipped.
    if (headerLength < 6 || headerLength > size - chunkHeader)
    {
        error = headerLength < 6 ? "the header chunk is too short" : "the file ends inside its header";
        return false;
    }
    const int format = BigEndian16(data + 8);
    const int trackCount = BigEndian16(data + 10);
    if (format > 1)
    {
        error = "format " + std::to_string(format) + " is not supported (only 0 and 1)";
        return false;
    }
    MidiSong result;
    result.format = format;
    result.trackCount = trackCount;
    uint64_t ticksPerQuarter = 0, unitsPerTick = 1;
    if (!ReadDivision(BigEndian16(data + 12), result, ticksPerQuarter, unitsPerTick, error)) return false;

    std::vector<TrackItem> items;
    size_t position = chunkHeader + headerLength;
    // track advances only on MTrk chunks, so other chunks are stepped over without counting toward
    // trackCount.
    for (int track = 0; track < trackCount;)
    {
        // Fewer than 8 bytes remain, not enough for another chunk header.
        if (size - position < chunkHeader)
        {
            // Tracks announced but absent: the complete ones play; none is an error.
            if (track > 0)
            {
                result.missingTracks = trackCount - track;
                break;
            }
            error = "the file ends after " + std::to_string(track) + " of " + std::to_string(trackCount) +
                    " tracks";
            return false;
        }
        const uint8_t* chunk = data + position;
        const uint32_t length = BigEndian32(chunk + 4);
        position += chunkHeader;
        const bool isTrack = std::memcmp(chunk, "MTrk", 4) == 0;
        if (length > size - position)
        {
            error = isTrack ? "track " + std::to_string(track + 1) + " is truncated"
                            : std::string("a chunk is truncated");
            return false;
        }
        // Each track's items go onto the same vector, so items are in track order before the sort.
        if (isTrack)
        {
            TrackParser parser(data + position, length, static_cast<uint16_t>(track));
            if (!parser.Parse(items, error)) return false;
            result.maskedDataBytes += parser.maskedDataBytes;
            ++track;
        }
        position += length;
    }

    // Items are in track order, then file order: a stable sort by tick keeps
    // that order among simultaneous events.
    std::stable_sort(items.begin(), items.end(),
                     [](const TrackItem& a, const TrackItem& b) { return a.tick < b.tick; });

    // Time in units: with a quarter-note division each tick lasts `tempo`
    // units (microseconds x ticksPerQuarter), so the sum over the tempo map is
    // exact; timecode ticks have a fixed length.
    MidiTime time = 0;
    uint64_t lastTick = 0;
    uint32_t tempo = DefaultTempo;
    size_t eventCount = 0;
    // Tempo items are not events, so they are left out of the count used to reserve the list.
    for (const TrackItem& item : items)
        eventCount += item.isTempo ? 0 : 1;
    result.events.reserve(eventCount);
    for (const TrackItem& item : items)
    {
        // A tempo change sets the length of ticks after it: at 480 ticks per quarter and the
        // default tempo, tick 960 lands at 960 x 500000 = 480,000,000 units, one second.
        if (ticksPerQuarter)
            time += static_cast<MidiTime>(item.tick - lastTick) * tempo;
        else
            time = static_cast<MidiTime>(item.tick) * unitsPerTick;
        lastTick = item.tick;
        if (item.isTempo)
        {
            tempo = item.tempo;
            continue;
        }
        MidiEvent event;
        event.time = time;
        event.tick = item.tick;
        event.status = item.status;
        event.data1 = item.data1;
        event.data2 = item.data2;
        event.track = item.track;
        result.events.push_back(event);
    }
    song = std::move(result);
    return true;
}

std::vector<std::string> MidiWarnings(const MidiSong& song)
{
    std::vector<std::string> warnings;
    // For example "1 data byte above 127 read as 7-bit values", plural for any other count.
    if (song.maskedDataBytes)
        warnings.push_back(std::to_string(song.maskedDataBytes) +
                           (song.maskedDataBytes == 1 ? " data byte" : " data bytes") +
                           " above 127 read as 7-bit values");
    if (song.missingTracks)
    {
        // Tracks that were read completely; for example 3 of 5 when two are missing.
        const int present = song.trackCount - song.missingTracks;
        warnings.push_back("the file ends after " + std::to_string(present) + " of " +
                           std::to_string(song.trackCount) + " tracks; the " + std::to_string(present) +
                           (present == 1 ? " complete track plays" : " complete tracks play"));
    }
    return warnings;
}

bool ReadMidiFile(const std::string& path, MidiSong& song, std::string& error)
{
    song = MidiSong{};
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file)
    {
        error = std::strerror(errno);
        return false;
    }
    std::vector<uint8_t> bytes;
    // Reads in 64 KiB pieces until fread returns nothing, which happens at end of file or on an
    // error; ferror below tells the two apart.
    uint8_t buffer[65536];
    for (;;)
    {
        const size_t got = std::fread(buffer, 1, sizeof buffer, file.get());
        if (got == 0) break;
        // The limit is checked before appending, so no more than MaxMidiFileBytes is ever held;
        // MaxMidiFileBytes >> 20 gives the limit in MiB for the message.
        if (bytes.size() + got > MaxMidiFileBytes)
        {
            error = "the file is larger than " + std::to_string(MaxMidiFileBytes >> 20) + " MiB";
            return false;
        }
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
    if (std::ferror(file.get()))
    {
        error = std::strerror(errno);
        return false;
    }
    return ParseMidi(bytes.data(), bytes.size(), song, error);
}

} // namespace valdor
