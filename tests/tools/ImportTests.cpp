// `valdor import`: the format found by content, an SF2's presets listed and
// chosen, its samples written where asked, warnings and missing samples on
// stderr, and the exit statuses of refused inputs.
#include "../engine/Sf2Writer.h"
#include "ToolHarness.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using harness::Valdor;

namespace
{

struct Import : ::testing::Test
{
    support::TempFolder folder;
    std::string font = folder.File("font.sf2");

    void SetUp() override
    {
        // One sample, "Tone", shared by both instruments' zones through generator 53 (sampleID).
        fixtures::Sf2Writer writer;
        writer.samples = {{.name = "Tone", .frames = support::TestTone(400), .pitch = 57}};
        // The first preset's zone carries a modulator, which the model cannot hold.
        writer.instruments = {{"Organ", {{{{53, 0}}, 1}}},
                              {"Bass", {{{{43, fixtures::Sf2Range(0, 40)}, {53, 0}}}}}};
        // Fields are name, program, bank and zones; generator 41 selects instrument 0 or 1, and
        // the list shows these as "0:16" and "8:33".
        writer.presets = {{"Organ Preset", 16, 0, {{{{41, 0}}}}}, {"Bass Preset", 33, 8, {{{{41, 1}}}}}};
        writer.Write(font);
    }
};

TEST_F(Import, ListsAndImportsSoundFontPresets)
{
    // Lists "BANK:PROGRAM name" lines in file order without importing anything.
    const harness::RunResult list = Valdor({"import", "--list-presets", font});
    EXPECT_EQ(list.exitCode, 0) << list.err;
    EXPECT_EQ(list.out, "0:16 Organ Preset\n8:33 Bass Preset\n");

    // The first preset by default, its samples in "NAME Samples" beside the project.
    const harness::RunResult first = Valdor({"import", font, folder.File("organ.qd2")});
    EXPECT_EQ(first.exitCode, 0) << first.err;
    // The modulator on the Organ zone gives one warning, yet the import still exits 0.
    EXPECT_EQ(first.ErrLines(), std::vector<std::string>{"valdor: 1 zone uses modulators, not imported"});
    // Without --sample-folder, samples go into the project's stem plus " Samples", beside the
    // project.
    EXPECT_TRUE(fs::is_regular_file(folder.File("organ Samples/Tone.wav")));
    // The group takes the instrument's name, not the preset's; groups[0] is the default group.
    EXPECT_EQ(harness::Info(folder.File("organ.qd2"))["groups"][1]["name"].text, "Organ");

    // --preset picks Bass by BANK:PROGRAM and --sample-folder sends its samples to wav/.
    const harness::RunResult chosen = Valdor(
        {"import", font, folder.File("bass.qd2"), "--preset", "8:33", "--sample-folder", folder.File("wav")});
    EXPECT_EQ(chosen.exitCode, 0) << chosen.err;
    EXPECT_EQ(chosen.err, "");
    const json::Value info = harness::Info(folder.File("bass.qd2"));
    EXPECT_EQ(info["groups"][1]["name"].text, "Bass");
    EXPECT_EQ(info["groups"][1]["samples"][0]["path"].text, folder.File("wav/Tone.wav"));
    // keyHigh 40 comes from the Bass zone's key range generator 43, set to 0..40.
    EXPECT_EQ(info["groups"][1]["samples"][0]["record"]["keyHigh"].Number(), 40);
}

TEST_F(Import, FindsTheFormatByContentAndReportsWhatIsMissing)
{
    support::WriteWav16(folder.File("here.wav"), support::Ramp(100));
    // SFZ regions in a .txt file: the format is recognised by content, not by extension.
    std::ofstream(folder.File("kit.txt")) << "<region> sample=here.wav key=60 ampeg_hold=1\n"
                                             "<region> sample=gone.wav key=61\n";
    const harness::RunResult result = Valdor({"import", folder.File("kit.txt"), folder.File("kit.qd2")});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    const std::vector<std::string> expected = {"valdor: 1 region uses `ampeg_hold`, not imported",
                                               "valdor: missing sample: " + folder.File("gone.wav")};
    // The ampeg_hold warning comes before the missing-sample report.
    EXPECT_EQ(result.ErrLines(), expected);
    // Only the here.wav region is kept; the one for gone.wav is dropped.
    EXPECT_EQ(harness::Info(folder.File("kit.qd2"))["groups"][1]["samples"].items.size(), 1u);
}

TEST_F(Import, RefusesWithAStatusAndWritesNothing)
{
    std::ofstream(folder.File("notes.txt")) << "no instrument\n";
    std::ofstream(folder.File("kit.sfz")) << "<region> sample=a.wav\n";
    const struct
    {
        std::vector<std::string> arguments;
        int status;
        const char* message;
    } cases[] = {
        {{"import", font, font}, 2, "cannot write"},
        {{"import", folder.File("notes.txt"), folder.File("a.qd2")}, 1, "neither an SFZ, SF2, DecentSampler"},
        {{"import", folder.File("kit.sfz"), folder.File("a.qd2"), "--preset", "0:1"}, 1, "is an SFZ file"},
        {{"import", font, folder.File("a.qd2"), "--preset", "0:7"}, 1, "no preset in bank 0 at program 7"},
        {{"import", font, folder.File("a.qd2"), "--preset", "7"}, 2, "--preset needs BANK:PROGRAM"},
        {{"import", "--list-presets", folder.File("kit.sfz")}, 1, "not an SF2 SoundFont"},
    };
    // Usage errors, such as a bad --preset or an output that is also the input, exit 2; unreadable
    // or unsuitable inputs exit 1.
    for (const auto& c : cases)
    {
        // For the --list-presets case, arguments 1 and 2 are the flag and the file.
        SCOPED_TRACE(c.arguments[1] + " " + c.arguments[2]);
        const harness::RunResult result = Valdor(c.arguments);
        EXPECT_EQ(result.exitCode, c.status);
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        EXPECT_FALSE(fs::exists(folder.File("a.qd2")));
        // "font Samples" is where the samples would go when font.sf2 itself is named as the
        // output.
        EXPECT_FALSE(fs::exists(folder.File("font Samples")));
    }
}

} // namespace
