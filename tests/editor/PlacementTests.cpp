// Where added samples go: the even division of the chosen range, and the
// placement by note names read from file names.
#include "views/SamplePlacement.h"

#include <gtest/gtest.h>

#include <tuple>

namespace
{
std::vector<std::string> Files(int count)
{
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i)
        paths.push_back("/samples/hit" + std::to_string(i) + ".wav");
    return paths;
}

// key low, key high, velocity low, velocity high, root
using Placement = std::tuple<int, int, int, int, int>;

std::vector<Placement> Placements(const std::vector<PlannedSample>& plan)
{
    std::vector<Placement> result;
    for (const auto& sample : plan)
        result.emplace_back(sample.zone.keyLow, sample.zone.keyHigh, sample.zone.velocityLow,
                            sample.zone.velocityHigh, sample.rootNote);
    return result;
}
} // namespace

TEST(Placement, DividesTheKeyRangeEvenlyAndLeavesTheRemainderUnmapped)
{
    // step = trunc(128 / 5) = 25; roots are the zone middles.
    const auto plan = PlanSamplePlacement(Files(5), {});
    EXPECT_EQ(Placements(plan), (std::vector<Placement>{{0, 24, 0, 127, 12},
                                                        {25, 49, 0, 127, 37},
                                                        {50, 74, 0, 127, 62},
                                                        {75, 99, 0, 127, 87},
                                                        {100, 124, 0, 127, 112}}));
    EXPECT_EQ(plan[3].path, "/samples/hit3.wav");
}

TEST(Placement, DividesVelocitiesWithTheLastZoneReachingTheTop)
{
    SamplePlacementOptions options;
    options.distributeKeys = false;
    options.distributeVelocities = true;
    // vstep = trunc(128 / 3) = 42.
    EXPECT_EQ(Placements(PlanSamplePlacement(Files(3), options)),
              (std::vector<Placement>{{0, 127, 0, 41, 63}, {0, 127, 42, 83, 63}, {0, 127, 84, 127, 63}}));
}

TEST(Placement, NarrowRangesReversedSlidersAndSingleFiles)
{
    SamplePlacementOptions narrow;
    narrow.keyLow = 60;
    narrow.keyHigh = 61; // step trunc(2 / 5) = 0: every file on key 60
    for (const auto& placement : Placements(PlanSamplePlacement(Files(5), narrow)))
        EXPECT_EQ(placement, Placement(60, 60, 0, 127, 60));

    SamplePlacementOptions reversed;
    reversed.keyLow = 50;
    reversed.keyHigh = 40; // the high sliders are raised to the low ones
    reversed.velocityLow = 100;
    reversed.velocityHigh = 20;
    EXPECT_EQ(Placements(PlanSamplePlacement(Files(1), reversed)),
              (std::vector<Placement>{{50, 50, 100, 100, 50}}));

    SamplePlacementOptions both;
    both.distributeVelocities = true; // one file: neither toggle divides anything
    EXPECT_EQ(Placements(PlanSamplePlacement(Files(1), both)),
              (std::vector<Placement>{{0, 127, 0, 127, 63}}));
}

TEST(Placement, ReadsNotesFromFileNames)
{
    struct Case
    {
        const char* path;
        int middleCOctave;
        std::optional<int> note;
    };
    const Case cases[] = {
        {"/s/Piano_C#3_mf.wav", 3, 61},
        {"/s/Piano_C#3_mf.wav", 4, 49},
        {"Bass-36.wav", 3, 36},
        {"C:\\kit\\Pad A2.wav", 3, 57},
        {"Pad a2.WAV", 4, 45},
        {"Horn_Bb2_v2.wav", 3, 58},
        {"Low C-2.wav", 3, 0},
        {"Top G8.wav", 3, 127},
        {"Top G#8.wav", 3, std::nullopt}, // above 127
        {"Strings_E-1_rr1.wav", 4, 4},
        {"Piano_060.wav", 3, 60},
        {"Piano_C4_127.wav", 3, 72}, // a note name wins over a number
        {"Snare_mf_rr1_v2.wav", 3, std::nullopt},
        {"Snare_01.wav", 3, std::nullopt},
        {"Hit 1.wav", 3, std::nullopt},
        {"Take12_Bass.wav", 3, std::nullopt},
        {"Kick_200.wav", 3, std::nullopt},
        {"Bass_Cmaj.wav", 3, std::nullopt},
        {"/folder C3/loop.wav", 3, std::nullopt}, // folders are not read
        {"E3", 3, 64},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NoteFromFileName(c.path, c.middleCOctave), c.note)
            << c.path << " middle C " << c.middleCOctave;

    EXPECT_EQ(NoteName(60, 3), "C3");
    EXPECT_EQ(NoteName(61, 4), "C#4");
    EXPECT_EQ(NoteName(0, 3), "C-2");
}

TEST(Placement, ByNoteNamesFillsTheKeysBetweenNeighbouringRoots)
{
    SamplePlacementOptions options;
    options.mapByNoteNames = true;
    options.keyLow = 24;
    options.keyHigh = 100;
    options.velocityLow = 10;
    options.velocityHigh = 90;
    const std::vector<std::string> paths = {"Piano_C4.wav", "Piano_C3.wav", "Piano_E3.wav", "Noise.wav"};
    // Roots 72, 60, 64: 60 owns 24..62 (halfway to 64 is 62), 64 owns 63..68,
    // 72 owns 69..100; the unnamed file alone covers the whole range.
    EXPECT_EQ(Placements(PlanSamplePlacement(paths, options)),
              (std::vector<Placement>{
                  {69, 100, 10, 90, 72}, {24, 62, 10, 90, 60}, {63, 68, 10, 90, 64}, {24, 100, 10, 90, 62}}));
}

TEST(Placement, ByNoteNamesSharesARootsZoneAndKeepsRootsOutsideTheRange)
{
    SamplePlacementOptions options;
    options.mapByNoteNames = true;
    options.distributeVelocities = true;
    options.keyLow = 40;
    options.keyHigh = 40;
    const std::vector<std::string> paths = {"Kit_36_soft.wav", "Kit_36_hard.wav", "Kit_48.wav"};
    // The lowest zone reaches down to its root 36 below the low key 40; the two
    // files on 36 divide the velocities: trunc(128 / 2) = 64.
    EXPECT_EQ(Placements(PlanSamplePlacement(paths, options)),
              (std::vector<Placement>{{36, 42, 0, 63, 36}, {36, 42, 64, 127, 36}, {43, 48, 0, 127, 48}}));
}
