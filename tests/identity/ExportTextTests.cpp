// The text rules of the export: cuts at character boundaries, the unique ID,
// file names, extensions, escaping and the LV2 URI of a personalised copy.
#include "identity/ExportText.h"
#include "identity/Lv2Uri.h"

#include <gtest/gtest.h>

using namespace valdor::playerexport;

TEST(ExportText, CutsUtf8AtCharacterBoundaries)
{
    // "é" is C3 A9, "€" is E2 82 AC, "𝄞" is F0 9D 84 9E.
    const struct
    {
        std::string text;
        size_t limit;
        std::string expected;
    } cases[] = {
        {"Short", 16, "Short"},
        {"ABCDEFGHIJKLMNOPQ", 16, "ABCDEFGHIJKLMNOP"},
        {"ABCDEFGHIJKLMNO\xC3\xA9", 16, "ABCDEFGHIJKLMNO"},       // 2-byte character across the limit
        {"ABCDEFGHIJKLMN\xC3\xA9", 16, "ABCDEFGHIJKLMN\xC3\xA9"}, // ends exactly at the limit
        {"ABCDEFGHIJKLM\xE2\x82\xAC", 15, "ABCDEFGHIJKLM"},       // 3-byte character cut after 2
        {"ABCDEFGHIJKL\xF0\x9D\x84\x9E"
         "x",
         15, "ABCDEFGHIJKL"}, // 4-byte character cut after 3
    };
    for (const auto& c : cases)
        EXPECT_EQ(CutUtf8(c.text, c.limit), c.expected) << c.text;
}

TEST(ExportText, UniqueIdNeedsFourPrintableAsciiCharacters)
{
    for (const std::string good : {"DKEY", "A[_z", "ab 1", "~!09"})
        EXPECT_EQ(UniqueIdProblem(good), "") << good;
    for (const std::string& bad : {std::string(), std::string("ABC"), std::string("ABCDE"),
                                   std::string("AB\xC3\xA9"), std::string("AB\tC"), std::string("AB\0C", 4)})
        EXPECT_NE(UniqueIdProblem(bad), "") << bad;
}

TEST(ExportText, FileNamesFromInstrumentNamesStayInTheirFolder)
{
    EXPECT_EQ(FileNameFor("Demo Keys"), "Demo Keys");
    EXPECT_EQ(FileNameFor("AC/DC Keys"), "AC_DC Keys");
    EXPECT_EQ(FileNameFor("a\\b\nc"), "a_b_c");
    EXPECT_EQ(FileNameFor("../up"), "_up");
    EXPECT_EQ(FileNameFor(""), "Untitled");
    EXPECT_EQ(FileNameFor(".."), "Untitled");
}

TEST(ExportText, ExtensionsAreAppendedUnlessPresentInAnyCase)
{
    EXPECT_EQ(WithExtension("/x/Piano", ".dll"), "/x/Piano.dll");
    EXPECT_EQ(WithExtension("/x/Piano.DLL", ".dll"), "/x/Piano.DLL");
    EXPECT_EQ(WithExtension("/x/Piano.vst3", ".vst"), "/x/Piano.vst3.vst");
    EXPECT_EQ(WithExtension("so", ".so"), "so.so");
}

TEST(ExportText, TurtleAndXmlEscaping)
{
    EXPECT_EQ(TurtleString("Say \"Hi\" \\ now\n\t"), "Say \\\"Hi\\\" \\\\ now\\n\\t");
    EXPECT_EQ(XmlText("R&B <\"Keys\">'"), "R&amp;B &lt;&quot;Keys&quot;&gt;&apos;");
}

TEST(ExportText, Lv2UriFollowsIdAndNameButNotVendor)
{
    namespace id = valdor::identity;
    const std::string base = "https://x.example/p";
    const id::PluginIdentity stock{0x56645350, "Valdor Player", "Quenlabs"};
    EXPECT_EQ(id::Lv2PluginUri(base, stock, {0x56645350, "Valdor Player", "Other Vendor"}), base);
    // "DKEY" is 44 4B 45 59; the space and the quote are percent-encoded.
    EXPECT_EQ(id::Lv2PluginUri(base, stock, {0x444B4559, "Demo \"Keys\"", "Valdor Test"}),
              base + "/444b4559-Demo%20%22Keys%22");
    EXPECT_EQ(id::Lv2PluginUri(base, stock, {0x56645350, "Valdor Player 2", "Quenlabs"}),
              base + "/56645350-Valdor%20Player%202");
    EXPECT_EQ(id::Lv2UiUri(base), base + ":UI");
}
