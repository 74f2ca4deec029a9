// Missing samples (--samples and the reports of skipped ones) and the bundled demo.
#include "SampleLocator.h"
#include "ToolHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace fs = std::filesystem;

namespace
{

// An instrument whose first sample stays in place and whose five others
// (m1..m5) are moved away after saving.
struct MovedSamples : ::testing::Test
{
    support::TempFolder folder;
    // Declared after folder, so folder already exists when this path is built from it.
    std::string instrument = folder.File("inst.qd2");

    // Path of sample k before the move; the saved instrument still refers to it, and after SetUp
    // nothing exists there.
    std::string Original(int k) const { return folder.File("orig/m" + std::to_string(k) + ".wav"); }

    void SetUp() override
    {
        fs::create_directories(folder.Path() / "keep");
        fs::create_directories(folder.Path() / "orig");
        fs::create_directories(folder.Path() / "moved");
        const std::vector<int16_t> data = support::Ramp(64, 100);
        support::WriteWav16(folder.File("keep/p0.wav"), data);
        ZInstrument built;
        ZGroup* group = built.GetGroup(0);
        group->AddSample(built.CreateSample(folder.File("keep/p0.wav"), {0, 127, 127, 0}, 60));
        for (int k = 1; k <= 5; ++k)
        {
            support::WriteWav16(Original(k), data);
            group->AddSample(built.CreateSample(Original(k), {0, 127, 127, 0}, 60));
        }
        ASSERT_EQ(group->GetSampleCount(), 6);
        ASSERT_TRUE(built.Save(instrument, false));
        // The whole orig folder becomes moved/deep after the save, so the stored paths point
        // nowhere and the files sit one level below the folder the tests pass as --samples.
        fs::rename(folder.Path() / "orig", folder.Path() / "moved" / "deep");
    }

    // Paths of the first group's samples in stored order; a sample that was not found does not
    // appear in the info output.
    std::vector<std::string> SamplePaths(const json::Value& info)
    {
        std::vector<std::string> paths;
        for (const json::Value& sample : info["groups"][0]["samples"].items)
            paths.push_back(sample["path"].text);
        return paths;
    }
};

TEST_F(MovedSamples, WithoutAFolderEverySkippedSampleIsReported)
{
    // Without --samples nothing can be found, yet the run still exits 0.
    const harness::RunResult result = harness::Valdor({"info", instrument});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    std::vector<std::string> expected;
    for (int k = 1; k <= 5; ++k) // three asked and answered empty, two skipped without asking
        expected.push_back("valdor: missing sample: " + Original(k));
    EXPECT_EQ(result.ErrLines(), expected);
    EXPECT_EQ(SamplePaths(json::Parse(result.out)), std::vector<std::string>{folder.File("keep/p0.wav")});
}

TEST_F(MovedSamples, TheFolderIsSearchedRecursively)
{
    // Only moved is given and the files lie in moved/deep, so finding them requires descending
    // into subfolders; the order stays p0 first, then m1 to m5.
    const json::Value info = harness::Info(instrument, {"--samples", folder.File("moved")});
    std::vector<std::string> expected{folder.File("keep/p0.wav")};
    for (int k = 1; k <= 5; ++k)
        expected.push_back(folder.File("moved/deep/m" + std::to_string(k) + ".wav"));
    EXPECT_EQ(SamplePaths(info), expected);
}

TEST_F(MovedSamples, AnswersThatDoNotLoadAndTheThreeFailureRuleAreReported)
{
    // m2 is found; m4 is found but is no audio file; m1, m3 and m4 are the
    // three failures, after which m5 is skipped without a question.
    fs::create_directories(folder.Path() / "partial");
    fs::copy_file(folder.File("moved/deep/m2.wav"), folder.File("partial/m2.wav"));
    // partial/m4.wav has the right name but holds five bytes of text, so it is found yet fails to
    // load and counts as a failure.
    harness::WriteBytes(folder.File("partial/m4.wav"), {'n', 'o', 'i', 's', 'e'});

    // The option is given in its '=' form, and the run happens in the temp folder; --drop-missing
    // lets the save go ahead without the lost samples.
    const harness::RunResult result = harness::Valdor(
        {"save", instrument, folder.File("out.qd2"), "--samples=" + folder.File("partial"), "--drop-missing"},
        folder.Path().string());
    ASSERT_EQ(result.exitCode, 0) << result.err;
    std::vector<std::string> expected;
    for (int k : {1, 3, 4, 5})
        expected.push_back("valdor: missing sample: " + Original(k));
    EXPECT_EQ(result.ErrLines(), expected);
    // The saved copy holds only p0 and the m2 found in partial, now under its new path.
    EXPECT_EQ(SamplePaths(harness::Info(folder.File("out.qd2"))),
              (std::vector<std::string>{folder.File("keep/p0.wav"), folder.File("partial/m2.wav")}));
}

TEST(SampleLocator, AnswersFolderQuestionsAndFindsTheShallowestFileByName)
{
    support::TempFolder folder;
    fs::create_directories(folder.Path() / "a" / "b");
    fs::create_directories(folder.Path() / "z");
    // hit.wav exists at depth two under a/b and at depth one under z; the shallower z copy must
    // win even though a sorts first.
    for (const char* file : {"a/b/hit.wav", "z/hit.wav", "a/other.wav"})
        harness::WriteBytes(folder.File(file), {0});
    ZInstrument instrument;
    valdor::SampleLocator locator(instrument, folder.Path().string(), "/x/inst.qd2");

    const auto ask = [&](std::string path)
    {
        // Zero-filled, so a call that writes nothing reads back as an empty string.
        char answer[ZULDelegate::WhereIsSampleAnswerSize] = {};
        locator.WhereIsSample(path, answer);
        return std::string(answer);
    };
    // An empty question is answered with the search folder itself.
    EXPECT_EQ(ask(""), folder.Path().string());
    EXPECT_EQ(ask("/old/place/hit.wav"), folder.File("z/hit.wav"));
    // A Windows-style path still matches by its last component, so backslashes count as
    // separators.
    EXPECT_EQ(ask("C:\\Samples\\Kit\\other.wav"), folder.File("a/other.wav"));
    EXPECT_EQ(ask("/old/place/absent.wav"), "");

    // Without a folder the locator leaves the answer buffer untouched.
    valdor::SampleLocator silent(instrument, std::nullopt, "/x/inst.qd2");
    char answer[ZULDelegate::WhereIsSampleAnswerSize] = {};
    std::string path = "/old/place/hit.wav";
    silent.WhereIsSample(path, answer);
    EXPECT_EQ(answer[0], '\0');
}

TEST(Demo, GeneratesAnInstrumentAndASongThatPlaysIt)
{
    support::TempFolder folder;
    // The demo generator writes Demo.qd2 and Demo.mid into the folder it is given.
    const harness::RunResult made = harness::Run(VALDOR_DEMOGEN, {folder.File("demo")});
    ASSERT_EQ(made.exitCode, 0) << made.err;

    const json::Value info = harness::Info(folder.File("demo/Demo.qd2"));
    std::vector<std::pair<std::string, size_t>> groups;
    for (const json::Value& group : info["groups"].items)
        groups.emplace_back(group["name"].text, group["samples"].items.size());
    EXPECT_EQ(groups, (std::vector<std::pair<std::string, size_t>>{
                          {"Pad", 8}, {"Key Release", 1}, {"Pluck Round Robin", 3}, {"Hi-Hat", 2}}));
    EXPECT_EQ(info["groups"][1]["record"]["releaseTrigger"].text, "1");
    EXPECT_EQ(info["groups"][2]["record"]["overlapMode"].text, "1");
    EXPECT_EQ(info["groups"][3]["samples"][1]["record"]["chokeCluster"].text, "1");

    const std::string out = folder.File("demo.wav");
    const harness::RunResult rendered = harness::Valdor(
        {"render", folder.File("demo/Demo.qd2"), folder.File("demo/Demo.mid"), out, "--tail", "0"});
    ASSERT_EQ(rendered.exitCode, 0) << rendered.err;
    const harness::Wav wav = harness::ReadWav(out);
    // Length in seconds is frames over rate; with --tail 0 it is close to the song's own length.
    EXPECT_NEAR(static_cast<double>(wav.Frames()) / wav.rate, 20.1, 0.1) << "about twenty seconds";
    float peak = 0.0f;
    for (float v : wav.values)
        peak = std::max(peak, std::fabs(v));
    EXPECT_GT(peak, 0.1f);
    EXPECT_LT(peak, 1.0f) << "the demo is mixed below full scale";
}

} // namespace
