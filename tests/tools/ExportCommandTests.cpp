// `valdor export` without the player: the instrument file alone, the report of
// a missing player, and the options it refuses. Exports of the real players
// are tested with the player (tests/player).
#include "ToolHarness.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
using harness::Valdor;

// Exports to a nested folder that does not exist yet. The file name comes from --name, with the
// "/" turned into "_", and it takes the .zul extension.
TEST(ExportCommand, InstrumentFileAloneIsNamedAfterTheName)
{
    support::TempFolder temp;
    const std::string project = harness::WriteFixtureInstrument(temp);
    const fs::path out = temp.Path() / "new" / "folder";
    const auto result = Valdor(
        {"export", project, out.string(), "--format", "zul", "--name", "AC/DC Keys", "--vendor", "Me"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const fs::path written = out / "AC_DC Keys.zul";
    // Standard output is exactly the path of the written file, followed by a newline.
    EXPECT_EQ(result.out, written.string() + "\n");
    // The exported file stands on its own: it loads without the project's samples.
    for (const auto& entry : fs::directory_iterator(temp.Path()))
        if (entry.path().extension() == ".wav") fs::remove(entry.path());
    // Info reads the exported file after the .wav files are deleted, and the two groups still have
    // to be there.
    EXPECT_EQ(harness::Info(written.string())["groups"].items.size(), 2u);
}

TEST(ExportCommand, MissingPlayerIsReportedAndNothingIsWritten)
{
    // A copy of the program in a folder without the shipped players.
    support::TempFolder temp;
    const std::string project = harness::WriteFixtureInstrument(temp);
    // The copy is placed under bin/ in the temporary folder, away from the build output.
    const fs::path program = temp.Path() / "bin" / "valdor";
    fs::create_directories(program.parent_path());
    fs::copy_file(VALDOR_BINARY, program);
    const fs::path out = temp.Path() / "out";
    for (const char* format : {"vst3", "lv2", "vst2"})
    {
        const auto result =
            harness::Run(program.string(), {"export", project, out.string(), "--format", format, "--name",
                                            "Demo Keys", "--vendor", "Valdor Test"});
        EXPECT_EQ(result.exitCode, 1) << format;
        EXPECT_NE(result.err.find("Cannot find Valdor Sampler Player"), std::string::npos) << result.err;
        // fs::is_empty throws on a missing path, so this also requires that out exists after the
        // failed export while holding nothing.
        EXPECT_TRUE(fs::is_empty(out)) << format;
    }
}

TEST(ExportCommand, RefusedOptions)
{
    support::TempFolder temp;
    const std::string project = harness::WriteFixtureInstrument(temp);
    const std::string out = temp.File("out");
    // Exit code 2 marks usage errors, which are missing or malformed options. Exit code 1 marks a
    // rejected --id value. Each message is matched as a substring of stderr.
    const struct
    {
        std::vector<std::string> options;
        int exitCode;
        std::string message;
    } cases[] = {
        {{"--name", "N", "--vendor", "V"}, 2, "'export' needs --format"},
        {{"--format", "vst3", "--vendor", "V"}, 2, "'export' needs --name"},
        {{"--format", "vst3", "--name", "N"}, 2, "'export' needs --vendor"},
        {{"--format", "au", "--name", "N", "--vendor", "V"},
         2,
         "--format needs vst3, lv2, vst2 or zul, not 'au'"},
        {{"--format", "lv2", "--name", " ", "--vendor", "V"}, 2, "--name needs a text that is not empty"},
        {{"--format", "vst2", "--name", "N", "--vendor", "V", "--id", "ABC"}, 1, "--id: the unique ID 'ABC'"},
        {{"--format", "vst2", "--name", "N", "--vendor", "V", "--id", "AB\xC3\xA9"},
         1,
         "--id: the unique ID"},
    };
    for (const auto& c : cases)
    {
        std::vector<std::string> arguments = {"export", project, out};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const auto result = Valdor(arguments);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.message;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        // out may be missing or empty, but after any refused option it must hold nothing.
        EXPECT_FALSE(fs::exists(out) && !fs::is_empty(out)) << c.message;
    }
}
