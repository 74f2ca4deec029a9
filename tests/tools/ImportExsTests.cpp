// `valdor import-exs`: the imported project, the sample questions answered from
// --samples, the reports of zones left out, and failures.
#include "../engine/ExsWriter.h"
#include "ToolHarness.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
using harness::Valdor;

namespace
{

// Zone .sample indices 0 and 1 refer to this order; SetUp writes C3.wav as Ramp(100) and C4.wav as
// Ramp(200), from 100 * (i + 1).
const std::vector<std::string> SampleNames = {"C3.wav", "C4.wav"};

// Keys.exs in folder/exs: two groups, three zones over two sample files stored
// in storedFolder; the sample files themselves lie in folder/library/deep.
struct ImportExs : ::testing::Test
{
    // Members are initialised in declaration order, so folder must come before exs and library,
    // which are built from it.
    support::TempFolder folder;
    std::string exs = folder.File("exs/Keys.exs");
    std::string library = folder.File("library");

    void SetUp() override
    {
        // Creates the parent of exs so that the later writer.Write has a folder to write Keys.exs
        // into.
        fs::create_directories(folder.Path() / "exs");
        fs::create_directories(folder.Path() / "library" / "deep");
        // The samples sit one level below the folder given to --samples, so the tests check that
        // the search goes into subfolders.
        for (size_t i = 0; i < SampleNames.size(); ++i)
            support::WriteWav16(library + "/deep/" + SampleNames[i], support::Ramp(100 * (i + 1)));
    }

    // Called by each test rather than SetUp because the stored sample folder differs per case;
    // each call rewrites Keys.exs.
    void WriteExs(const std::string& storedFolder) const
    {
        fixtures::ExsWriter writer(fixtures::Newer, false);
        // Group 0 carries volume -2 and group 1 velocityLow 64; after import these show as "Keys
        // #1" with gain -2 and "Keys #2" with velocityLow 64.
        writer.groups = {fixtures::GroupDescription{.volume = -2},
                         fixtures::GroupDescription{.velocityLow = 64}};
        // The third zone names group -1, no group that was written; the last two zones share
        // sample 1, so C4.wav is looked for twice.
        writer.zones = {
            {.root = 48, .pan = -50, .volume = 20, .keyHigh = 59, .end = 99, .group = 0, .sample = 0},
            {.root = 60, .keyLow = 60, .end = 199, .group = 1, .sample = 1},
            {.root = 61, .keyLow = 60, .end = 199, .group = -1, .sample = 1}};
        // Every sample stores the same folder, the path tried and reported when --samples does not
        // answer.
        for (const std::string& name : SampleNames)
            writer.samples.push_back({.name = name, .folder = storedFolder});
        writer.Write(exs);
    }
};

TEST_F(ImportExs, AppendsToADefaultGroupAndSavesAProject)
{
    WriteExs("/Users/someone/Keys");
    // The relative paths are expected to resolve inside folder, since the results are checked
    // against folder's absolute paths.
    const harness::RunResult result =
        Valdor({"import-exs", "exs/Keys.exs", "out.qd2", "--samples", "library"}, folder.Path().string());
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out + result.err, "");

    const json::Value info = harness::Info(folder.File("out.qd2"));
    const auto& groups = info["groups"].items;
    // The default group comes first, then one group per EXS group named after the file with a
    // number starting at 1.
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0]["name"].text, "Default Group");
    EXPECT_TRUE(groups[0]["active"].boolean);
    EXPECT_EQ(groups[1]["name"].text, "Keys #1");
    EXPECT_EQ(groups[1]["record"]["gain"].text, "-2");
    EXPECT_EQ(groups[2]["name"].text, "Keys #2");
    EXPECT_EQ(groups[2]["record"]["velocityLow"].text, "64");

    // The zone of group -1 lands in the default group.
    const std::vector<std::tuple<size_t, std::string, std::string>> expected = {
        {0, "C4.wav", "61"}, {1, "C3.wav", "48"}, {2, "C4.wav", "60"}};
    // Each group holds exactly one sample, whose root note is the zone's root: the group -1 zone
    // with root 61 lands in group 0.
    for (const auto& [group, file, root] : expected)
    {
        SCOPED_TRACE(file + " in group " + std::to_string(group));
        ASSERT_EQ(groups[group]["samples"].items.size(), 1u);
        const json::Value& sample = groups[group]["samples"][0];
        // The recorded path is where the file was found under library/deep, not the stored folder.
        EXPECT_EQ(sample["path"].text, library + "/deep/" + file);
        EXPECT_EQ(sample["record"]["rootNote"].text, root);
    }
    // Zone values carry into the sample record: pan -50 becomes -0.5, keyHigh stays 59 and end 99
    // becomes sampleEnd 99.
    const json::Value& first = groups[1]["samples"][0]["record"];
    EXPECT_EQ(first["gain"].text, "15");
    EXPECT_EQ(first["pan"].text, "-0.5");
    EXPECT_EQ(first["keyHigh"].text, "59");
    EXPECT_EQ(first["sampleEnd"].text, "99");
}

// Which questions are asked, how --samples answers them, and what is reported
// for the zones left out.
TEST_F(ImportExs, SampleQuestionsAndMissingSampleReports)
{
    // A colon-separated stored folder; when unanswered, its reported path joins the name with a
    // backslash instead of a slash.
    const std::string foreign = "Macintosh HD:Users:someone:Keys";
    struct Case
    {
        const char* label;
        std::string storedFolder;
        bool withSamples;
        std::vector<std::string> missing; // asked paths, one per zone left out
    };
    const Case cases[] = {
        {"posix folder, answered", "/Users/someone/Keys", true, {}},
        {"foreign folder, answered", foreign, true, {}},
        {"posix folder, unanswered",
         "/Users/someone/Keys",
         false,
         {"/Users/someone/Keys/C3.wav", "/Users/someone/Keys/C4.wav", "/Users/someone/Keys/C4.wav"}},
        {"foreign folder, unanswered",
         foreign,
         false,
         {foreign + "\\C3.wav", foreign + "\\C4.wav", foreign + "\\C4.wav"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        // Each case rewrites Keys.exs with its own stored folder, and out.qd2 is overwritten every
        // time.
        WriteExs(c.storedFolder);
        std::vector<std::string> arguments = {"import-exs", exs, folder.File("out.qd2")};
        if (c.withSamples) arguments.insert(arguments.end(), {"--samples", library});
        const harness::RunResult result = Valdor(arguments);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        std::vector<std::string> lines;
        for (const std::string& path : c.missing)
            lines.push_back("valdor: missing sample: " + path);
        // One line per zone left out, in zone order: C3.wav, then C4.wav twice because two zones
        // use sample 1.
        EXPECT_EQ(result.ErrLines(), lines);
        const json::Value info = harness::Info(folder.File("out.qd2"));
        size_t samples = 0;
        for (const json::Value& group : info["groups"].items)
            samples += group["samples"].items.size();
        // Zones with a missing sample are dropped, so an unanswered case leaves 3 - 3 = 0 samples.
        EXPECT_EQ(samples, 3 - c.missing.size());
    }
}

TEST_F(ImportExs, SamplesBesideTheExsFileNeedNoFolder)
{
    WriteExs("/Users/someone/Keys");
    // Moves the samples beside Keys.exs into "Keys Samples"; without --samples the import still
    // finds C3.wav under its deep subfolder.
    fs::rename(folder.Path() / "library", folder.Path() / "exs" / "Keys Samples");
    const harness::RunResult result = Valdor({"import-exs", exs, folder.File("out.qd2")});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
    const json::Value info = harness::Info(folder.File("out.qd2"));
    EXPECT_EQ(info["groups"][1]["samples"][0]["path"].text, folder.File("exs/Keys Samples/deep/C3.wav"));
}

TEST_F(ImportExs, FailuresNameTheFileInOneLine)
{
    WriteExs("/Users/someone/Keys");
    const std::string wave = library + "/deep/C3.wav";
    const std::string missing = folder.File("exs/missing.exs");
    // The import succeeds but the save fails because the parent folders do not exist.
    const std::string noFolder = folder.File("no/such/folder/out.qd2");
    const struct
    {
        std::vector<std::string> arguments;
        std::string line;
    } cases[] = {
        {{"import-exs", missing, folder.File("a.qd2")},
         "valdor: cannot import EXS24 file '" + missing + "': Unable to load this EXS24 sampler file."},
        {{"import-exs", wave, folder.File("b.qd2")},
         "valdor: cannot import EXS24 file '" + wave + "': Unable to load this EXS24 sampler file."},
        {{"import-exs", exs, noFolder, "--samples", library},
         "valdor: cannot save instrument '" + noFolder + "': Unable to save project file."},
    };
    for (const auto& c : cases)
    {
        const harness::RunResult result = Valdor(c.arguments);
        EXPECT_EQ(result.exitCode, 1) << c.line;
        EXPECT_EQ(result.out, "");
        ASSERT_EQ(result.ErrLines().size(), 1u) << result.err;
        // rfind at position 0 checks that the line starts with the expected text, whatever detail
        // follows it.
        EXPECT_EQ(result.err.rfind(c.line, 0), 0u) << result.err;
    }
    // No failure leaves an output file or creates any of the missing folders.
    EXPECT_FALSE(fs::exists(folder.File("a.qd2")));
    EXPECT_FALSE(fs::exists(folder.File("b.qd2")));
    EXPECT_FALSE(fs::exists(folder.File("no")));
}

} // namespace
