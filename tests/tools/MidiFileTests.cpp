// The Standard MIDI File reader: timing, merge order, running status, and
// refusal of malformed files.
#include "MidiFile.h"
#include "ToolHarness.h"

#include <gtest/gtest.h>

using harness::Smf;
using harness::Track;
using valdor::MidiSong;

namespace
{

using Bytes = std::vector<uint8_t>;

// Status, data, track and time in milliseconds of one expected event.
struct Expected
{
    uint8_t status, data1, data2;
    uint16_t track;
    uint64_t milliseconds;
};

struct GoodCase
{
    const char* name;
    Bytes file;
    std::vector<Expected> events;
};

const Bytes Tempo(uint32_t microseconds)
{
    return {0xFF,
            0x51,
            0x03,
            static_cast<uint8_t>(microseconds >> 16),
            static_cast<uint8_t>(microseconds >> 8),
            static_cast<uint8_t>(microseconds)};
}
const Bytes EndOfTrack{0xFF, 0x2F, 0x00};

std::vector<GoodCase> GoodCases()
{
    return {
        // 96 ticks per quarter at the default 120 bpm: 48 ticks = 250 ms.
        {"RunningStatusAndShortMessages",
         Smf(0, 96,
             {Track({{0, {0x90, 60, 100}},
                     {48, {60, 0}}, // running status: note-on velocity 0
                     {0, {62, 64}}, // running status again
                     {48, {0x80, 62, 64}},
                     {0, {0xC5, 7}},  // program change: one data byte
                     {0, {0xD5, 34}}, // channel pressure: one data byte
                     {10, {0xE0, 0, 64}},
                     {0, EndOfTrack}})}),
         {{0x90, 60, 100, 0, 0},
          {0x90, 60, 0, 0, 250},
          {0x90, 62, 64, 0, 250},
          {0x80, 62, 64, 0, 500},
          {0xC5, 7, 0, 0, 500},
          {0xD5, 34, 0, 0, 500},
          {0xE0, 0, 64, 0, 552}}}, // 10 ticks = 52.08 ms, floored
        // Tempo changes act from their own tick on.
        {"TempoChangesMidFile",
         Smf(0, 480,
             {Track({{0, Tempo(500000)},
                     {480, {0x90, 60, 100}}, // 0.5 s
                     {0, Tempo(250000)},
                     {480, {0x90, 61, 100}}, // + 0.25 s
                     {0, Tempo(1000000)},
                     {480, {0x90, 62, 100}}, // + 1 s
                     {0, EndOfTrack}})}),
         {{0x90, 60, 100, 0, 500}, {0x90, 61, 100, 0, 750}, {0x90, 62, 100, 0, 1750}}},
        // A tempo in the first track times the events of the others.
        {"TempoTrackOfFormatOne",
         Smf(1, 100, {Track({{100, Tempo(2000000)}, {0, EndOfTrack}}), Track({{300, {0x91, 50, 90}}})}),
         {{0x91, 50, 90, 1, 4500}}}, // 100 ticks x 5 ms + 200 ticks x 20 ms
        // Simultaneous events: lower track first, then file order.
        {"MergeOrderOfSimultaneousEvents",
         Smf(1, 96,
             {Track({{0, {0x90, 1, 1}}, {10, {0x90, 2, 1}}}),
              Track({{0, {0x90, 3, 1}}, {0, {0x90, 4, 1}}, {10, {0x90, 5, 1}}})}),
         {{0x90, 1, 1, 0, 0},
          {0x90, 3, 1, 1, 0},
          {0x90, 4, 1, 1, 0},
          {0x90, 2, 1, 0, 52},
          {0x90, 5, 1, 1, 52}}},
        // System exclusive and meta events are skipped; so is anything after the end of track.
        {"SysExAndMetaAreNotPlayed",
         Smf(0, 96,
             {Track({{0, {0xF0, 0x03, 0x7E, 0x09, 0xF7}},
                     {0, {0xFF, 0x01, 0x02, 'h', 'i'}},
                     {0, {0xF7, 0x01, 0x42}},
                     {96, {0xB0, 7, 100}},
                     {0, EndOfTrack},
                     {0, {0x90, 60, 100}}})}),
         {{0xB0, 7, 100, 0, 500}}},
        // Timecode division: 25 frames x 40 ticks = 1000 ticks per second.
        {"SmpteDivision", Smf(0, 0xE728, {Track({{500, {0x90, 60, 1}}})}), {{0x90, 60, 1, 0, 500}}},
        // 29.97 frames per second: 2997 ticks of 1/3000 frame each last 0.999999 s.
        {"DropFrameSmpteDivision", Smf(0, 0xE364, {Track({{2997, {0x90, 60, 1}}})}), {{0x90, 60, 1, 0, 999}}},
        {"NoTracks", Smf(1, 96, {}), {}},
    };
}

void ExpectEvents(const MidiSong& song, const std::vector<Expected>& expected)
{
    ASSERT_EQ(song.events.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        SCOPED_TRACE("event " + std::to_string(i));
        const valdor::MidiEvent& got = song.events[i];
        EXPECT_EQ(got.status, expected[i].status);
        EXPECT_EQ(got.data1, expected[i].data1);
        EXPECT_EQ(got.data2, expected[i].data2);
        EXPECT_EQ(got.track, expected[i].track);
        EXPECT_EQ(song.FrameOf(got, 1000), expected[i].milliseconds);
    }
}

class MidiReaderGood : public ::testing::TestWithParam<GoodCase>
{
};

TEST_P(MidiReaderGood, ReadsEventsInPlayOrder)
{
    const GoodCase& c = GetParam();
    MidiSong song;
    std::string error;
    ASSERT_TRUE(valdor::ParseMidi(c.file.data(), c.file.size(), song, error)) << error;
    ExpectEvents(song, c.events);
}

INSTANTIATE_TEST_SUITE_P(Files, MidiReaderGood, ::testing::ValuesIn(GoodCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MidiReader, FramesAreExactWhereDecimalTimesAreNot)
{
    // 3 ticks per quarter at 100 bpm: a tick is exactly 0.2 s, 8820 frames at 44.1 kHz.
    const Bytes file = Smf(0, 3, {Track({{0, Tempo(600000)}, {1, {0x90, 60, 1}}, {2, {0x90, 61, 1}}})});
    MidiSong song;
    std::string error;
    ASSERT_TRUE(valdor::ParseMidi(file.data(), file.size(), song, error)) << error;
    ASSERT_EQ(song.events.size(), 2u);
    EXPECT_EQ(song.FrameOf(song.events[0], 44100), 8820u);
    EXPECT_EQ(song.FrameOf(song.events[1], 44100), 26460u);
    EXPECT_EQ(song.FrameOf(song.events[1], 48000), 28800u);
}

struct BadCase
{
    const char* name;
    Bytes file;
    const char* message;
};

Bytes WithTrackBody(const Bytes& body)
{
    return Smf(0, 96, {body});
}

std::vector<BadCase> BadCases()
{
    Bytes shortHeader{'M', 'T', 'h', 'd', 0, 0, 0, 4, 0, 0, 0, 1};
    Bytes headerCut{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1};
    Bytes trackCut = WithTrackBody({0, 0x90, 60, 100});
    trackCut.resize(trackCut.size() - 2); // the chunk promises more than the file has
    Bytes absentTrack = Smf(1, 96, {});
    absentTrack[11] = 1; // one track announced, none present
    return {
        {"Empty", {}, "no MThd header"},
        {"OtherFormat", {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}, "no MThd header"},
        {"HeaderTooShort", shortHeader, "header chunk is too short"},
        {"FileEndsInHeader", headerCut, "ends inside its header"},
        {"FormatTwo", Smf(2, 96, {}), "format 2 is not supported"},
        {"ZeroDivision", Smf(0, 0, {}), "division"},
        {"BadSmpteRate", Smf(0, 0xE928, {}), "SMPTE division is invalid"},
        {"NoCompleteTrack", absentTrack, "ends after 0 of 1 tracks"},
        {"TrackChunkBeyondFile", trackCut, "track 1 is truncated"},
        {"EventCutShort", WithTrackBody({0, 0x90, 60}), "ends inside an event"},
        {"DeltaWithoutEvent", WithTrackBody({0x81}), "ends inside an event"},
        {"RunningStatusWithoutStatus", WithTrackBody({0, 60, 100}), "before any status byte"},
        {"FiveByteNumber", WithTrackBody({0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x90, 60, 1}),
         "longer than four bytes"},
        {"SystemMessageInTrack", WithTrackBody({0, 0xF1, 0}), "unexpected status byte 0xF1"},
        {"MetaLongerThanTrack", WithTrackBody({0, 0xFF, 0x01, 0x10, 'a'}), "ends inside an event"},
        {"SysExLongerThanTrack", WithTrackBody({0, 0xF0, 0x20, 0x01}), "ends inside an event"},
        {"ErrorNamesTheTrack", Smf(1, 96, {{0, 0x90, 60, 1}, {0, 0x90, 60}}), "track 2:"},
    };
}

class MidiReaderBad : public ::testing::TestWithParam<BadCase>
{
};

TEST_P(MidiReaderBad, RefusesWithAClearMessage)
{
    const BadCase& c = GetParam();
    MidiSong song;
    std::string error;
    EXPECT_FALSE(valdor::ParseMidi(c.file.data(), c.file.size(), song, error));
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    EXPECT_TRUE(song.events.empty());
}

INSTANTIATE_TEST_SUITE_P(Files, MidiReaderBad, ::testing::ValuesIn(BadCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Files that real sequencers write and other players play: read leniently,
// with what was bent counted for a warning.
struct LenientCase
{
    const char* name;
    Bytes file;
    std::vector<Expected> events;
    uint32_t maskedDataBytes;
    int missingTracks;
    std::vector<std::string> warnings;
};

std::vector<LenientCase> LenientCases()
{
    Bytes twoAnnounced = Smf(1, 96, {{0, 0x90, 60, 100, 96, 0x80, 60, 0}});
    twoAnnounced[11] = 2; // two tracks announced, one present
    return {
        // B0 6D 80 as a sequencer wrote it; the note after it stays in step.
        {"ControllerValue0x80",
         Smf(0, 96, {Track({{0, {0xB0, 0x6D, 0x80}}, {96, {0x90, 60, 100}}})}),
         {{0xB0, 0x6D, 0x00, 0, 0}, {0x90, 60, 100, 0, 500}},
         1,
         0,
         {"1 data byte above 127 read as 7-bit values"}},
        {"BothDataBytes0xFF",
         Smf(0, 96, {Track({{0, {0x90, 0xFF, 0xFF}}, {0, {0xC0, 0x85}}, {48, {0x80, 60, 0}}})}),
         {{0x90, 0x7F, 0x7F, 0, 0}, {0xC0, 0x05, 0, 0, 0}, {0x80, 60, 0, 0, 250}},
         3,
         0,
         {"3 data bytes above 127 read as 7-bit values"}},
        // The track body ends without its end-of-track event: all of it plays.
        {"NoFinalEndOfTrack",
         Smf(0, 96, {{0, 0x90, 60, 100, 96, 0x80, 60, 0}}),
         {{0x90, 60, 100, 0, 0}, {0x80, 60, 0, 0, 500}},
         0,
         0,
         {}},
        {"TwoTracksAnnouncedOnePresent",
         twoAnnounced,
         {{0x90, 60, 100, 0, 0}, {0x80, 60, 0, 0, 500}},
         0,
         1,
         {"the file ends after 1 of 2 tracks; the 1 complete track plays"}},
    };
}

class MidiReaderLenient : public ::testing::TestWithParam<LenientCase>
{
};

TEST_P(MidiReaderLenient, PlaysWhatCanBeReadAndCountsWhatWasBent)
{
    const LenientCase& c = GetParam();
    MidiSong song;
    std::string error;
    ASSERT_TRUE(valdor::ParseMidi(c.file.data(), c.file.size(), song, error)) << error;
    ExpectEvents(song, c.events);
    EXPECT_EQ(song.maskedDataBytes, c.maskedDataBytes);
    EXPECT_EQ(song.missingTracks, c.missingTracks);
    EXPECT_EQ(valdor::MidiWarnings(song), c.warnings);
}

INSTANTIATE_TEST_SUITE_P(Files, MidiReaderLenient, ::testing::ValuesIn(LenientCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MidiReader, EveryTruncationOfAGoodFileFailsCleanly)
{
    const Bytes file = GoodCases()[0].file;
    for (size_t size = 0; size < file.size(); ++size)
    {
        const Bytes cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(size));
        MidiSong song;
        std::string error;
        EXPECT_FALSE(valdor::ParseMidi(cut.data(), cut.size(), song, error)) << "size " << size;
        EXPECT_FALSE(error.empty());
    }
}

TEST(MidiReader, MissingFileReportsTheSystemError)
{
    MidiSong song;
    std::string error;
    EXPECT_FALSE(valdor::ReadMidiFile("/nonexistent/song.mid", song, error));
    EXPECT_EQ(error, "No such file or directory");
}

} // namespace
