// The engine's search for a sample file by name below a folder.
#include "support/TempFolder.h"

#include <ZUL/ZULUtil.h>
#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;

namespace
{

// A tree of empty files and folders under a temporary folder.
class SampleTree : public ::testing::Test
{
protected:
    void Add(const std::string& relative)
    {
        const fs::path file = folder.Path() / relative;
        fs::create_directories(file.parent_path());
        std::ofstream(file).put('x');
    }
    std::string Path(const std::string& relative) const { return folder.File(relative); }
    std::string Find(const std::string& name) const
    {
        return ZULUtil::FindSampleFile(folder.Path().string(), name);
    }

    support::TempFolder folder;
};

} // namespace

TEST_F(SampleTree, PrefersExactNamesThenShallowThenPathOrder)
{
    for (const char* file : {"b/deep/kick.wav", "b/kick.wav", "a/KICK.WAV", "snare.WAV", "z/y/x/snare.wav",
                             "c/Hat.wav", "a/hat.wav", "pad.wav"})
        Add(file);

    const struct
    {
        const char* name;
        const char* expected; // relative to the tree, "" for none
    } cases[] = {
        {"kick.wav", "b/kick.wav"},       // exact and shallowest, although a case variant is shallower still
        {"snare.wav", "z/y/x/snare.wav"}, // exact deep beats case-insensitive at the top
        {"SNARE.wav", "snare.WAV"},       // no exact: the shallowest case variant
        {"HAT.WAV", "a/hat.wav"},         // two case variants at one depth: path order
        {"pad.wav", "pad.wav"},
        {"absent.wav", ""},
        {"", ""},
        {"b", ""},             // folders are not files
        {"deep/kick.wav", ""}, // a name, not a path
        {"..", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Find(c.name), *c.expected ? Path(c.expected) : "") << c.name;
}

TEST_F(SampleTree, MatchesNamesLiterallyNeverAsPatterns)
{
    for (const char* file : {"a/piano-1.wav", "b/piano-*.wav", "c/piano-?.wav", "d/[ab].wav", "d/a.wav"})
        Add(file);

    EXPECT_EQ(Find("piano-*.wav"), Path("b/piano-*.wav"));
    EXPECT_EQ(Find("piano-?.wav"), Path("c/piano-?.wav"));
    EXPECT_EQ(Find("*"), "");
    EXPECT_EQ(Find("*.wav"), "");
    EXPECT_EQ(Find("[ab].wav"), Path("d/[ab].wav"));
    EXPECT_EQ(Find("piano-1.WAV"), Path("a/piano-1.wav"));
}

TEST_F(SampleTree, CopesWithMissingFoldersLinksAndLoops)
{
    Add("kit/real.wav");
    fs::create_symlink(folder.Path(), folder.Path() / "kit" / "loop"); // a folder link back to the top
    fs::create_symlink(folder.Path() / "kit" / "real.wav", folder.Path() / "alias.wav"); // a link to a file
    fs::create_symlink(folder.Path() / "nowhere.wav", folder.Path() / "dangling.wav");

    EXPECT_EQ(Find("alias.wav"), Path("alias.wav"));
    EXPECT_EQ(Find("real.wav"), Path("kit/real.wav")); // not through kit/loop/kit/...
    EXPECT_EQ(Find("dangling.wav"), "");
    EXPECT_EQ(Find("absent.wav"), "");

    EXPECT_EQ(ZULUtil::FindSampleFile(Path("no such folder"), "real.wav"), "");
    EXPECT_EQ(ZULUtil::FindSampleFile(Path("kit/real.wav"), "real.wav"), ""); // a file is not a folder
    EXPECT_EQ(ZULUtil::FindSampleFile("", "real.wav"), "");
}
