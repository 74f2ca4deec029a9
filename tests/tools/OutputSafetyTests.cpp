// What the commands do to files that are already there: an output that is one
// of the inputs, a render that fails half way, outputs that are not regular
// files, a save with samples missing and the file type the output names.
#include "../engine/ExsWriter.h"
#include "ToolHarness.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace fs = std::filesystem;
using harness::Valdor;

namespace
{

// Every entry of a folder tree: a file by its size and a hash of its bytes
// (FNV-1a), a link by where it points.
std::map<std::string, std::string> Snapshot(const fs::path& folder)
{
    std::map<std::string, std::string> entries;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
    {
        const std::string name = entry.path().lexically_relative(folder).string();
        if (entry.is_symlink())
            entries[name] = "link to " + fs::read_symlink(entry.path()).string();
        else if (entry.is_regular_file())
        {
            uint64_t hash = 14695981039346656037ull;
            const std::vector<uint8_t> bytes = harness::ReadBytes(entry.path().string());
            for (uint8_t byte : bytes)
                hash = (hash ^ byte) * 1099511628211ull;
            entries[name] = std::to_string(bytes.size()) + " bytes, hash " + std::to_string(hash);
        }
        else
            entries[name] = "folder";
    }
    return entries;
}

// A short song on channel 1 (note 60 for a quarter note at 120 bpm).
std::vector<uint8_t> Song()
{
    return harness::Smf(
        0, 96, {harness::Track({{0, {0x90, 60, 100}}, {96, {0x80, 60, 0}}, {0, {0xFF, 0x2F, 0x00}}})});
}

struct OutputSafety : ::testing::Test
{
    support::TempFolder folder;
    std::string instrument = harness::WriteFixtureInstrument(folder);
    std::string song = folder.File("song.mid");

    void SetUp() override { harness::WriteBytes(song, Song()); }

    std::vector<std::string> RenderArguments(const std::string& out) const
    {
        return {"render", instrument, song, out, "--tail", "0.5"};
    }
    // A render of the fixture that must succeed, as bytes.
    std::vector<uint8_t> Reference()
    {
        const std::string path = folder.File("reference.wav");
        const harness::RunResult result = Valdor(RenderArguments(path));
        EXPECT_EQ(result.exitCode, 0) << result.err;
        std::vector<uint8_t> bytes = harness::ReadBytes(path);
        fs::remove(path);
        return bytes;
    }
};

TEST_F(OutputSafety, AnOutputThatIsAnInputIsRefusedBeforeAnythingIsWritten)
{
    fs::create_directories(folder.Path() / "sub");
    fs::create_symlink(song, folder.File("link.mid"));
    const std::string exs = folder.File("Keys.exs");
    support::WriteWav16(folder.File("C3.wav"), support::Ramp(100));
    fixtures::ExsWriter writer(fixtures::Newer, false);
    writer.groups = {fixtures::GroupDescription{}};
    writer.zones = {{.root = 60, .end = 99, .group = 0, .sample = 0}};
    writer.samples.push_back({.name = "C3.wav", .folder = folder.Path().string()});
    writer.Write(exs);

    const struct
    {
        std::vector<std::string> arguments;
        std::string output, input; // as the one line names them
    } cases[] = {
        {RenderArguments(instrument), instrument, instrument},
        {RenderArguments(folder.File("tone.wav")), folder.File("tone.wav"), folder.File("tone.wav")},
        {RenderArguments(folder.File("sub/../song.mid")), folder.File("sub/../song.mid"), song},
        {RenderArguments(folder.File("link.mid")), folder.File("link.mid"), song},
        {{"save", instrument, folder.File("loop.wav")}, folder.File("loop.wav"), folder.File("loop.wav")},
        {{"import-exs", exs, exs}, exs, exs},
        {{"import-exs", exs, folder.File("C3.wav")}, folder.File("C3.wav"), folder.File("C3.wav")},
    };
    const auto before = Snapshot(folder.Path());
    for (const auto& c : cases)
    {
        const harness::RunResult result = Valdor(c.arguments);
        EXPECT_EQ(result.exitCode, 2) << c.output << "\n" << result.err;
        ASSERT_EQ(result.ErrLines().size(), 1u) << result.err;
        const std::string line = result.ErrLines()[0];
        EXPECT_EQ(line.rfind("valdor: cannot write '" + c.output + "'", 0), 0u) << line;
        EXPECT_NE(line.find("'" + c.input + "'", 20), std::string::npos) << line;
        EXPECT_EQ(Snapshot(folder.Path()), before) << c.output;
    }

    // Saving an instrument onto itself stays allowed: the same file comes out.
    const harness::RunResult same = Valdor({"save", instrument, instrument});
    EXPECT_EQ(same.exitCode, 0) << same.err;
    EXPECT_EQ(Snapshot(folder.Path()), before);
}

// Runs valdor through the shell with a file size limit of blocks of 512 bytes,
// so that writing more fails (with the signal that would end it ignored).
harness::RunResult ValdorWithFileLimit(int blocks, const std::vector<std::string>& arguments)
{
    std::vector<std::string> words{
        "-c", "ulimit -f " + std::to_string(blocks) + "; trap '' XFSZ; exec \"$0\" \"$@\"", VALDOR_BINARY};
    words.insert(words.end(), arguments.begin(), arguments.end());
    return harness::Run("/bin/sh", words);
}

TEST_F(OutputSafety, AFailedRenderLeavesTheOutputPathAsItWas)
{
    const std::string old = folder.File("old.wav");
    harness::WriteBytes(old, {'k', 'e', 'e', 'p'});
    fs::create_symlink("/dev/full", folder.File("full.wav"));
    const auto before = Snapshot(folder.Path());

    const struct
    {
        std::string output;
        int fileLimitBlocks; // 0: none
    } cases[] = {
        {old, 20},                    // a regular file: the disk fills during the render
        {folder.File("new.wav"), 20}, // no file yet: none afterwards
        {folder.File("full.wav"), 0}, // a link to a device that is always full
    };
    for (const auto& c : cases)
    {
        const harness::RunResult result =
            c.fileLimitBlocks ? ValdorWithFileLimit(c.fileLimitBlocks, RenderArguments(c.output))
                              : Valdor(RenderArguments(c.output));
        EXPECT_EQ(result.exitCode, 1) << c.output << "\n" << result.err;
        ASSERT_EQ(result.ErrLines().size(), 1u) << result.err;
        EXPECT_EQ(result.ErrLines()[0].rfind("valdor: cannot write '" + c.output + "': ", 0), 0u)
            << result.err;
        EXPECT_EQ(Snapshot(folder.Path()), before) << c.output;
    }
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
}

TEST_F(OutputSafety, RenderOutputsThatAreNoPlainFiles)
{
    const std::vector<uint8_t> reference = Reference();
    ASSERT_GT(reference.size(), 100u);

    // Through a link the file it points to is replaced; the link stays.
    const std::string real = folder.File("real.wav"), link = folder.File("link.wav");
    harness::WriteBytes(real, {'o', 'l', 'd'});
    fs::create_symlink(real, link);
    const harness::RunResult linked = Valdor(RenderArguments(link));
    EXPECT_EQ(linked.exitCode, 0) << linked.err;
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(harness::ReadBytes(real), reference);

    // "-" into a file (seekable) carries the sizes; into a pipe the "unknown" ones.
    const harness::RunResult toFile = Valdor(RenderArguments("-"));
    EXPECT_EQ(toFile.exitCode, 0) << toFile.err;
    EXPECT_EQ(toFile.err, "");
    EXPECT_EQ(std::vector<uint8_t>(toFile.out.begin(), toFile.out.end()), reference);

    std::vector<std::string> piped{"-c", "\"$0\" \"$@\" | cat", VALDOR_BINARY};
    for (const std::string& word : RenderArguments("-"))
        piped.push_back(word);
    const harness::RunResult toPipe = harness::Run("/bin/sh", piped);
    EXPECT_EQ(toPipe.err, "");
    std::vector<uint8_t> expected = reference;
    // RIFF size at 4; the float header is 12 + 26 (fmt) + 12 (fact) bytes, then "data" and its size.
    const size_t dataSize = 12 + 26 + 12 + 4;
    ASSERT_EQ(std::string(reference.begin() + dataSize - 4, reference.begin() + dataSize), "data");
    for (size_t at : {size_t{4}, dataSize})
        for (size_t i = 0; i < 4; ++i)
            expected[at + i] = 0xFF;
    EXPECT_EQ(std::vector<uint8_t>(toPipe.out.begin(), toPipe.out.end()), expected);
}

TEST_F(OutputSafety, SaveWritesNothingWhileSamplesAreMissing)
{
    fs::remove(folder.File("loop.wav"));
    const std::string out = folder.File("out.qd2");
    const std::string missingLine = "valdor: missing sample: " + folder.File("loop.wav");
    const auto refusal = [](const std::string& path)
    {
        return "valdor: nothing was written to '" + path +
               "': 1 sample is missing; --samples DIR relinks them, --drop-missing saves without them";
    };
    const auto before = Snapshot(folder.Path());
    const struct
    {
        std::vector<std::string> arguments;
        int exitCode;
        std::vector<std::string> lines;
    } refused[] = {
        {{"save", instrument, out}, 1, {missingLine, refusal(out)}},
        {{"save", instrument, instrument}, 1, {missingLine, refusal(instrument)}},
        {{"save", instrument, folder.File("out.zul")}, 1, {missingLine, refusal(folder.File("out.zul"))}},
        {{"info", instrument}, 0, {missingLine}},
    };
    for (const auto& c : refused)
    {
        const harness::RunResult result = Valdor(c.arguments);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.arguments[2 % c.arguments.size()];
        EXPECT_EQ(result.ErrLines(), c.lines);
        EXPECT_EQ(Snapshot(folder.Path()), before);
    }

    const harness::RunResult dropped = Valdor({"save", instrument, out, "--drop-missing"});
    EXPECT_EQ(dropped.exitCode, 0);
    EXPECT_EQ(dropped.ErrLines(), std::vector<std::string>{missingLine});
    const json::Value info = harness::Info(out);
    ASSERT_EQ(info["groups"].items.size(), 2u);
    EXPECT_EQ(info["groups"][0]["samples"].items.size(), 1u) << "tone.wav stays, loop.wav is gone";
    EXPECT_EQ(info["groups"][1]["samples"].items.size(), 1u);
}

TEST_F(OutputSafety, SaveFollowsTheFileTypeTheOutputNames)
{
    const struct
    {
        std::string out;
        bool exportedOption;
        int exitCode;
        bool exported;
    } cases[] = {
        {"a.zul", false, 0, true}, {"b.ZuL", false, 0, true},   {"c.zul", true, 0, true},
        {"d.qd2", true, 2, false}, {"e.QD2", true, 2, false},   {"f.qd2", false, 0, false},
        {"g.inst", true, 0, true}, {"h.inst", false, 0, false},
    };
    for (const auto& c : cases)
    {
        const std::string out = folder.File(c.out);
        std::vector<std::string> arguments{"save", instrument, out};
        if (c.exportedOption) arguments.push_back("--exported");
        const harness::RunResult result = Valdor(arguments);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.out << "\n" << result.err;
        if (c.exitCode != 0)
        {
            EXPECT_EQ(result.err.rfind("valdor: --exported writes a self-contained .zul file", 0), 0u)
                << result.err;
            EXPECT_FALSE(fs::exists(out)) << c.out;
            continue;
        }
        EXPECT_EQ(harness::Info(out)["exported"].boolean, c.exported) << c.out;
    }
}

} // namespace
