// Stored sample paths and strings in instrument files.
#include "support/TempFolder.h"

#include <ZUL/ZULUtil.h>

#include <gtest/gtest.h>

namespace
{
// base is the instrument file. stored is relative to that file's folder and always uses
// backslashes, even for slash-separated paths.
struct PathCase
{
    const char* base;
    const char* absolute;
    const char* stored;
};

// Both forms round-trip: absolute -> stored -> absolute.
const PathCase RoundTrips[] = {
    {R"(C:\Instruments\Piano\Grand.qd2)", R"(C:\Instruments\Piano\Samples\C4.wav)", R"(Samples\C4.wav)"},
    {R"(C:\Instruments\Piano\Grand.qd2)", R"(C:\Instruments\Strings\Violin\A3.wav)",
     R"(..\Strings\Violin\A3.wav)"},
    {R"(C:\Instruments\Piano\Grand.qd2)", R"(C:\Samples\Piano\C4.wav)", R"(..\..\Samples\Piano\C4.wav)"},
    {R"(C:\Instruments\Piano\Grand.qd2)", R"(C:\Instruments\Piano\C4.wav)", R"(C4.wav)"},
    {R"(C:\Inst\x.qd2)", R"(C:\Instruments\a.wav)", R"(..\Instruments\a.wav)"},
    {"/home/ann/Instruments/Piano/Grand.qd2", "/home/ann/Instruments/Piano/Samples/C4.wav",
     R"(Samples\C4.wav)"},
    {"/home/ann/Instruments/Piano/Grand.qd2", "/home/ann/Instruments/Strings/Violin/A3.wav",
     R"(..\Strings\Violin\A3.wav)"},
    {"/home/ann/Instruments/Piano/Grand.qd2", "/srv/Samples/C4.wav", R"(..\..\..\..\srv\Samples\C4.wav)"},
    {"/home/ann/Inst/x.qd2", "/home/ann/Instruments/a.wav", R"(..\Instruments\a.wav)"},
};
} // namespace

// Checks each case in both directions. For C:\Samples\Piano\C4.wav from C:\Instruments\Piano, the
// common root is C:\, so the path climbs twice to give ..\..\Samples\Piano\C4.wav. Inst and
// Instruments differ, so matching is by whole component, not by text prefix.
TEST(Paths, AbsoluteAndStoredFormsRoundTrip)
{
    for (const PathCase& c : RoundTrips)
    {
        EXPECT_EQ(ZULUtil::Absolute2Relative(c.absolute, c.base), c.stored) << c.absolute;
        EXPECT_EQ(ZULUtil::Relative2Absolute(c.stored, c.base), c.absolute) << c.stored;
    }
}

TEST(Paths, DifferentRootsAndAbsoluteStoredPathsAreKept)
{
    const std::string base = R"(C:\Instruments\Piano\Grand.qd2)";
    // A different drive cannot be made relative and is kept as given. Lowercase c: is likewise
    // treated as a root different from C:.
    EXPECT_EQ(ZULUtil::Absolute2Relative(R"(D:\Audio\C4.wav)", base), R"(D:\Audio\C4.wav)");
    EXPECT_EQ(ZULUtil::Absolute2Relative(R"(c:\Audio\C4.wav)", base), R"(c:\Audio\C4.wav)");
    EXPECT_EQ(ZULUtil::Relative2Absolute(R"(D:\Audio\C4.wav)", base), R"(D:\Audio\C4.wav)");
    // Stored paths that are already rooted (a drive, a leading backslash or a leading slash) come
    // back unchanged whatever the style of the base.
    EXPECT_EQ(ZULUtil::Relative2Absolute(R"(\Audio\C4.wav)", base), R"(\Audio\C4.wav)");
    EXPECT_EQ(ZULUtil::Relative2Absolute("/srv/C4.wav", "/home/ann/x.qd2"), "/srv/C4.wav");
    EXPECT_EQ(ZULUtil::Relative2Absolute(R"(D:\Audio\C4.wav)", "/home/ann/x.qd2"), R"(D:\Audio\C4.wav)");
    EXPECT_EQ(ZULUtil::Relative2Absolute("", base), "");
    // A base with no root, like .\rel.qd2, leaves the stored path as it is.
    EXPECT_EQ(ZULUtil::Relative2Absolute(R"(a\b.wav)", R"(.\rel.qd2)"), R"(a\b.wav)");
}

TEST(Paths, ForwardSlashesAndClimbingAboveTheRoot)
{
    // Forward slashes in stored paths are accepted, and the result uses the separator style of the
    // base.
    EXPECT_EQ(ZULUtil::Relative2Absolute("../Strings/A3.wav", R"(C:\Instruments\Piano\Grand.qd2)"),
              R"(C:\Instruments\Strings\A3.wav)");
    EXPECT_EQ(ZULUtil::Relative2Absolute("Samples/C4.wav", "/home/ann/Piano/Grand.qd2"),
              "/home/ann/Piano/Samples/C4.wav");
    // Climbing stops at the root: C:\A has one folder, so five .. steps still end at C:\x.wav.
    EXPECT_EQ(ZULUtil::Relative2Absolute(R"(..\..\..\..\..\x.wav)", R"(C:\A\B.qd2)"), R"(C:\x.wav)");
    EXPECT_EQ(ZULUtil::Relative2Absolute(R"(..\..\..\x.wav)", "/a/b.qd2"), "/x.wav");
}

// Takes the text after the last separator of either kind, or the whole string when there is none.
TEST(Paths, FileNameTakesTextAfterEitherSeparator)
{
    EXPECT_EQ(ZULUtil::FileNameOf(R"(C:\Samples\Piano\C4.wav)"), "C4.wav");
    EXPECT_EQ(ZULUtil::FileNameOf("/srv/Samples/C4.wav"), "C4.wav");
    EXPECT_EQ(ZULUtil::FileNameOf(R"(mixed/dir\C4.wav)"), "C4.wav");
    EXPECT_EQ(ZULUtil::FileNameOf("C4.wav"), "C4.wav");
}

TEST(Strings, ReadStringStopsAtTerminatorLimitOrEnd)
{
    support::TempFolder folder;
    const std::string path = folder.File("strings.bin");
    FILE* out = fopen(path.c_str(), "wb");
    // sizeof - 1 drops the literal's implicit terminator, so tail ends at end of file.
    const char data[] = "Piano\0ABCDEFGHIJ\0tail"; // the end has no terminator
    fwrite(data, 1, sizeof data - 1, out);
    fclose(out);

    FILE* in = ZULUtil::OpenFile(path, false);
    ASSERT_NE(in, nullptr);
    bool ok = false;
    EXPECT_EQ(ZULUtil::ReadStringFromFile(in, 1024, &ok), "Piano");
    EXPECT_TRUE(ok);
    EXPECT_EQ(ZULUtil::ReadStringFromFile(in, 4, &ok), "ABCD"); // limit reached, no terminator
    EXPECT_FALSE(ok);
    // 6 bytes for "Piano\0" plus 4 for "ABCD" make 10. The limit stops reading without consuming
    // the next byte, so the following read resumes at E.
    EXPECT_EQ(ftell(in), 10);
    EXPECT_EQ(ZULUtil::ReadStringFromFile(in, 1024, &ok), "EFGHIJ");
    EXPECT_EQ(ZULUtil::ReadStringFromFile(in, 1024, &ok), "tail");
    // Hitting end of file without a terminator reports false, as the limit case does.
    EXPECT_FALSE(ok);
    fclose(in);
}
