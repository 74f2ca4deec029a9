// `valdor render`: block loop, timing, output format and failures, through the built binary.
#include "ToolHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

using harness::Smf;
using harness::Track;
using harness::Valdor;

namespace
{

// In the empty song this event sits at tick 500, yet that song renders only one frame plus the
// tail, so end of track does not extend the render.
const std::vector<uint8_t> EndOfTrack{0xFF, 0x2F, 0x00};

// Builds a set-tempo meta event: microseconds per quarter note as three big-endian bytes, with the
// top byte dropped. Example: 500000 = 0x07A120 gives 07 A1 20.
std::vector<uint8_t> Tempo(uint32_t microseconds)
{
    return {0xFF,
            0x51,
            0x03,
            static_cast<uint8_t>(microseconds >> 16),
            static_cast<uint8_t>(microseconds >> 8),
            static_cast<uint8_t>(microseconds)};
}

// 96 ticks per quarter; 120 bpm, then 150 bpm from tick 192 (1.0 s). The first
// note starts at 0.25 s, the last event comes at tick 288 = 1.4 s. Channel 2
// plays the "Second" group.
std::vector<uint8_t> Song()
{
    // Format 1 with three tracks: tempo only, then channel 1 notes, then channel 2. The second
    // track's deltas sum to 48+48+0+48+48+0+48+48 = 288, and the third track ends at tick 192.
    return Smf(1, 96,
               {Track({{0, Tempo(500000)}, {192, Tempo(400000)}, {0, EndOfTrack}}),
                Track({{48, {0x90, 60, 100}},
                       {48, {0x90, 72, 80}},
                       {0, {0xB0, 7, 112}},
                       {48, {0xE0, 0, 80}},
                       {48, {0x80, 60, 64}},
                       {0, {0xC0, 5}},
                       {48, {0x80, 72, 64}},
                       {48, {0x90, 64, 127}}}),
                Track({{96, {0x91, 48, 100}}, {96, {0x81, 48, 64}}})});
}

// Members initialise in declaration order, so folder must come first: instrument and song take
// their paths from it, and the instrument is saved during construction, before SetUp writes the
// song.
struct RenderFixture : ::testing::Test
{
    support::TempFolder folder;
    std::string instrument = harness::WriteFixtureInstrument(folder);
    std::string song = folder.File("song.mid");

    void SetUp() override { harness::WriteBytes(song, Song()); }

    // Renders and returns the output path; the run must succeed silently.
    std::string Render(const std::string& name, const std::vector<std::string>& options,
                       const std::string& midi = "")
    {
        const std::string out = folder.File(name);
        // An empty midi argument selects the fixture song; the options follow the three positional
        // arguments.
        std::vector<std::string> arguments{"render", instrument, midi.empty() ? song : midi, out};
        arguments.insert(arguments.end(), options.begin(), options.end());
        const harness::RunResult result = Valdor(arguments);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        // stdout and stderr together must be empty, so any warning from the tool fails the render.
        EXPECT_EQ(result.out + result.err, "");
        return out;
    }
};

// Largest absolute sample of one channel over all frames; an empty or silent file gives 0.
float Peak(const harness::Wav& wav, int channel)
{
    float peak = 0.0f;
    for (size_t frame = 0; frame < wav.Frames(); ++frame)
        peak = std::max(peak, std::fabs(wav.At(frame, channel)));
    return peak;
}

TEST_F(RenderFixture, BlockSizeAndRunDoNotChangeTheOutput)
{
    // The 4096-frame heads run out within the notes: the worker's refills are part of the output.
    const auto reference = harness::ReadBytes(Render("512.wav", {"--block", "512"}));
    // 512 is rendered a second time to show that two runs with equal settings write identical
    // bytes, not only that the other block sizes match.
    for (const char* block : {"64", "1000", "512"})
        EXPECT_EQ(harness::ReadBytes(Render(std::string("other") + block + ".wav", {"--block", block})),
                  reference)
            << "block " << block;
    // Reread by name, since byte equality alone would also pass if every render were silent.
    const harness::Wav wav = harness::ReadWav(folder.File("512.wav"));
    EXPECT_GT(Peak(wav, 0), 0.1f) << "the song is heard";
}

TEST_F(RenderFixture, LengthIsLastEventPlusOnePlusTail)
{
    const std::string empty = folder.File("empty.mid");
    harness::WriteBytes(empty, Smf(0, 96, {Track({{500, EndOfTrack}})}));
    // Frames are the last event time times the rate, plus one, plus the tail times the rate; the
    // default tail is 2 s (88200 at 44.1 kHz). At 48 kHz, 1.4 × 48000 = 67200 and 0.25 × 48000 =
    // 12000. The empty song has no events, so only the extra frame and the tail remain; with
    // --tail 0 that is one frame, and a block of 7 does not round it up.
    const struct
    {
        std::vector<std::string> options;
        bool emptySong;
        int rate;
        size_t frames;
    } cases[] = {
        {{}, false, 44100, 61740 + 1 + 88200},
        {{"--rate", "48000", "--tail", "0.25"}, false, 48000, 67200 + 1 + 12000},
        {{"--rate", "22050", "--tail", "0.5"}, true, 22050, 1 + 11025},
        {{"--tail", "0", "--block", "7"}, true, 44100, 1},
    };
    for (const auto& c : cases)
    {
        const harness::Wav wav = harness::ReadWav(Render("length.wav", c.options, c.emptySong ? empty : ""));
        // Tag 3 with 32 bits is float output, the default; the output is stereo unless --channels
        // is given.
        EXPECT_EQ(wav.formatTag, 3);
        EXPECT_EQ(wav.bits, 32);
        EXPECT_EQ(wav.channels, 2);
        EXPECT_EQ(wav.rate, c.rate);
        EXPECT_EQ(wav.Frames(), c.frames) << "rate " << c.rate;
    }
}

// Index of the first frame where either of the first two channels is nonzero; it returns Frames()
// when the file is silent throughout.
size_t FirstSoundingFrame(const harness::Wav& wav)
{
    size_t frame = 0;
    while (frame < wav.Frames() && wav.At(frame, 0) == 0.0f && wav.At(frame, 1) == 0.0f)
        ++frame;
    return frame;
}

// 0.25 s is tick 48 at 96 ticks per quarter and 120 bpm. With 1000-frame blocks, 11025 lies 25
// frames into block 11 while 12000 starts block 12, so both an offset within a block and a block
// boundary are checked.
TEST_F(RenderFixture, NotesStartAtTheFrameOfTheirTime)
{
    // 0.25 s: frame 11025 at 44.1 kHz, 12000 at 48 kHz (inside a 1000-frame block).
    for (const auto& [rate, first] : {std::pair<const char*, size_t>{"44100", 11025}, {"48000", 12000}})
    {
        const harness::Wav wav = harness::ReadWav(Render("start.wav", {"--rate", rate, "--block", "1000"}));
        EXPECT_EQ(FirstSoundingFrame(wav), first) << "rate " << rate;
    }
    // In the first block too, where the events the load queued are consumed.
    const std::string atOnce = folder.File("at-once.mid");
    // A note at tick 0 must sound at frame 0, not one block later.
    harness::WriteBytes(atOnce, Smf(0, 96, {Track({{0, {0x90, 60, 100}}, {96, {0x80, 60, 0}}})}));
    EXPECT_EQ(FirstSoundingFrame(harness::ReadWav(Render("at-once.wav", {}, atOnce))), 0u);
}

TEST_F(RenderFixture, Pcm16IsTheFloatOutputClippedScaledAndRounded)
{
    // The two renders use different block sizes, so this comparison also relies on the block size
    // not changing the float output.
    const harness::Wav floats = harness::ReadWav(Render("float.wav", {"--block", "333"}));
    const harness::Wav pcm = harness::ReadWav(Render("pcm.wav", {"--pcm16"}));
    EXPECT_EQ(pcm.formatTag, 1);
    EXPECT_EQ(pcm.bits, 16);
    ASSERT_EQ(pcm.values.size(), floats.values.size());
    size_t mismatches = 0;
    for (size_t i = 0; i < pcm.values.size(); ++i)
    {
        // Example: 0.5 becomes 16383.5, which lround takes away from zero to 16384; 1.2 is clipped
        // to 1.0 and gives 32767. The cast matches ReadWav, which stores PCM samples as floats.
        const double clipped = std::clamp(static_cast<double>(floats.values[i]), -1.0, 1.0);
        mismatches += pcm.values[i] != static_cast<float>(std::lround(clipped * 32767.0));
    }
    EXPECT_EQ(mismatches, 0u);
}

TEST_F(RenderFixture, GroupsPlayIntoTheirOutputPairs)
{
    // Status bytes 0x90/0x80 are channel 1 and go to Main; 0x91/0x81 are channel 2 and go to
    // Second, whose outputPair is 1 in the fixture.
    const std::string mainOnly = folder.File("main.mid"), secondOnly = folder.File("second.mid");
    harness::WriteBytes(mainOnly, Smf(0, 96, {Track({{0, {0x90, 60, 100}}, {96, {0x80, 60, 0}}})}));
    harness::WriteBytes(secondOnly, Smf(0, 96, {Track({{0, {0x91, 60, 100}}, {96, {0x81, 60, 0}}})}));

    const harness::Wav mainWide = harness::ReadWav(Render("main4.wav", {"--channels", "4"}, mainOnly));
    ASSERT_EQ(mainWide.channels, 4);
    EXPECT_GT(Peak(mainWide, 0), 0.1f);
    // A sum of two non-negative peaks is 0 only when both channels of the second pair are silent
    // throughout.
    EXPECT_EQ(Peak(mainWide, 2) + Peak(mainWide, 3), 0.0f);

    // The second group's pair exists with four channels; with two it falls back to the first pair.
    const harness::Wav wide = harness::ReadWav(Render("second4.wav", {"--channels", "4"}, secondOnly));
    const harness::Wav narrow = harness::ReadWav(Render("second2.wav", {}, secondOnly));
    ASSERT_EQ(wide.Frames(), narrow.Frames());
    EXPECT_EQ(Peak(wide, 0) + Peak(wide, 1), 0.0f);
    EXPECT_GT(Peak(wide, 2), 0.1f);
    // Exact frame-by-frame match: the fallback must carry the second pair's signal unchanged onto
    // channels 0 and 1.
    size_t differences = 0;
    for (size_t frame = 0; frame < wide.Frames(); ++frame)
        differences += wide.At(frame, 2) != narrow.At(frame, 0) || wide.At(frame, 3) != narrow.At(frame, 1);
    EXPECT_EQ(differences, 0u);
}

TEST_F(RenderFixture, ADenseBurstOfEventsLosesNone)
{
    // More events in one block than the engine's queue holds: the note after them still plays.
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> events;
    // All 5000 controller messages share tick 0 with the note, so they land in the first block; i
    // % 128 keeps each data byte within 7 bits.
    for (int i = 0; i < 5000; ++i)
        events.push_back({0, {0xB0, 20, static_cast<uint8_t>(i % 128)}});
    events.push_back({0, {0x90, 60, 100}});
    const std::string dense = folder.File("dense.mid");
    harness::WriteBytes(dense, Smf(0, 96, {Track(events)}));
    const harness::Wav wav = harness::ReadWav(Render("dense.wav", {"--tail", "0.2"}, dense));
    // A peak above 0.1 shows that the note-on after the burst was not dropped.
    EXPECT_GT(Peak(wav, 0), 0.1f);
}

TEST_F(RenderFixture, LenientlyReadSongsRenderWithOneWarningEach)
{
    // A note written as 0xBC (read as 0x3C, middle C, which sounds), and a
    // second track that the header announces but the file lacks.
    std::vector<uint8_t> bent = Smf(0, 96, {Track({{0, {0x90, 0xBC, 100}}, {96, {0x80, 60, 0}}})});
    std::vector<uint8_t> short1 = Smf(1, 96, {Track({{0, {0x90, 60, 100}}, {96, {0x80, 60, 0}}})});
    // Byte 11 is the low byte of the header's track count, after "MThd", the 4-byte length and the
    // 2-byte format; it is raised from 1 to 2 while only one track follows.
    short1[11] = 2;
    const std::string bentPath = folder.File("bent.mid"), shortPath = folder.File("short.mid");
    harness::WriteBytes(bentPath, bent);
    harness::WriteBytes(shortPath, short1);
    const struct
    {
        std::string midi, warning;
    } cases[] = {
        {bentPath, "valdor: warning: " + bentPath + ": 1 data byte above 127 read as 7-bit values"},
        {shortPath,
         "valdor: warning: " + shortPath + ": the file ends after 1 of 2 tracks; the 1 complete track plays"},
    };
    for (const auto& c : cases)
    {
        const std::string out = folder.File("lenient.wav");
        // Valdor is run directly rather than through Render, which would fail on the expected
        // warning.
        const harness::RunResult result = Valdor({"render", instrument, c.midi, out, "--tail", "0.1"});
        EXPECT_EQ(result.exitCode, 0) << result.err;
        // Exactly one stderr line for each song: the warning and nothing else.
        EXPECT_EQ(result.ErrLines(), std::vector<std::string>{c.warning});
        const harness::Wav wav = harness::ReadWav(out);
        // 96 ticks = 0.5 s, plus one frame and the tail.
        EXPECT_EQ(wav.Frames(), 22050u + 1 + 4410u);
        EXPECT_GT(Peak(wav, 0), 0.1f);
    }
}

TEST_F(RenderFixture, FailuresLeaveNoOutput)
{
    const std::string garbage = folder.File("garbage.mid"), truncated = folder.File("truncated.mid");
    harness::WriteBytes(garbage, {'R', 'I', 'F', 'F', 0, 0, 0, 0});
    std::vector<uint8_t> cut = Song();
    // Cutting 5 bytes shortens the last track, the channel 2 one, which the reader counts as track
    // 3.
    cut.resize(cut.size() - 5);
    harness::WriteBytes(truncated, cut);
    const std::string missing = folder.File("missing.mid");
    const std::string out = folder.File("out.wav");
    // The parent folders of this path are never created, so opening it for writing fails.
    const std::string unwritable = folder.File("no/folder/out.wav");
    const struct
    {
        std::string instrument, midi, out, line;
    } cases[] = {
        {instrument, missing, out,
         "valdor: cannot read MIDI file '" + missing + "': No such file or directory"},
        {instrument, garbage, out,
         "valdor: cannot read MIDI file '" + garbage + "': not a Standard MIDI File (no MThd header)"},
        {instrument, truncated, out,
         "valdor: cannot read MIDI file '" + truncated + "': track 3 is truncated"},
        {folder.File("missing.qd2"), song, out,
         "valdor: cannot load instrument '" + folder.File("missing.qd2") + "'"},
        {instrument, song, unwritable,
         "valdor: cannot write '" + unwritable + "': No such file or directory"},
    };
    for (const auto& c : cases)
    {
        const harness::RunResult result = Valdor({"render", c.instrument, c.midi, c.out});
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.out, "");
        ASSERT_EQ(result.ErrLines().size(), 1u) << result.err;
        // rfind at position 0 is a prefix test: stderr must start with the expected line, and any
        // further text may vary.
        EXPECT_EQ(result.err.rfind(c.line, 0), 0u) << result.err;
        // No WAV may be left behind for any failure, including the one that is found only when
        // writing.
        EXPECT_FALSE(std::filesystem::exists(c.out));
    }
}

} // namespace
