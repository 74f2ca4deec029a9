// Instrument files: round trips, shared embedded data, refusals, relocation and safe saving.
#include "support/TempFolder.h"
#include "support/WavWriter.h"

#include <ZUL/ZUL.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace
{
// Reads the whole file as raw bytes. A missing or unreadable file gives an empty vector, so a
// before-and-after comparison still works when nothing was written.
std::vector<uint8_t> ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Truncates or creates the file and writes the bytes exactly as given. The tests use it to make
// damaged and shortened copies of a good save.
void WriteAll(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Answers missing-sample questions from a list, counting the questions.
struct Relocator : ZULDelegate
{
    // Answers used in order, one per question: the n-th question gets answers[n-1]. An empty
    // string is still handed over as an answer.
    std::vector<std::string> answers;
    // Each path the loader asked about, in order, so tests can check both how many questions there
    // were and which files they named.
    std::vector<std::string> asked;
    bool cancel = false;
    void WhereIsSample(std::string& path, char* answer) override
    {
        asked.push_back(path);
        // asked already includes this question, so its size is the 1-based question number. For
        // example, the third question copies answers[2]. Once the answers run out, the answer
        // buffer is left as the loader supplied it.
        if (asked.size() <= answers.size())
            std::strncpy(answer, answers[asked.size() - 1].c_str(), WhereIsSampleAnswerSize - 1);
    }
    // Returning false cancels the load; ZeroGroupsAndCancelledLoads sets cancel to check that
    // nothing is left behind.
    bool LoadingProgress(float, std::string&, std::string&) override { return !cancel; }
};

// Frames of a sample as floats, left channel.
std::vector<float> Frames(const ZSample* sample, uint64_t count)
{
    // Reads only the left channel of the first count frames through GetFrame, so two samples can
    // be compared frame by frame with ==.
    std::vector<float> frames;
    for (uint64_t i = 0; i < count; ++i)
    {
        float left, right;
        sample->GetFrame(i, &left, &right);
        frames.push_back(left);
    }
    return frames;
}

// Each test gets its own temporary folder. The project sits in Piano, next to Samples, so the
// paths stored for the samples are relative ones under Samples.
struct InstrumentFiles : ::testing::Test
{
    support::TempFolder folder;
    std::string project = folder.File("Piano/Grand.qd2");

    void SetUp() override
    {
        fs::create_directories(folder.Path() / "Piano" / "Samples");
        // Three 16-bit files of different lengths (300, 200 and 100 frames), so both frame counts
        // and data show which file a sample reads.
        support::WriteWav16(folder.File("Piano/Samples/a.wav"), support::Ramp(300, 3));
        support::WriteWav16(folder.File("Piano/Samples/b.wav"), support::Ramp(200, -5));
        support::WriteWav16(folder.File("Piano/Samples/c.wav"), support::Ramp(100, 7));
    }

    // Three samples in two groups, memory mode, with distinctive records.
    void Build(ZInstrument& instrument, std::vector<std::string> files = {"a", "b", "c"})
    {
        // Clears both the applied and the pending streaming flag so every sample is kept in
        // memory.
        instrument.record.diskStreaming = instrument.record.diskStreamingPending = 0;
        instrument.name = "Grand";
        instrument.vendor = "Valdor Tests";
        // Read back by IsOurInstrument in HeaderRefusals.
        instrument.record.themeColour = 0xff204060u;
        instrument.record.volume = -3.5f;
        // Only the pending value is set. The round-trip test expects the loaded instrument's
        // applied maxVoices to take this value.
        instrument.record.maxVoicesPending = 48;
        instrument.SetPlayerSkinName("skin.png");
        instrument.CreatePlayerSkinBuffer(5);
        std::memcpy(instrument.playerSkin.get(), "\x89PNG!", 5);
        instrument.playerSkinSize = 5;
        // A fresh instrument already has group 0, so after this there are two groups and
        // GetGroup(i % 2) is valid.
        ZGroup* second = instrument.CreateGroup("Layer 2");
        second->record.overlapMode = ZUL_RoundRobin;
        second->record.gain = -4.0f;
        for (size_t i = 0; i < files.size(); ++i)
        {
            // Even indexes go to group 0 and odd ones to group 1. With {a, b, c}, group 0 gets a
            // and c, and group 1 gets b.
            ZGroup* group = instrument.GetGroup(static_cast<int>(i % 2));
            ZSample* sample =
                instrument.CreateSample(folder.File("Piano/Samples/" + files[i] + ".wav"),
                                        {int32_t(10 * i), int32_t(10 * i + 9), 127, 0}, uint8_t(60 + i));
            ASSERT_NE(sample, nullptr);
            // Per-index tune, choke cluster and start values make the records differ, so a memcmp
            // also catches samples loaded out of order. The loop of 20..80 fits even the 100-frame
            // file.
            sample->record.tune = 12.5f * static_cast<float>(i);
            sample->record.chokeCluster = static_cast<int32_t>(i);
            sample->record.sampleStart = i;
            sample->record.loopMode = ZUL_LoopUntilEnd;
            sample->record.loopStart = 20;
            sample->record.loopEnd = 80;
            group->AddSample(sample);
        }
    }
};
} // namespace

TEST_F(InstrumentFiles, ProjectRoundTripKeepsEveryRecordByte)
{
    ZInstrument original;
    Build(original);
    ASSERT_TRUE(original.Save(project, false)) << original.GetLastFileError();

    ZInstrument loaded;
    ASSERT_TRUE(loaded.Load(project, false)) << loaded.GetLastFileError();
    EXPECT_EQ(loaded.name, "Grand");
    EXPECT_EQ(loaded.vendor, "Valdor Tests");
    EXPECT_EQ(loaded.playerSkinName, "skin.png");
    ASSERT_EQ(loaded.playerSkinSize, 5);
    EXPECT_EQ(std::memcmp(loaded.playerSkin.get(), "\x89PNG!", 5), 0);
    EXPECT_EQ(loaded.playerLayoutXML, original.playerLayoutXML);

    // The applied halves take the stored pending values; every other byte is kept.
    tagZUL_InstrumentRecord expected = original.record;
    // The expected record is the original with maxVoices replaced by the pending 48. memcmp then
    // requires every other byte of the record to match.
    expected.maxVoices = expected.maxVoicesPending;
    EXPECT_EQ(std::memcmp(&loaded.record, &expected, sizeof expected), 0);
    ASSERT_EQ(loaded.GetGroupCount(), 2);
    for (int j = 0; j < 2; ++j)
    {
        const ZGroup* a = original.GetGroup(j);
        const ZGroup* b = loaded.GetGroup(j);
        EXPECT_EQ(a->name, b->name);
        EXPECT_EQ(std::memcmp(&a->record, &b->record, sizeof a->record), 0) << "group " << j;
        ASSERT_EQ(a->GetSampleCount(), b->GetSampleCount());
        for (int k = 0; k < a->GetSampleCount(); ++k)
        {
            EXPECT_EQ(
                std::memcmp(&a->GetSample(k)->record, &b->GetSample(k)->record, sizeof(tagZUL_SampleRecord)),
                0);
            EXPECT_EQ(a->GetSample(k)->GetSoundFile()->GetFilename(),
                      b->GetSample(k)->GetSoundFile()->GetFilename());
        }
    }
    // After a load, only the first group is selected and it is the current client group.
    EXPECT_TRUE(loaded.IsGroupSelected(loaded.GetGroup(0)));
    EXPECT_FALSE(loaded.IsGroupSelected(loaded.GetGroup(1)));
    EXPECT_EQ(loaded.GetCurrentClientGroupIndex(), 0);

    // Paths are stored relative to the project, with backslashes.
    const std::vector<uint8_t> bytes = ReadAll(project);
    const std::string text(bytes.begin(), bytes.end());
    // The explicit length 14 covers "Samples\a.wav" (13 characters) plus its terminating zero
    // byte, so the stored path must end right there.
    EXPECT_NE(text.find(std::string("Samples\\a.wav\0", 14)), std::string::npos);
}

TEST_F(InstrumentFiles, ExportedFileStoresSharedDataOnceAndSurvivesResaving)
{
    ZInstrument original;
    // Files go to groups alternately: group 0 gets a and b, and group 1 gets a and a. Three
    // samples therefore share the data of a.
    Build(original, {"a", "a", "b", "a"});
    const std::string exported = folder.File("Piano/Grand.zul");
    ASSERT_TRUE(original.Save(exported, true)) << original.GetLastFileError();
    ASSERT_TRUE(original.Save(project, false));
    // Two blocks (a: 300 frames, b: 200 frames, 16-bit mono) on top of the project's size.
    EXPECT_EQ(fs::file_size(exported), fs::file_size(project) + (24 + 300 * 2) + (24 + 200 * 2));

    // The second pass loads the file that the first pass re-exported. This shows that a re-export
    // of embedded data reads back the same.
    for (int generation = 0; generation < 2; ++generation)
    {
        ZInstrument player;
        ASSERT_TRUE(player.Load(exported, true)) << player.GetLastFileError();
        ASSERT_EQ(player.GetTotalSampleCount(), 4);
        // first and shared both came from a.wav, in different groups; other came from b.wav.
        const ZSample* first = player.GetGroup(0)->GetSample(0);
        const ZSample* shared = player.GetGroup(1)->GetSample(0);
        const ZSample* other = player.GetGroup(0)->GetSample(1);
        // An embedded sample has an empty short file name.
        EXPECT_EQ(first->GetSoundFile()->GetFilenameShort(), "");
        EXPECT_EQ(Frames(first, 300), Frames(shared, 300));
        EXPECT_EQ(Frames(other, 200), Frames(original.GetGroup(0)->GetSample(1), 200));
        // The first 200 frames of a and b differ, so the equal comparisons above are not trivially
        // true.
        EXPECT_NE(Frames(first, 200), Frames(other, 200));

        // Embedded samples have no files: a project save is refused, the old project stays.
        const auto projectBefore = ReadAll(project);
        EXPECT_FALSE(player.Save(project, false));
        EXPECT_FALSE(player.GetLastFileError().empty());
        // The refused save leaves the earlier project byte for byte as it was.
        EXPECT_EQ(ReadAll(project), projectBefore);

        // Re-exporting keeps every sample's own data (written over the file it was loaded from).
        const auto sizeBefore = fs::file_size(exported);
        ASSERT_TRUE(player.Save(exported, true)) << player.GetLastFileError();
        EXPECT_EQ(fs::file_size(exported), sizeBefore);
    }
    ZInstrument project16;
    EXPECT_FALSE(project16.Load(exported, false)); // exported files are for the player only
    // The refused load leaves the instrument with no groups at all, not even the one a fresh
    // instrument starts with.
    EXPECT_EQ(project16.GetGroupCount(), 0);
}

TEST_F(InstrumentFiles, HeaderRefusals)
{
    ZInstrument instrument;
    Build(instrument);
    ASSERT_TRUE(instrument.Save(project, false));
    const std::vector<uint8_t> good = ReadAll(project);

    struct Case
    {
        const char* what;
        size_t offset;
        uint8_t value;
    };
    // Each case overwrites one byte of a good project header and must make both Load and
    // IsOurInstrument refuse the file.
    const Case cases[] = {
        {"magic byte 4", 3, '!'},
        {"magic byte 1", 0, 'z'},
        {"version 256", 5, 1},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> bytes = good;
        bytes[c.offset] = c.value;
        const std::string path = folder.File("bad.qd2");
        WriteAll(path, bytes);
        ZInstrument target;
        // Preset text shows that a refused IsOurInstrument writes nothing into it.
        std::string text = "unchanged";
        EXPECT_FALSE(target.Load(path, true)) << c.what;
        EXPECT_EQ(target.GetGroupCount(), 0) << c.what;
        EXPECT_EQ(ZInstrument::IsOurInstrument(path, text, false), 0u) << c.what;
        EXPECT_EQ(text, "unchanged");
    }
    std::string text;
    // On success, IsOurInstrument returns the stored theme colour and fills text with the vendor
    // when its flag is true, or with the name when it is false.
    EXPECT_EQ(ZInstrument::IsOurInstrument(project, text, true), 0xff204060u);
    EXPECT_EQ(text, "Valdor Tests");
    EXPECT_EQ(ZInstrument::IsOurInstrument(project, text, false), 0xff204060u);
    EXPECT_EQ(text, "Grand");
    EXPECT_EQ(ZInstrument::IsOurInstrument(folder.File("missing.qd2"), text, false), 0u);
}

TEST_F(InstrumentFiles, EveryTruncationFailsCleanly)
{
    ZInstrument instrument;
    Build(instrument, {"a", "b"});
    const std::string exported = folder.File("Grand.zul");
    ASSERT_TRUE(instrument.Save(exported, true));
    const std::vector<uint8_t> good = ReadAll(exported);
    const std::string path = folder.File("cut.zul");
    // Every length below 700 is tried byte by byte, and after that every 37th. This runs from the
    // empty file up to one byte short of the full file.
    for (size_t length = 0; length < good.size(); length += (length < 700 ? 1 : 37))
    {
        // The cast to long is for the iterator arithmetic; a shortened copy replaces the previous
        // one on each pass.
        WriteAll(path, std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(length)));
        ZInstrument target;
        EXPECT_FALSE(target.Load(path, true)) << "length " << length;
        EXPECT_EQ(target.GetGroupCount(), 0) << "length " << length;
    }
}

TEST_F(InstrumentFiles, ZeroGroupsAndCancelledLoads)
{
    ZInstrument instrument;
    Build(instrument);
    // An instrument with zero groups must still save and load. Its current client group is then
    // null.
    instrument.RemoveAllGroups();
    ASSERT_TRUE(instrument.Save(project, false));
    ZInstrument loaded;
    ASSERT_TRUE(loaded.Load(project, false));
    EXPECT_EQ(loaded.GetGroupCount(), 0);
    EXPECT_EQ(loaded.GetActiveGroupCount(), 0);
    EXPECT_EQ(loaded.GetCurrentClientGroup(), nullptr);

    ZInstrument full;
    Build(full);
    ASSERT_TRUE(full.Save(project, false));
    Relocator delegate;
    // With cancel set, the first progress report returns false and the load stops.
    delegate.cancel = true;
    loaded.SetUIDelegate(&delegate);
    EXPECT_FALSE(loaded.Load(project, false));
    EXPECT_EQ(loaded.GetGroupCount(), 0); // a cancelled load leaves nothing half-built
    // loaded outlives delegate, because locals are destroyed in reverse order, so the pointer is
    // cleared before delegate goes away.
    loaded.SetUIDelegate(nullptr);
}

TEST_F(InstrumentFiles, MissingSamplesAreRelocatedOrSkippedAfterThreeFailures)
{
    ZInstrument instrument;
    // Files go alternately to the groups: group 0 gets a, c and b, and group 1 gets b and a.
    Build(instrument, {"a", "b", "c", "a", "b"});
    ASSERT_TRUE(instrument.Save(project, false));
    // Moving the whole folder makes every stored path unreadable, so each sample has to be asked
    // about.
    fs::rename(folder.Path() / "Piano" / "Samples", folder.Path() / "Moved");

    Relocator delegate;
    // Questions 1 to 4 (a, c, b, b) get c's new path, an empty answer, a file that does not exist,
    // and an empty answer. The last three are failures.
    delegate.answers = {folder.File("Moved/c.wav"), "", folder.File("nowhere.wav"), ""};
    ZInstrument loaded;
    loaded.SetUIDelegate(&delegate);
    ASSERT_TRUE(loaded.Load(project, false));
    loaded.SetUIDelegate(nullptr);

    // Load order: group 0 holds a, c, b and group 1 holds b, a. The question for a is answered
    // with c's new place (any readable file is taken); c, b and b fail, and the last missing
    // sample is skipped without asking.
    ASSERT_EQ(delegate.asked.size(), 4u);
    EXPECT_EQ(fs::path(delegate.asked[0]).filename(), "a.wav");
    EXPECT_EQ(fs::path(delegate.asked[0]).parent_path().filename(), "Samples");
    EXPECT_EQ(fs::path(delegate.asked[3]).filename(), "b.wav");
    EXPECT_EQ(loaded.GetTotalSampleCount(), 1);
    const ZSample* relocated = loaded.GetGroup(0)->GetSample(0);
    EXPECT_EQ(relocated->GetSoundFile()->GetFilename(), folder.File("Moved/c.wav"));
    // The new file has 100 frames, so the end becomes 99. The loop end of 80 already fits and is
    // kept.
    EXPECT_EQ(relocated->record.sampleEnd, 99u); // a's stored end 299 is clamped to the new file
    EXPECT_EQ(relocated->record.loopEnd, 80u);
}

TEST_F(InstrumentFiles, FailedSaveLeavesThePreviousFileIntact)
{
    ZInstrument instrument;
    Build(instrument);
    const std::string exported = folder.File("Grand.zul");
    ASSERT_TRUE(instrument.Save(exported, true));
    const std::vector<uint8_t> before = ReadAll(exported);

    // Export needs each sample's file data, so removing b.wav makes the next export fail.
    fs::remove(folder.File("Piano/Samples/b.wav")); // can no longer be embedded
    instrument.name = "Changed";
    EXPECT_FALSE(instrument.Save(exported, true));
    EXPECT_NE(instrument.GetLastFileError().find("b.wav"), std::string::npos);
    EXPECT_EQ(ReadAll(exported), before);
    // The failed save leaves no temporary ".saving-" file behind in the folder.
    for (const auto& entry : fs::directory_iterator(folder.Path()))
        EXPECT_EQ(entry.path().string().find(".saving-"), std::string::npos) << entry.path();
    // The save also leaves the instrument not bypassed after failing.
    EXPECT_FALSE(instrument.IsBypassed());

    EXPECT_FALSE(instrument.Save(folder.File("no/such/folder/x.qd2"), false));
}

// A loaded exported instrument keeps its embedded sample under its stored path.
// Adding the changed file of that name and exporting again next to it must keep
// the two apart: two blocks under two names, each sample reading its own.
TEST_F(InstrumentFiles, ReExportKeepsEmbeddedDataApartFromAChangedFileOfTheSameName)
{
    ZInstrument original;
    Build(original, {"a"});
    const std::string exported = folder.File("Piano/Grand.zul");
    ASSERT_TRUE(original.Save(exported, true)) << original.GetLastFileError();

    // before matches a.wav as SetUp wrote it. after has a different length and different data, and
    // is written over a.wav once the first export exists.
    const std::vector<int16_t> before = support::Ramp(300, 3), after = support::Ramp(250, -11);
    support::WriteWav16(folder.File("Piano/Samples/a.wav"), after);

    ZInstrument player;
    // The loaded sample keeps a's old data embedded under a.wav's stored path, while the sample
    // created next reads the changed file from disk.
    ASSERT_TRUE(player.Load(exported, true)) << player.GetLastFileError();
    ZSample* changed = player.CreateSample(folder.File("Piano/Samples/a.wav"), {0, 127, 127, 0}, 60);
    ASSERT_NE(changed, nullptr);
    player.GetGroup(0)->AddSample(changed);
    const std::string again = folder.File("Piano/Grand 2.zul");
    ASSERT_TRUE(player.Save(again, true)) << player.GetLastFileError();

    // Both data blocks are in the file, each once (16-bit little-endian values).
    const std::vector<uint8_t> bytes = ReadAll(again);
    for (const auto* values : {&before, &after})
    {
        std::vector<uint8_t> block;
        for (int16_t v : *values)
        {
            // Each value is written low byte first, matching 16-bit little-endian sample data.
            block.push_back(static_cast<uint8_t>(v & 0xFF));
            block.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
        }
        const auto found = std::search(bytes.begin(), bytes.end(), block.begin(), block.end());
        ASSERT_TRUE(found != bytes.end()) << "no block of " << values->size() << " frames";
        // Searching again from one past the match finds no second copy, so each data block is
        // stored once.
        EXPECT_TRUE(std::search(found + 1, bytes.end(), block.begin(), block.end()) == bytes.end());
    }

    ZInstrument reloaded;
    ASSERT_TRUE(reloaded.Load(again, true)) << reloaded.GetLastFileError();
    ASSERT_EQ(reloaded.GetGroup(0)->GetSampleCount(), 2);
    const ZSample* first = reloaded.GetGroup(0)->GetSample(0);
    const ZSample* second = reloaded.GetGroup(0)->GetSample(1);
    // The two samples must end up under different stored paths; otherwise one block would be read
    // for both.
    EXPECT_NE(first->storedPath, second->storedPath);
    EXPECT_EQ(first->GetSourceFrameCount(), 300u);
    EXPECT_EQ(second->GetSourceFrameCount(), 250u);
    // Converts each stored value as value / 32768, for example -32768 to -1.0 and 16384 to 0.5.
    const auto expected = [](const std::vector<int16_t>& values)
    {
        std::vector<float> frames;
        for (int16_t v : values)
            frames.push_back(v / 32768.0f);
        return frames;
    };
    EXPECT_EQ(Frames(first, 300), expected(before));
    EXPECT_EQ(Frames(second, 250), expected(after));
}
