// EXS24 import: both file layouts and byte orders, group placement, the folder
// and file questions, relinking by name, and damaged or foreign files.
#include "ExsWriter.h"
#include "support/TempFolder.h"
#include "support/WavWriter.h"

#include <ZUL/ZUL.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

namespace fs = std::filesystem;
using fixtures::ExsLayout;
using fixtures::ExsWriter;
using fixtures::GroupDescription;
using fixtures::Newer;
using fixtures::Older;
using fixtures::SampleDescription;
using fixtures::ZoneDescription;

namespace
{

// Answers the importer's questions from a list and records what it was told.
struct Questions : ZULDelegate
{
    // Answers are handed out in question order, one per question. A question beyond the list
    // leaves the answer buffer as the importer gave it.
    std::vector<std::string> answers;
    std::vector<std::string> asked;
    // Pairs of progress value and sample path, one per LoadingProgress call.
    std::vector<std::pair<float, std::string>> progress;

    void WhereIsSample(std::string& path, char* answer) override
    {
        asked.push_back(path);
        // asked has just grown, so asked.size() - 1 is the index of the current question. At most
        // WhereIsSampleAnswerSize - 1 bytes are copied, so the buffer's last byte is never
        // written.
        if (asked.size() <= answers.size())
            std::strncpy(answer, answers[asked.size() - 1].c_str(), WhereIsSampleAnswerSize - 1);
    }
    bool LoadingProgress(float value, std::string& group, std::string& sample) override
    {
        // Progress reports during an EXS import are expected never to carry a group name.
        EXPECT_TRUE(group.empty());
        progress.emplace_back(value, sample);
        return false; // ignored by the import
    }
};

// One name contains a space, to show that names are matched as whole strings. The frame counts
// 100, 200 and 300 bound the sample ends in the expectations below; for example, C5.wav's end 1000
// becomes 299.
const std::vector<std::string> SampleNames = {"C3.wav", "C4 soft.wav", "C5.wav"};
const uint64_t SampleFrames[] = {100, 200, 300};

struct ExsImport : ::testing::Test
{
    support::TempFolder folder;
    std::string samples = folder.File("Samples");

    // Writes the three WAV files into Samples and creates the exs folder, since Write places
    // instrument files under exs/.
    void SetUp() override
    {
        fs::create_directories(samples);
        for (size_t i = 0; i < SampleNames.size(); ++i)
            support::WriteWav16(samples + "/" + SampleNames[i], support::Ramp(SampleFrames[i]));
        fs::create_directories(folder.Path() / "exs");
    }

    // Two groups, four zones over three sample files stored in storedFolder.
    static ExsWriter Keys(ExsLayout layout, bool bigEndian, const std::string& storedFolder)
    {
        ExsWriter exs(layout, bigEndian);
        GroupDescription first{
            .volume = -6, .velocityLow = 10, .velocityHigh = 0, .kind = 1, .keyLow = 20, .keyHigh = 0};
        first.selection[0] = 24;
        GroupDescription second{
            .volume = 3, .velocityHigh = 100, .attack = 2, .decay = 3, .sustain = 4, .release = 5};
        second.releaseTrigger = 1;
        second.kind = 3;
        second.selection[0] = 11, second.selection[1] = 20, second.selection[2] = 90;
        second.keyLow = 40, second.keyHigh = 90;
        exs.groups = {first, second};
        exs.zones = {
            {.root = 48,
             .tune = -7,
             .pan = -50,
             .volume = 20,
             .keyHigh = 52,
             .end = 99,
             .loopStart = 10,
             .loopEnd = 90,
             .loop = 1,
             .group = 0,
             .sample = 0},
            {.flags = 1,
             .tune = 12,
             .pan = 100,
             .volume = -3,
             .keyLow = 53,
             .keyHigh = 64,
             .velocityLow = 1,
             .velocityHigh = 64,
             .start = 5,
             .end = 150,
             .loopStart = 20,
             .loopEnd = 120,
             .group = 0,
             .sample = 1},
            {.flags = 2,
             .root = 72,
             .keyLow = 65,
             .end = 1000,
             .loopStart = 100,
             .loopEnd = 280,
             .group = 1,
             .sample = 2},
            {.flags = 3,
             .root = 61,
             .tune = 50,
             .pan = 25,
             .volume = 6,
             .keyLow = 53,
             .keyHigh = 64,
             .velocityLow = 65,
             .start = 2,
             .end = 190,
             .loopStart = 30,
             .loopEnd = 150,
             .loop = 1,
             .group = 1,
             .sample = 1},
        };
        for (const std::string& name : SampleNames)
            exs.samples.push_back({.name = name, .folder = storedFolder});
        return exs;
    }

    // Writes the instrument to the given path under the temporary folder and returns the full path
    // for LoadEXS.
    std::string Write(const ExsWriter& exs, const std::string& name = "exs/Keys.exs")
    {
        const std::string path = folder.File(name);
        exs.Write(path);
        return path;
    }
};

// The last path component of the file the sample plays, so tests can compare names without caring
// which folder the file was found in.
std::string FileOf(const ZSample* sample)
{
    return fs::path(sample->GetSoundFile()->GetFilename()).filename().string();
}

// ---- both layouts, both byte orders ----

struct ExsVariant
{
    ExsLayout layout;
    bool bigEndian;
};

// Lets gtest print a variant readably in failure messages, instead of as raw bytes.
void PrintTo(const ExsVariant& variant, std::ostream* out)
{
    *out << variant.layout.label << (variant.bigEndian ? " big-endian" : " little-endian");
}

struct ExsLayouts : ExsImport, ::testing::WithParamInterface<ExsVariant>
{
};

TEST_P(ExsLayouts, AppendsGroupsAndMapsEveryField)
{
    const ExsVariant variant = GetParam();
    ZInstrument instrument;
    Questions questions;
    // questions is declared after instrument, so it is destroyed first. The delegate is cleared
    // straight after the load so the instrument never holds a dangling pointer.
    instrument.SetUIDelegate(&questions);
    ASSERT_TRUE(instrument.LoadEXS(Write(Keys(variant.layout, variant.bigEndian, samples))));
    instrument.SetUIDelegate(nullptr);
    // The stored folder exists, so every sample is found without asking a single question.
    EXPECT_TRUE(questions.asked.empty());

    // The new instrument's empty "Default Group" stays first and stays selected. The two EXS
    // groups are appended and named from the file stem plus their 1-based number.
    ASSERT_EQ(instrument.GetGroupCount(), 3);
    EXPECT_EQ(instrument.GetGroup(0)->name, "Default Group");
    EXPECT_EQ(instrument.GetGroup(0)->GetSampleCount(), 0);
    EXPECT_TRUE(instrument.IsGroupSelected(instrument.GetGroup(0)));

    const ZGroup* first = instrument.GetGroup(1);
    EXPECT_EQ(first->name, "Keys #1");
    const tagZUL_GroupRecord& g1 = first->record;
    EXPECT_EQ(g1.gain, -6.0f);
    EXPECT_EQ(g1.velocityLow, 10);
    EXPECT_EQ(g1.velocityHigh, 127);
    EXPECT_EQ(g1.keyLow, 20);
    EXPECT_EQ(g1.keyHigh, 127);
    // Stored envelope values of 0 leave the factors neutral.
    EXPECT_EQ(g1.attackFactor, 1.0f);
    EXPECT_EQ(g1.decayFactor, 1.0f);
    EXPECT_EQ(g1.sustainFactor, 1.0f);
    EXPECT_EQ(g1.releaseFactor, 1.0f);
    EXPECT_EQ(g1.releaseTrigger, 0);
    // Kind 1 becomes key-switch selection, with selection[0] as the switch note. Imported groups
    // start unselected.
    EXPECT_EQ(g1.selectionMode, ZUL_SelectKeySwitch);
    EXPECT_EQ(g1.keySwitchNote, 24);
    EXPECT_EQ(g1.selected, 0);

    const ZGroup* second = instrument.GetGroup(2);
    EXPECT_EQ(second->name, "Keys #2");
    const tagZUL_GroupRecord& g2 = second->record;
    // Group volume is taken in dB as stored, so 3 gives a gain of 3.0 and -6 gives -6.0.
    EXPECT_EQ(g2.gain, 3.0f);
    EXPECT_EQ(g2.velocityLow, 0);
    EXPECT_EQ(g2.velocityHigh, 100);
    EXPECT_EQ(g2.keyLow, 40);
    EXPECT_EQ(g2.keyHigh, 90);
    EXPECT_EQ(g2.attackFactor, 2.0f);
    EXPECT_EQ(g2.decayFactor, 3.0f);
    EXPECT_EQ(g2.sustainFactor, 4.0f);
    EXPECT_EQ(g2.releaseFactor, 5.0f);
    EXPECT_EQ(g2.releaseTrigger, 1);
    // Kind 3 becomes controller selection: selection[0] is the controller number and
    // selection[1..2] give its range.
    EXPECT_EQ(g2.selectionMode, ZUL_SelectController);
    EXPECT_EQ(g2.selectController, 11);
    EXPECT_EQ(g2.controllerLow, 20);
    EXPECT_EQ(g2.controllerHigh, 90);

    struct Expected
    {
        const ZGroup* group;
        int index;
        const char* file;
        int root, keyLow, keyHigh, velocityLow, velocityHigh, loopMode, staticPitch;
        uint64_t start, end, loopStart, loopEnd;
        float gain, pan, tune;
    };
    // The rows list each group's zones in file order. A stored volume of 20 comes back as a 15 dB
    // gain. Zone 1 has the one-shot flag and no loop. Zone 3 has flags 3 and loop 1, and the test
    // expects looping there rather than one-shot. Flag 2 sets static pitch.
    const Expected expected[] = {
        {first, 0, "C3.wav", 48, 0, 52, 0, 127, ZUL_LoopUntilEnd, 0, 0, 99, 10, 90, 15.0f, -0.5f, -7.0f},
        {first, 1, "C4 soft.wav", 60, 53, 64, 1, 64, ZUL_OneShot, 0, 5, 150, 20, 120, -3.0f, 1.0f, 12.0f},
        {second, 0, "C5.wav", 72, 65, 127, 0, 127, ZUL_NoLoop, 1, 0, 299, 100, 280, 0.0f, 0.0f, 0.0f},
        {second, 1, "C4 soft.wav", 61, 53, 64, 65, 127, ZUL_LoopUntilEnd, 1, 2, 190, 30, 150, 6.0f, 0.25f,
         50.0f},
    };
    ASSERT_EQ(first->GetSampleCount(), 2);
    ASSERT_EQ(second->GetSampleCount(), 2);
    for (const Expected& e : expected)
    {
        SCOPED_TRACE(e.file);
        const ZSample* sample = e.group->GetSample(e.index);
        ASSERT_NE(sample, nullptr);
        EXPECT_EQ(sample->GetSoundFile()->GetFilename(), samples + "/" + e.file);
        const tagZUL_SampleRecord& r = sample->record;
        EXPECT_EQ(r.rootNote, e.root);
        EXPECT_EQ(r.keyLow, e.keyLow);
        EXPECT_EQ(r.keyHigh, e.keyHigh);
        EXPECT_EQ(r.velocityLow, e.velocityLow);
        EXPECT_EQ(r.velocityHigh, e.velocityHigh);
        EXPECT_EQ(r.loopMode, e.loopMode);
        EXPECT_EQ(r.staticPitch, e.staticPitch);
        EXPECT_EQ(r.sampleStart, e.start);
        EXPECT_EQ(r.sampleEnd, e.end);
        EXPECT_EQ(r.loopStart, e.loopStart);
        EXPECT_EQ(r.loopEnd, e.loopEnd);
        EXPECT_FLOAT_EQ(r.gain, e.gain);
        EXPECT_FLOAT_EQ(r.pan, e.pan);
        EXPECT_FLOAT_EQ(r.tune, e.tune);
        // Derived values follow the zone and its group.
        EXPECT_NEAR(sample->gainLinear, std::pow(10.0f, (e.gain + e.group->record.gain) / 20.0f), 1e-5);
    }
    // The group's envelope factors reach the samples: release 100 ms x 5.
    const float rate = instrument.GetSampleRate();
    // 500 ms at the instrument's rate: at 48000 Hz that is 24000 frames, giving a coefficient of 1
    // - exp(-1/24000).
    EXPECT_NEAR(second->GetSample(0)->releaseCoefficient, 1.0f - std::exp(-1.0f / (500.0f * rate / 1000.0f)),
                1e-7);
    // Key 52 at velocity 0 lies only in the first zone (keys 0..52). Key 60 at velocity 100 in the
    // second group hits the zone covering keys 53..64 and velocities 65..127, not the one starting
    // at key 65.
    EXPECT_EQ(first->GetMapCell(52, 0).size(), 1u);
    EXPECT_EQ(second->GetMapCell(60, 100).front(), second->GetSample(1));
}

// Runs the mapping test once for each layout and byte order, with test names such as the layout
// label followed by Big or Little.
INSTANTIATE_TEST_SUITE_P(Exs, ExsLayouts,
                         ::testing::Values(ExsVariant{Older, false}, ExsVariant{Older, true},
                                           ExsVariant{Newer, false}, ExsVariant{Newer, true}),
                         [](const auto& info) {
                             return std::string(info.param.layout.label) +
                                    (info.param.bigEndian ? "Big" : "Little");
                         });

TEST_F(ExsImport, BigEndianTwinImportsLikeLittleEndian)
{
    for (const ExsLayout& layout : {Older, Newer})
    {
        SCOPED_TRACE(layout.label);
        ZInstrument little, big;
        ASSERT_TRUE(little.LoadEXS(Write(Keys(layout, false, samples), "exs/little.exs")));
        ASSERT_TRUE(big.LoadEXS(Write(Keys(layout, true, samples), "exs/big.exs")));
        ASSERT_EQ(little.GetGroupCount(), big.GetGroupCount());
        for (int j = 0; j < little.GetGroupCount(); ++j)
        {
            const ZGroup* a = little.GetGroup(j);
            const ZGroup* b = big.GetGroup(j);
            EXPECT_EQ(a->name, b->name);
            // The group records and sample records of the two byte orders must match byte for
            // byte.
            EXPECT_EQ(std::memcmp(&a->record, &b->record, sizeof a->record), 0) << "group " << j;
            ASSERT_EQ(a->GetSampleCount(), b->GetSampleCount());
            for (int k = 0; k < a->GetSampleCount(); ++k)
                EXPECT_EQ(std::memcmp(&a->GetSample(k)->record, &b->GetSample(k)->record,
                                      sizeof(tagZUL_SampleRecord)),
                          0)
                    << "group " << j << " sample " << k;
        }
    }
}

// ---- placement, selection, skipped chunks ----

TEST_F(ExsImport, GroupIndexPlacement)
{
    // Each case sets how many groups exist before the import, how many groups the file has, and
    // the group index the single zone stores.
    struct Case
    {
        int earlierGroups;
        int exsGroups;
        int32_t zoneGroup;
        int expectedGroup; // -1: the zone is dropped
    };
    // An index of -1 goes to the last group that existed before the import, or to the first
    // imported group when there was none. A valid index counts from the first imported group, so 1
    // after one earlier group gives 1 + 1 = 2. An out-of-range index falls back to group 0. With
    // no group at all, the zone is dropped.
    const Case cases[] = {
        {1, 2, -1, 0},  // the last earlier group
        {3, 2, -1, 2},  //
        {0, 2, -1, 0},  // no earlier group: the first imported one
        {1, 2, 1, 2},   // counted from the first imported group
        {1, 2, 7, 0},   // outside the list: the first group
        {0, 0, -1, -1}, // no group at all
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.earlierGroups << " earlier, index " << c.zoneGroup);
        ExsWriter exs(Newer, false);
        exs.groups.resize(static_cast<size_t>(c.exsGroups));
        exs.zones = {{.group = c.zoneGroup, .sample = 0}};
        exs.samples = {{.name = "C3.wav", .folder = samples}};
        ZInstrument instrument;
        // Removing the default group makes earlierGroups the exact number of groups before the
        // import.
        instrument.RemoveAllGroups();
        for (int j = 0; j < c.earlierGroups; ++j)
            instrument.CreateGroup("Earlier " + std::to_string(j));
        ASSERT_TRUE(instrument.LoadEXS(Write(exs)));
        ASSERT_EQ(instrument.GetGroupCount(), c.earlierGroups + c.exsGroups);
        EXPECT_EQ(instrument.GetTotalSampleCount(), c.expectedGroup < 0 ? 0 : 1);
        if (c.expectedGroup >= 0) EXPECT_EQ(instrument.GetGroup(c.expectedGroup)->GetSampleCount(), 1);
        // Whenever any group exists, the first one ends up selected after the import.
        if (instrument.GetGroupCount() > 0) EXPECT_TRUE(instrument.IsGroupSelected(instrument.GetGroup(0)));
    }
}

TEST_F(ExsImport, SelectionKinds)
{
    ExsWriter exs(Older, true);
    // Index j of modes corresponds to group j + 1, because the default group sits at 0. Kind 5
    // gives MIDI-channel selection, and kinds 2 and 4 fall back to always.
    for (uint8_t kind : {0, 1, 3, 5, 2, 4})
    {
        GroupDescription group{.kind = kind};
        group.selection[0] = 9, group.selection[1] = 30, group.selection[2] = 40;
        exs.groups.push_back(group);
    }
    ZInstrument instrument;
    ASSERT_TRUE(instrument.LoadEXS(Write(exs)));
    ASSERT_EQ(instrument.GetGroupCount(), 7);
    const int modes[] = {ZUL_SelectAlways,      ZUL_SelectKeySwitch, ZUL_SelectController,
                         ZUL_SelectMidiChannel, ZUL_SelectAlways,    ZUL_SelectAlways};
    for (int j = 0; j < 6; ++j)
        EXPECT_EQ(instrument.GetGroup(j + 1)->record.selectionMode, modes[j]) << "group " << j;
    // All three selection values are 9, 30 and 40, and each mode reads only the fields it uses: a
    // key switch takes 9 as its note, and a MIDI channel takes 9 as its channel.
    EXPECT_EQ(instrument.GetGroup(2)->record.keySwitchNote, 9);
    EXPECT_EQ(instrument.GetGroup(3)->record.selectController, 9);
    EXPECT_EQ(instrument.GetGroup(3)->record.controllerLow, 30);
    EXPECT_EQ(instrument.GetGroup(3)->record.controllerHigh, 40);
    EXPECT_EQ(instrument.GetGroup(4)->record.selectChannel, 9);
    // Unknown kinds keep every default of a new group.
    EXPECT_EQ(instrument.GetGroup(5)->record.keySwitchNote, 0);
    EXPECT_EQ(instrument.GetGroup(5)->record.selectController, 1);
}

TEST_F(ExsImport, EmptyChunksAndDanglingSampleIndicesAreLeftOut)
{
    ExsWriter exs = Keys(Older, false, samples);
    // A group chunk with a size of 0 is skipped entirely and creates no group.
    exs.groups.insert(exs.groups.begin(), GroupDescription{.sizeField = 0});
    exs.zones[1].sizeField = 0x100; // only the low byte counts in a little-endian file
    // Index 3 points past the three sample chunks, so this zone is dropped. Zone 1, with an
    // effective size of 0, is dropped as well.
    exs.zones[2].sample = 3;
    for (ZoneDescription& zone : exs.zones)
        zone.group = 1;
    ZInstrument instrument;
    ASSERT_TRUE(instrument.LoadEXS(Write(exs)));
    ASSERT_EQ(instrument.GetGroupCount(), 3);
    // Names count every group chunk of the file, the empty one included.
    EXPECT_EQ(instrument.GetGroup(1)->name, "Keys #2");
    EXPECT_EQ(instrument.GetGroup(2)->name, "Keys #3");
    // Two of the four zones survive: C3.wav from zone 0 and C4 soft.wav from zone 3.
    EXPECT_EQ(instrument.GetTotalSampleCount(), 2);
    ASSERT_EQ(instrument.GetGroup(2)->GetSampleCount(), 2);
    EXPECT_EQ(FileOf(instrument.GetGroup(2)->GetSample(0)), "C3.wav");
    EXPECT_EQ(FileOf(instrument.GetGroup(2)->GetSample(1)), "C4 soft.wav");
}

// ---- finding the sample files ----

TEST_F(ExsImport, ForeignFoldersAskOnceForTheFolder)
{
    // A stored folder containing ':' is treated as foreign. It leads to a single folder question
    // with an empty path, answered with the Samples folder, and all four zones load from there.
    const std::string foreign = "Macintosh HD:Samples:Keys";
    const std::string path = Write(Keys(Older, false, foreign));

    ZInstrument answered;
    Questions folderAnswer;
    folderAnswer.answers = {samples};
    answered.SetUIDelegate(&folderAnswer);
    ASSERT_TRUE(answered.LoadEXS(path));
    answered.SetUIDelegate(nullptr);
    EXPECT_EQ(folderAnswer.asked, std::vector<std::string>{""});
    EXPECT_EQ(answered.GetTotalSampleCount(), 4);
    ASSERT_EQ(folderAnswer.progress.size(), 4u);
    // Progress is reported once per zone before that zone loads: 0, 0.25, 0.5 and 0.75, never 1.
    for (size_t j = 0; j < 4; ++j)
        EXPECT_FLOAT_EQ(folderAnswer.progress[j].first, static_cast<float>(j) / 4.0f);
    EXPECT_EQ(folderAnswer.progress[0].second, samples + "/C3.wav");

    // An empty folder answer: every zone tries its stored folder and asks for its file.
    ZInstrument perFile;
    Questions fileAnswers;
    // The answers in order are: the folder question (empty, so no folder), C3's file (answered
    // with C5.wav's path), C4 soft (empty), C5 (empty), and the second C4 soft zone (a path that
    // does not exist).
    fileAnswers.answers = {"", samples + "/C5.wav", "", "", "/nowhere/C4 soft.wav"};
    perFile.SetUIDelegate(&fileAnswers);
    ASSERT_TRUE(perFile.LoadEXS(path));
    perFile.SetUIDelegate(nullptr);
    // Per-file questions join the stored folder and the name with a backslash. The second zone
    // using C4 soft.wav is asked again, so a failed answer is not remembered.
    const std::vector<std::string> asked = {"", foreign + "\\C3.wav", foreign + "\\C4 soft.wav",
                                            foreign + "\\C5.wav", foreign + "\\C4 soft.wav"};
    EXPECT_EQ(fileAnswers.asked, asked);
    ASSERT_EQ(perFile.GetTotalSampleCount(), 1);
    EXPECT_EQ(FileOf(perFile.GetGroup(1)->GetSample(0)), "C5.wav"); // any readable answer is taken

    // Without a delegate nothing is asked and missing zones are left out.
    ZInstrument silent;
    // Without a delegate, no zone finds its file, but both groups are still created next to the
    // default group.
    ASSERT_TRUE(silent.LoadEXS(path));
    EXPECT_EQ(silent.GetTotalSampleCount(), 0);
    EXPECT_EQ(silent.GetGroupCount(), 3);
}

TEST_F(ExsImport, SamplesAreFoundByNameBesideTheExsFile)
{
    // Samples travel in a sub-folder of the instrument's folder; the stored folder is gone.
    fs::create_directories(folder.Path() / "exs" / "Keys Samples" / "deeper");
    fs::copy_file(samples + "/C3.wav", folder.File("exs/Keys Samples/deeper/C3.wav"));
    fs::copy_file(samples + "/C5.wav", folder.File("exs/Keys Samples/deeper/C5.wav"));
    fs::copy_file(samples + "/C5.wav",
                  folder.File("exs/Keys Samples/c3.WAV")); // case differs: a fallback only
    fs::copy_file(samples + "/C4 soft.wav", folder.File("exs/Keys Samples/c4 SOFT.wav"));
    ExsWriter exs = Keys(Newer, false, "/Users/someone/Music/Keys");
    exs.samples.push_back({.name = "missing.wav", .folder = "/Users/someone/Music/Keys"});
    exs.zones.push_back({.group = 0, .sample = 3});

    Questions questions;
    ZInstrument instrument;
    instrument.SetUIDelegate(&questions);
    ASSERT_TRUE(instrument.LoadEXS(Write(exs)));
    instrument.SetUIDelegate(nullptr);
    // Only missing.wav, found nowhere, leads to a question. The path asked is the stored folder
    // and name joined by '/'. With no answer its zone is dropped, leaving 4 of the 5 zones.
    EXPECT_EQ(questions.asked, std::vector<std::string>{"/Users/someone/Music/Keys/missing.wav"});
    ASSERT_EQ(instrument.GetTotalSampleCount(), 4);
    EXPECT_EQ(instrument.GetGroup(1)->GetSample(0)->GetSoundFile()->GetFilename(),
              folder.File("exs/Keys Samples/deeper/C3.wav"));
    EXPECT_EQ(FileOf(instrument.GetGroup(1)->GetSample(1)), "c4 SOFT.wav");
    EXPECT_EQ(FileOf(instrument.GetGroup(2)->GetSample(0)), "C5.wav");
}

// The step over a sample chunk whose size field cannot be trusted: 420 bytes and,
// until a ':' folder has been met, a further 256.
TEST_F(ExsImport, ImplausibleSampleSizesFallBackToTheFixedStep)
{
    struct Case
    {
        const char* label;
        std::string folder;
        uint32_t sizeField;
        size_t written;
    };
    // A size field of 0, of 100 (too small), or pointing past the end of the file is not trusted.
    // The chunk is written as 676 = 420 + 256 bytes, or as 420 once the folder contains ':'.
    // Loading C4 soft.wav and C5.wav shows the later chunks were found at those offsets.
    const Case cases[] = {
        {"no size", samples, 0, 676},
        {"too small", samples, 100, 676},
        {"beyond the file", samples, 0x7FFFFFF0, 676},
        {"foreign folders", "Disk:Keys", 0, 420},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        ExsWriter exs = Keys(Older, false, c.folder);
        for (SampleDescription& s : exs.samples)
            s.sizeField = c.sizeField, s.written = c.written;
        Questions questions;
        // Only the ':' case asks the folder question. The other cases find their files directly.
        questions.answers = {samples};
        ZInstrument instrument;
        instrument.SetUIDelegate(&questions);
        ASSERT_TRUE(instrument.LoadEXS(Write(exs)));
        instrument.SetUIDelegate(nullptr);
        ASSERT_EQ(instrument.GetTotalSampleCount(), 4);
        EXPECT_EQ(FileOf(instrument.GetGroup(1)->GetSample(1)), "C4 soft.wav");
        EXPECT_EQ(FileOf(instrument.GetGroup(2)->GetSample(0)), "C5.wav");
    }
}

// Sample chunks whose size fields cannot be trusted, stored folders mixed: once a
// ':' folder has been met, every later chunk is 420 bytes long, whatever its own
// folder. The chunks are placed by hand at the offsets that rule gives.
TEST_F(ExsImport, ForeignFolderShortensEveryLaterSampleChunk)
{
    support::WriteWav16(samples + "/C6.wav", support::Ramp(400));
    ExsWriter exs(Older, false);
    // Four zones use sample indices 0..3 on keys 40..43, but the writer is given no sample chunks.
    // The sample count of 4 only sets the header field, and the chunks are added by hand below.
    exs.groups = {GroupDescription{}};
    for (uint32_t i = 0; i < 4; ++i)
        exs.zones.push_back({.keyLow = uint8_t(40 + i), .keyHigh = uint8_t(40 + i), .group = 0, .sample = i});
    exs.sampleCount = 4;
    std::vector<uint8_t> bytes = exs.Bytes();
    // Header chunk 84 + 80, four zone chunks 84 + 136, one group chunk 84 + 104.
    ASSERT_EQ(bytes.size(), 164u + 4 * 220 + 188);

    const struct
    {
        size_t offset;
        const char* name;
        std::string folder;
    } chunks[] = {
        {1232, "C3.wav", samples},          // no ':' yet: 420 + 256 bytes
        {1908, "C4 soft.wav", "Disk:Keys"}, // ':' met here: 420 bytes from now on
        {2328, "C5.wav", samples},          // 420: a ':' was met before
        {2748, "C6.wav", samples},          // 420
    };
    bytes.resize(2748 + 420, 0xEE); // skipped bytes hold no zeros
    for (const auto& c : chunks)
    {
        // Each chunk is zeroed before its fields are written: the mark at +16, the name at +20 and
        // the folder at +164.
        std::fill_n(bytes.begin() + static_cast<long>(c.offset), 420, 0);
        std::memcpy(&bytes[c.offset + 16], "TBOS", 4); // size field at +4 stays 0
        std::memcpy(&bytes[c.offset + 20], c.name, std::strlen(c.name));
        std::memcpy(&bytes[c.offset + 164], c.folder.data(), c.folder.size());
    }
    const std::string path = folder.File("exs/Mixed.exs");
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));

    Questions questions;
    questions.answers = {samples};
    ZInstrument instrument;
    instrument.SetUIDelegate(&questions);
    ASSERT_TRUE(instrument.LoadEXS(path));
    instrument.SetUIDelegate(nullptr);
    // Only the C4 soft chunk's ':' folder asks a question. The other three chunks find their files
    // in the Samples folder, stored as their folder.
    EXPECT_EQ(questions.asked, std::vector<std::string>{""}); // the one folder question
    ASSERT_EQ(instrument.GetGroup(1)->GetSampleCount(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(FileOf(instrument.GetGroup(1)->GetSample(i)), chunks[i].name) << i;
}

// ---- damaged and foreign files ----

TEST_F(ExsImport, EveryTruncationImportsWhatIsWhole)
{
    const std::vector<uint8_t> whole = Keys(Older, false, samples).Bytes();
    const std::string path = folder.File("exs/cut.exs");
    ZInstrument instrument;
    // Disk streaming is switched off for every truncated load. The test does not check why.
    instrument.record.diskStreaming = 0;
    int lastCount = 0;
    for (size_t length = 0; length <= whole.size(); ++length)
    {
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(whole.data()), static_cast<std::streamsize>(length));
        // Each length starts from a fresh instrument, so counts from the previous length never
        // carry over.
        instrument.NewInstrument();
        const bool imported = instrument.LoadEXS(path);
        // Files shorter than 124 bytes are refused. A refused file leaves only the default group.
        ASSERT_EQ(imported, length >= 124) << "length " << length;
        const int count = instrument.GetTotalSampleCount();
        ASSERT_GE(count, lastCount) << "length " << length; // more file never imports less
        lastCount = count;
        if (!imported) ASSERT_EQ(instrument.GetGroupCount(), 1);
    }
    // The whole file yields all four zones, and every shorter prefix yields no more than that.
    EXPECT_EQ(lastCount, 4);
}

TEST_F(ExsImport, AbsurdCountsAndSizesEndAtTheEndOfTheFile)
{
    struct Case
    {
        const char* label;
        bool bigEndian;
        uint32_t zoneCount, groupCount, sampleCount;
        std::optional<uint32_t> firstZoneSize;
        int expectedSamples;
    };
    const Case cases[] = {
        {"huge counts", false, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, {}, 0},
        {"huge sample count", true, 4, 2, 0xFFFFFFFF, {}, 4},
        {"zone data beyond the file", true, 4, 2, 3, 0xFFFFFFF0, 0},
        {"zone data larger than its slot", true, 4, 2, 3, 1000, 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        ExsWriter exs = Keys(Newer, c.bigEndian, samples);
        exs.zoneCount = c.zoneCount, exs.groupCount = c.groupCount, exs.sampleCount = c.sampleCount;
        if (c.firstZoneSize)
        {
            exs.zones[0].sizeField = *c.firstZoneSize;
            // The written bytes are capped at 2000, so a huge size field does not produce a huge
            // test file.
            exs.zones[0].written = std::min<size_t>(*c.firstZoneSize, 2000);
        }
        ZInstrument instrument;
        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(instrument.LoadEXS(Write(exs)));
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        EXPECT_EQ(instrument.GetTotalSampleCount(), c.expectedSamples);
    }
}

TEST_F(ExsImport, UnterminatedNamesStayInsideTheirFields)
{
    // 64 characters fill the name field with no terminator. The group name must still stop at 64
    // characters before " #1" is added.
    const std::string longName(64, 'N');
    const std::string sampleName(60, 's');
    support::WriteWav16(folder.File("exs/" + sampleName + ".wav"), support::Ramp(50));
    ExsWriter exs(Older, false);
    exs.name = longName;
    exs.groups = {GroupDescription{}};
    exs.zones = {{.sample = 0}};
    // The sample name is 60 + 4 = 64 bytes, filling its field. The folder of 301 characters
    // overruns its 256-byte field and names no real folder, so the file is found by name beside
    // the .exs file, where it was written.
    exs.samples = {{.name = sampleName + ".wav",
                    .folder = "/" + std::string(300, 'f')}}; // name of 64 bytes, folder of 256
    ZInstrument instrument;
    ASSERT_TRUE(instrument.LoadEXS(Write(exs)));
    ASSERT_EQ(instrument.GetGroupCount(), 2);
    EXPECT_EQ(instrument.GetGroup(1)->name, longName + " #1");
    ASSERT_EQ(instrument.GetTotalSampleCount(), 1);
    EXPECT_EQ(FileOf(instrument.GetGroup(1)->GetSample(0)), sampleName + ".wav");
}

TEST_F(ExsImport, ForeignFilesAreRefused)
{
    // 123 bytes with the mark in place is one byte short of the 124-byte minimum. noMark is a
    // complete file with a different mark.
    std::vector<uint8_t> markOnly(123, 0);
    std::memcpy(&markOnly[16], "TBOS", 4);
    std::vector<uint8_t> noMark = Keys(Older, false, samples).Bytes();
    std::memcpy(&noMark[16], "SOSO", 4);
    std::vector<uint8_t> text(400, 'x');
    std::vector<uint8_t> wave;
    {
        std::ifstream in(samples + "/C5.wav", std::ios::binary);
        wave.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const std::pair<const char*, std::vector<uint8_t>> files[] = {
        {"empty", {}}, {"short", markOnly}, {"no mark", noMark}, {"text", text}, {"wave", wave}};
    // One instrument is reused across all the refused files. Each refusal must set an error and
    // leave the name and the single default group unchanged.
    ZInstrument instrument;
    instrument.name = "Kept";
    for (const auto& [label, bytes] : files)
    {
        SCOPED_TRACE(label);
        const std::string path = folder.File(std::string("exs/") + label + ".exs");
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        EXPECT_FALSE(instrument.LoadEXS(path));
        EXPECT_FALSE(instrument.GetLastFileError().empty());
        EXPECT_EQ(instrument.GetGroupCount(), 1);
        EXPECT_EQ(instrument.name, "Kept");
    }
    // A path that does not exist must also be refused with an error message.
    EXPECT_FALSE(instrument.LoadEXS(folder.File("exs/absent.exs")));
    EXPECT_FALSE(instrument.GetLastFileError().empty());
}

} // namespace
