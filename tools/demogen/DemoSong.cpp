#include "DemoSong.h"

#include <algorithm>
#include <string>

namespace demo
{
namespace
{

constexpr int TicksPerQuarter = 480;
constexpr int Eighth = TicksPerQuarter / 2;
constexpr int Bar = 4 * TicksPerQuarter;
constexpr uint32_t Tempo = 625000; // microseconds per quarter: 96 bpm, 2.5 s per bar
constexpr int Bars = 8;

struct TimedMessage
{
    uint32_t tick;
    std::vector<uint8_t> bytes; // status and data, or a whole meta event
};

// One track's events, written in time order (stable among equal ticks) with
// running status.
class TrackBuilder
{
public:
    void Add(uint32_t tick, std::vector<uint8_t> bytes) { messages.push_back({tick, std::move(bytes)}); }
    void Note(int channel, uint32_t tick, uint32_t length, int note, int velocity)
    {
        Add(tick, {static_cast<uint8_t>(0x90 | channel), static_cast<uint8_t>(note),
                   static_cast<uint8_t>(velocity)});
        Add(tick + length, {static_cast<uint8_t>(0x80 | channel), static_cast<uint8_t>(note), 64});
    }
    void Name(const std::string& name)
    {
        std::vector<uint8_t> meta{0xFF, 0x03, static_cast<uint8_t>(name.size())};
        meta.insert(meta.end(), name.begin(), name.end());
        Add(0, meta);
    }

    std::vector<uint8_t> Chunk()
    {
        std::stable_sort(messages.begin(), messages.end(),
                         [](const TimedMessage& a, const TimedMessage& b) { return a.tick < b.tick; });
        std::vector<uint8_t> body;
        uint32_t now = 0;
        uint8_t running = 0;
        for (const TimedMessage& message : messages)
        {
            PutNumber(body, message.tick - now);
            now = message.tick;
            const uint8_t status = message.bytes[0];
            const bool channelMessage = status < 0xF0;
            const bool skipStatus = channelMessage && status == running;
            body.insert(body.end(), message.bytes.begin() + (skipStatus ? 1 : 0), message.bytes.end());
            running = channelMessage ? status : 0;
        }
        body.insert(body.end(), {0x00, 0xFF, 0x2F, 0x00}); // end of track
        std::vector<uint8_t> chunk{'M', 'T', 'r', 'k'};
        Put32(chunk, static_cast<uint32_t>(body.size()));
        chunk.insert(chunk.end(), body.begin(), body.end());
        return chunk;
    }

    static void Put32(std::vector<uint8_t>& out, uint32_t v)
    {
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(static_cast<uint8_t>(v >> shift));
    }

private:
    static void PutNumber(std::vector<uint8_t>& out, uint32_t value)
    {
        uint8_t groups[4];
        int count = 0;
        do
        {
            groups[count++] = value & 0x7F;
            value >>= 7;
        } while (value && count < 4);
        while (count > 1)
            out.push_back(static_cast<uint8_t>(groups[--count] | 0x80));
        out.push_back(groups[0]);
    }

    std::vector<TimedMessage> messages;
};

// Four chords of two bars each: notes and the velocity they are struck with.
struct Chord
{
    std::vector<int> notes;
    int velocity;
};

const std::vector<Chord>& Chords()
{
    static const std::vector<Chord> chords = {
        {{48, 55, 59, 64}, 68},     // C major seventh, soft layer
        {{45, 52, 55, 60}, 112},    // A minor seventh, bright layer
        {{41, 48, 52, 57}, 72},     // F major seventh, soft layer
        {{43, 50, 55, 59, 62}, 118} // G major, bright layer
    };
    return chords;
}

} // namespace

std::vector<uint8_t> DemoSongBytes()
{
    TrackBuilder conductor;
    conductor.Name("Valdor demo");
    conductor.Add(0, {0xFF, 0x51, 0x03, static_cast<uint8_t>(Tempo >> 16), static_cast<uint8_t>(Tempo >> 8),
                      static_cast<uint8_t>(Tempo)});
    conductor.Add(0, {0xFF, 0x58, 0x04, 4, 2, 24, 8}); // 4/4

    // Pads: each chord held for two bars less an eighth, so the release
    // triggers sound in the gap; the last one holds to the end.
    TrackBuilder pads;
    pads.Name("Pad");
    const auto& chords = Chords();
    for (size_t c = 0; c < chords.size(); ++c)
    {
        const uint32_t start = static_cast<uint32_t>(c) * 2 * Bar;
        const uint32_t length = c + 1 < chords.size() ? 2 * Bar - Eighth : 2 * Bar;
        for (int note : chords[c].notes)
            pads.Note(PadChannel, start, length, note, chords[c].velocity);
    }
    // The modulation wheel brings in vibrato over the last two bars.
    for (int step = 0; step <= 16; ++step)
        pads.Add(6 * Bar + step * Eighth,
                 {static_cast<uint8_t>(0xB0 | PadChannel), 1, static_cast<uint8_t>(step * 3)});
    pads.Add(Bars * Bar, {static_cast<uint8_t>(0xB0 | PadChannel), 1, 0});

    // Plucks from the second bar: chord tones an octave up; repeated notes show the round robin.
    TrackBuilder plucks;
    plucks.Name("Pluck");
    const int pattern[] = {0, 0, 1, 2, 3, 2, 1, 1};
    for (int bar = 1; bar < Bars; ++bar)
    {
        const std::vector<int>& notes = chords[static_cast<size_t>(bar / 2)].notes;
        for (int step = 0; step < 8; ++step)
        {
            const int note = notes[static_cast<size_t>(pattern[step]) % notes.size()] + 12;
            const uint32_t tick = static_cast<uint32_t>(bar * Bar + step * Eighth);
            plucks.Note(PluckChannel, tick, Eighth, note, step % 2 ? 72 : 96);
        }
    }

    // Hi-hats from the third bar: closed eighths, open on the last eighth of
    // each bar, choked by the next closed one.
    TrackBuilder drums;
    drums.Name("Hi-hat");
    for (int bar = 2; bar < Bars; ++bar)
        for (int step = 0; step < 8; ++step)
        {
            const uint32_t tick = static_cast<uint32_t>(bar * Bar + step * Eighth);
            const bool open = step == 7;
            drums.Note(DrumChannel, tick, Eighth / 2, open ? OpenHatNote : ClosedHatNote,
                       step % 2 ? 70 : 104);
        }
    drums.Note(DrumChannel, Bars * Bar, Eighth / 2, ClosedHatNote, 90); // closes the last open hat

    std::vector<uint8_t> file{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 4};
    file.push_back(static_cast<uint8_t>(TicksPerQuarter >> 8));
    file.push_back(static_cast<uint8_t>(TicksPerQuarter & 0xFF));
    for (TrackBuilder* track : {&conductor, &pads, &plucks, &drums})
    {
        const std::vector<uint8_t> chunk = track->Chunk();
        file.insert(file.end(), chunk.begin(), chunk.end());
    }
    return file;
}

} // namespace demo
