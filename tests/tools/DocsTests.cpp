// The bash completion and the manual page that the build makes beside `valdor`.
#include "ToolHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

namespace fs = std::filesystem;

namespace
{

const fs::path BuiltFolder = fs::path(VALDOR_BINARY).parent_path();

// Splits on newlines with getline, so a trailing newline adds no empty last line, while a blank
// line in the middle comes back as an empty string.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

// What the completion offers for the words typed so far (the last one at the
// cursor), in folder, sorted.
std::vector<std::string> Complete(const std::string& folder, const std::vector<std::string>& words)
{
    // bash runs the -c script with the completion file as $0 and folder as $1, and the typed words
    // fill COMP_WORDS from $2 on. COMP_CWORD is the last index, so the cursor sits on the last
    // word: {"valdor", "re"} gives COMP_WORDS=(valdor re) and COMP_CWORD=1.
    std::vector<std::string> arguments{
        "--norc", "-c",
        "source \"$0\" && cd \"$1\" && COMP_WORDS=(\"${@:2}\") && COMP_CWORD=$((${#COMP_WORDS[@]} - 1)) && "
        "_valdor && printf '%s\\n' \"${COMPREPLY[@]}\"",
        (BuiltFolder / "valdor.bash").string(), folder};
    arguments.insert(arguments.end(), words.begin(), words.end());
    const harness::RunResult result = harness::Run("/bin/bash", arguments);
    // Any message from sourcing the script or running _valdor fails the case.
    EXPECT_EQ(result.err, "");
    std::vector<std::string> offered = Lines(result.out);
    // When COMPREPLY is empty, printf still prints its format once, which gives one empty line.
    // Dropping empty lines lets "nothing offered" compare equal to {}.
    offered.erase(std::remove(offered.begin(), offered.end(), ""), offered.end());
    // Byte order puts capitals first, which is why the expected lists have "B.ZUL" before "a.qd2".
    std::sort(offered.begin(), offered.end());
    return offered;
}

TEST(Docs, BashCompletesCommandsOptionsAndFilesByExtension)
{
    support::TempFolder folder;
    // The subfolder is offered wherever a file is expected, so it shows up in every file case
    // below.
    fs::create_directories(folder.Path() / "sub");
    // One-byte files stand in for their types, since only the extensions matter. B.ZUL is offered
    // with a.qd2 as an instrument, so extensions are matched regardless of case.
    for (const char* name : {"a.qd2", "B.ZUL", "c.mid", "d.exs", "e.wav", "f.txt"})
        harness::WriteBytes(folder.File(name), {0});

    using Words = std::vector<std::string>;
    const struct
    {
        Words typed;
        Words offered;
    } cases[] = {
        {{"valdor", ""},
         {"--help", "--version", "export", "help", "import", "import-exs", "info", "new", "render", "save"}},
        {{"valdor", "re"}, {"render"}},
        {{"valdor", "help", "s"}, {"save"}},
        {{"valdor", "render", "--"},
         {"--block", "--channels", "--help", "--pcm16", "--rate", "--samples", "--tail"}},
        {{"valdor", "save", "a.qd2", "out.zul", "--d"}, {"--drop-missing"}},
        {{"valdor", "render", ""}, {"B.ZUL", "a.qd2", "sub"}},
        {{"valdor", "render", "a.qd2", ""}, {"c.mid", "sub"}},
        {{"valdor", "render", "a.qd2", "--rate", "48000", "c.mid", ""}, {"e.wav", "sub"}},
        {{"valdor", "render", "a.qd2", "--tail", ""}, {}},
        {{"valdor", "info", "a.qd2", "--samples", ""}, {"sub"}},
        {{"valdor", "import-exs", ""}, {"d.exs", "sub"}},
        {{"valdor", "import-exs", "d.exs", ""}, {"a.qd2", "sub"}},
        {{"valdor", "new", "x.qd2", ""}, {}},
    };
    for (const auto& c : cases)
    {
        std::string typed;
        for (const std::string& word : c.typed)
            typed += word + " ";
        // The typed words are joined with spaces so that a failure shows which command line was
        // completed.
        EXPECT_EQ(Complete(folder.Path().string(), c.typed), c.offered) << typed;
    }
}

TEST(Docs, ManualPageFormatsCleanlyAndCoversEveryCommand)
{
    const std::string page = (BuiltFolder / "valdor.1").string();
    ASSERT_TRUE(fs::exists(page));
    // -ww turns on every groff warning and -z drops the output, so any formatting problem shows up
    // only as stderr text or a nonzero exit.
    const harness::RunResult warnings = harness::Run("/usr/bin/groff", {"-man", "-ww", "-z", page});
    EXPECT_EQ(warnings.exitCode, 0);
    EXPECT_EQ(warnings.err, "");

    // Wide lines without hyphenation or emphasis, so that phrases stay whole.
    const harness::RunResult text =
        harness::Run("/usr/bin/groff", {"-man", "-Tascii", "-P-cbou", "-rLL=200n", "-rHY=0", page});
    ASSERT_EQ(text.exitCode, 0) << text.err;
    // Each synopsis must appear whole, along with the ranges and defaults of --rate and --tail and
    // the exit status section.
    for (const char* part :
         {"valdor new OUT.qd2", "valdor info INSTRUMENT [--samples DIR]",
          "valdor save INSTRUMENT OUT [--exported] [--drop-missing] [--samples DIR]",
          "valdor render INSTRUMENT MIDIFILE OUT.wav [--rate HZ]", "valdor import-exs EXSFILE",
          "valdor --version", "from 1000 to 768000 (default 44100)", "from 0 to 3600 (default 2)",
          "EXIT STATUS", "a usage error"})
        EXPECT_NE(text.out.find(part), std::string::npos) << part << "\n" << text.out;
}

} // namespace
