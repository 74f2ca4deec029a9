// The player export on stand-in players made in code: a module is a few
// hundred bytes holding the marker and a stock identity block, a bundle a
// folder of such a module and the files beside it.
#include "identity/IdentityBlock.h"
#include "identity/IdentityMarker.h"
#include "identity/PlayerExport.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using namespace valdor::playerexport;
using Bytes = std::vector<uint8_t>;

namespace
{

// The marker bytes come from the shared identity-marker macro; the failure cases below reject a
// module holding none or two of them, so each module built here holds exactly one unless asked
// otherwise.
const uint8_t Marker[] = {VALDOR_IDENTITY_MARKER_BYTES};
// The stock block therefore starts at HeaderSize + sizeof Marker, the offset where the tests below
// check the written ID.
constexpr size_t HeaderSize = 256; // what precedes the first marker

// A module: a 256-byte header, then each marker followed by the stock block, then a tail.
Bytes FakeModule(int markers = 1)
{
    Bytes bytes(HeaderSize);
    // The header gets a varying pattern, byte i being (i * 7 + 1) mod 256 (byte 40 is 281 mod 256
    // = 25), so any write into it changes the bytes the export tests compare.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i * 7 + 1);
    // The stock block has the 38-byte layout the export writes: a four-character ID, a name padded
    // to 17 and a vendor padded to 17 (each 16 plus the trailing blank).
    const std::string stock = "VdSPValdor Player    Quenlabs         ";
    // With markers 0 the module has no marker at all; with 2 it holds two marker-and-block pairs,
    // the two marker failure cases of the export.
    for (int m = 0; m < markers; ++m)
    {
        bytes.insert(bytes.end(), Marker, Marker + sizeof Marker);
        bytes.insert(bytes.end(), stock.begin(), stock.end());
    }
    // The 64-byte tail keeps the block away from the end of the file, so a write past the block's
    // 38 bytes shows in the comparison.
    bytes.insert(bytes.end(), 64, 0xAB);
    return bytes;
}

void Write(const fs::path& path, const std::string& text)
{
    // Parent folders are created first so template files can be written deep inside bundle paths;
    // the temporary stream is flushed and closed at the end of the statement.
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

void WriteModule(const fs::path& path, const Bytes& bytes)
{
    Write(path, std::string(bytes.begin(), bytes.end()));
    // The mode is replaced with owner read, write and execute plus group read and execute; the
    // first export test checks that the copy keeps the owner's execute bit.
    fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
}

std::string Read(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The export must rewrite both plug-in URIs and both binary names in this manifest and leave the
// other lines, as the LV2 test spells out.
const std::string Lv2Manifest = "<https://q.example/p>\n\ta lv2:Plugin ;\n\tlv2:binary <TAV64.so> ;\n"
                                "\trdfs:seeAlso <dsp.ttl> .\n\n<https://q.example/p:UI>\n\ta ui:X11UI ;\n"
                                "\tlv2:binary <TAV64.so> ;\n\trdfs:seeAlso <ui.ttl> .\n";
// Only the plug-in URI, the UI URI, the name and the maintainer are rewritten; the prefix line
// keeps the stock URI in the expected output.
const std::string Lv2Dsp = "@prefix plug: <https://q.example/p:> .\n<https://q.example/p>\n"
                           "\tui:ui <https://q.example/p:UI> ;\n\tdoap:name \"Valdor Player\" ;\n"
                           "\tdoap:maintainer [ foaf:name \"Quenlabs\" ; ] ;\n\tpatch:writable plug:_ .\n";

// The shipped players as the editor's folder holds them.
void MakeTemplates(const fs::path& folder)
{
    // The same stock module goes to four places: the plain Linux module, the Windows module, and
    // the modules inside the VST3 and LV2 bundles.
    WriteModule(folder / "TAV64.so", FakeModule());
    WriteModule(folder / "TAV64.dll", FakeModule());
    WriteModule(folder / "TAV64.vst3/Contents/x86_64-linux/TAV64.so", FakeModule());
    Write(folder / "TAV64.vst3/Contents/Resources/moduleinfo.json", "{}");
    // This stock instrument reaches no copy: the listings expect the copy's instrument folder to
    // be empty.
    Write(folder / "TAV64.vst3/Contents/x86_64-linux/TAV64.instruments/Demo.zul", "stock instrument");
    WriteModule(folder / "TAV64.lv2/TAV64.so", FakeModule());
    Write(folder / "TAV64.lv2/manifest.ttl", Lv2Manifest);
    Write(folder / "TAV64.lv2/dsp.ttl", Lv2Dsp);
    // 600 bytes of 0xEE, so the Mac test can see exactly which offsets the export wrote.
    Write(folder / "TAV.component/Contents/Resources/TAV.rsrc", std::string(600, '\xEE'));
    Write(folder / "TAV.component/Contents/Info.plist",
          "<key>CFBundleIdentifier</key><string>com.quenlabs.TAV</string>\n"
          "<key>CFBundleExecutable</key><string>TAV</string>\n");
}

// Every path under folder, relative to it.
std::vector<std::string> Listing(const fs::path& folder)
{
    std::vector<std::string> paths;
    // Folders are listed as well as files, and the sort makes the comparison independent of
    // directory iteration order.
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        paths.push_back(fs::relative(entry.path(), folder).string());
    std::sort(paths.begin(), paths.end());
    return paths;
}

class PlayerExport : public testing::Test
{
protected:
    // Each test starts from freshly written templates and an empty output folder.
    void SetUp() override
    {
        MakeTemplates(templates);
        fs::create_directories(out);
    }
    // chosen is the path picked under out; the export derives bundle and module names from it, so
    // "Demo Keys" and "Demo Keys.vst3" give the same bundle.
    Outcome Export(PlayerType type, const std::string& chosen, const std::string& id = "DKEY",
                   const std::string& name = "Demo Keys", const std::string& vendor = "Valdor Test")
    {
        // Fields in order: player type, template folder, chosen path, a flag left true here,
        // unique ID, name and vendor.
        return ExportPlayer({type, templates, out / chosen, true, id, name, vendor});
    }

    // temp must stay declared before templates and out, because their initialisers call
    // temp.Path() and members are built in declaration order.
    support::TempFolder temp;
    fs::path templates = temp.Path() / "editor";
    fs::path out = temp.Path() / "out";
};

} // namespace

TEST_F(PlayerExport, EachLinuxAndWindowsPlayerIsACopyWithTheNewBlockAndAnInstrumentFolder)
{
    const struct
    {
        PlayerType type;
        std::string module;     // relative to out
        std::string instrument; // relative to out
        std::vector<std::string> listing;
    } cases[] = {
        {PlayerType::linuxVst3,
         "Demo Keys.vst3/Contents/x86_64-linux/Demo Keys.so",
         "Demo Keys.vst3/Contents/x86_64-linux/Demo Keys.instruments/Demo Keys.zul",
         {"Demo Keys.vst3", "Demo Keys.vst3/Contents", "Demo Keys.vst3/Contents/Resources",
          "Demo Keys.vst3/Contents/Resources/moduleinfo.json", "Demo Keys.vst3/Contents/x86_64-linux",
          "Demo Keys.vst3/Contents/x86_64-linux/Demo Keys.instruments",
          "Demo Keys.vst3/Contents/x86_64-linux/Demo Keys.so"}},
        {PlayerType::linuxLv2,
         "Demo Keys.lv2/Demo Keys.so",
         "Demo Keys.lv2/Demo Keys.instruments/Demo Keys.zul",
         {"Demo Keys.lv2", "Demo Keys.lv2/Demo Keys.instruments", "Demo Keys.lv2/Demo Keys.so",
          "Demo Keys.lv2/dsp.ttl", "Demo Keys.lv2/manifest.ttl"}},
        {PlayerType::linuxVst2,
         "Demo Keys.so",
         "Demo Keys.instruments/Demo Keys.zul",
         {"Demo Keys.instruments", "Demo Keys.so"}},
        {PlayerType::windows,
         "Demo Keys.dll",
         "Demo Keys.instruments/Demo Keys.zul",
         {"Demo Keys.dll", "Demo Keys.instruments"}},
    };
    // ID, name padded to 16, a blank, vendor padded to 16, a blank.
    const std::string block = "DKEYDemo Keys        Valdor Test      ";
    // expected is the stock module with only the 38 block bytes replaced, at offset 256 + sizeof
    // Marker; header, marker and tail stay as built.
    Bytes expected = FakeModule();
    std::copy(block.begin(), block.end(), expected.begin() + HeaderSize + sizeof Marker);

    for (const auto& c : cases)
    {
        SCOPED_TRACE(ExtensionOf(c.type));
        // out is emptied for each case so the listing shows only that case's export.
        fs::remove_all(out);
        fs::create_directories(out);
        const Outcome outcome = Export(c.type, "Demo Keys");
        ASSERT_EQ(outcome.error, "");
        // The instrument path is reported, but the listing shows no .zul written; only its folder
        // exists.
        EXPECT_EQ(outcome.instrumentFile, out / c.instrument);
        EXPECT_EQ(Listing(out), c.listing);
        // The header (where a Windows block's fixed offsets 78..115 would land) is untouched.
        const std::string module = Read(out / c.module);
        EXPECT_EQ(Bytes(module.begin(), module.end()), expected);
        EXPECT_NE(fs::status(out / c.module).permissions() & fs::perms::owner_exec, fs::perms::none);
    }
}

TEST_F(PlayerExport, Lv2CopyHasItsOwnUriNameVendorAndBinaryInItsTurtleFiles)
{
    // The chosen "Say Hi" names the bundle and the module, while the name with quote and backslash
    // goes into the identity and the Turtle text.
    ASSERT_EQ(Export(PlayerType::linuxLv2, "Say Hi", "DKEY", "Say \"Hi\" \\ now", "R&B Inc").error, "");
    // "DKEY" is 44 4B 45 59; the name percent-encoded: space %20, quote %22, backslash %5C.
    const std::string uri = "https://q.example/p/444b4559-Say%20%22Hi%22%20%5C%20now";
    // The binary reference percent-encodes the space of the module name, giving "Say%20Hi.so".
    EXPECT_EQ(Read(out / "Say Hi.lv2/manifest.ttl"),
              "<" + uri +
                  ">\n\ta lv2:Plugin ;\n\tlv2:binary <Say%20Hi.so> ;\n\trdfs:seeAlso <dsp.ttl> .\n\n<" + uri +
                  ":UI>\n\ta ui:X11UI ;\n\tlv2:binary <Say%20Hi.so> ;\n\trdfs:seeAlso <ui.ttl> .\n");
    // The name is Turtle-escaped, while "R&B Inc" passes unchanged because & needs no escaping in
    // a Turtle string.
    EXPECT_EQ(Read(out / "Say Hi.lv2/dsp.ttl"),
              "@prefix plug: <https://q.example/p:> .\n<" + uri + ">\n\tui:ui <" + uri +
                  ":UI> ;\n\tdoap:name \"Say \\\"Hi\\\" \\\\ now\" ;\n"
                  "\tdoap:maintainer [ foaf:name \"R&B Inc\" ; ] ;\n\tpatch:writable plug:_ .\n");
    // The stock bundle is left as it was.
    EXPECT_EQ(Read(templates / "TAV64.lv2/manifest.ttl"), Lv2Manifest);
}

TEST_F(PlayerExport, MacBundleGetsItsResourceFieldsAndEscapedPropertyList)
{
    // The chosen name "R&B" is kept as it is in file names and escaped only in the property list.
    const Outcome outcome = Export(PlayerType::macAudioUnit, "R&B", "ABCD", "MySound", "Big Box Audio");
    ASSERT_EQ(outcome.error, "");
    EXPECT_EQ(outcome.instrumentFile, out / "R&B.component/Contents/Resources/R&B.zul");
    const std::string rsrc = Read(out / "R&B.component/Contents/Resources/TAV.rsrc");
    // Fields are written in place: the resource file keeps its stock name and its 600 bytes.
    ASSERT_EQ(rsrc.size(), 600u);
    // The title is "vendor: name", 22 characters here, padded with NULs to a 34-byte field; it is
    // written at offsets 261 and 502.
    const std::string title = "Big Box Audio: MySound" + std::string(12, '\0');
    EXPECT_EQ(rsrc.substr(261, 34), title);
    EXPECT_EQ(rsrc.substr(502, 34), title);
    // At 321 the four-character ID is followed by four bytes that, for this vendor, read BIGB.
    EXPECT_EQ(rsrc.substr(321, 8), "ABCDBIGB");
    EXPECT_EQ(rsrc.substr(0, 261), std::string(261, '\xEE'));
    EXPECT_EQ(Read(out / "R&B.component/Contents/Info.plist"),
              "<key>CFBundleIdentifier</key><string>com.quenlabs.TAV.R&amp;B</string>\n"
              "<key>CFBundleExecutable</key><string>R&amp;B</string>\n");
}

TEST_F(PlayerExport, FailuresReportAndLeaveNothingBehind)
{
    const struct
    {
        const char* what;
        PlayerType type;
        std::string damaged; // template file replaced by a module without marker or with two
        int markers;
        std::string id;
        bool missingPlayer;
    } cases[] = {
        {"no VST3 template", PlayerType::linuxVst3, "TAV64.vst3", -1, "DKEY", true},
        {"no Mac template", PlayerType::macVst, "TAV.component", -1, "DKEY", true},
        {"no 32-bit Windows module", PlayerType::windows, "TAV64.dll", 1, "DKEY", false},
        {"module without marker", PlayerType::linuxVst2, "TAV64.so", 0, "DKEY", false},
        {"module with two markers", PlayerType::linuxVst3, "TAV64.vst3/Contents/x86_64-linux/TAV64.so", 2,
         "DKEY", false},
        {"LV2 bundle without manifest", PlayerType::linuxLv2, "TAV64.lv2/manifest.ttl", -1, "DKEY", false},
        {"short unique ID", PlayerType::linuxVst2, "", 1, "DKE", false},
        {"non-ASCII unique ID", PlayerType::linuxVst2, "", 1, "DK\xC3\xA9", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Templates are rebuilt for each case because the previous case removed or replaced part
        // of them.
        fs::remove_all(templates);
        MakeTemplates(templates);
        if (!c.damaged.empty())
        {
            fs::remove_all(templates / c.damaged);
            // markers -1 only removes the template; 0 or 2 writes a module with that many markers
            // in its place.
            if (c.markers >= 0) WriteModule(templates / c.damaged, FakeModule(c.markers));
        }
        // The 32-bit module does not exist among the templates at all.
        const bool windows32 = c.type == PlayerType::windows;
        const Outcome outcome = ExportPlayer(
            {c.type, templates, out / "Demo Keys", !windows32, c.id, "Demo Keys", "Valdor Test"});
        EXPECT_NE(outcome.error, "");
        // Missing templates and the 32-bit case count as a missing player; a bad marker count, a
        // missing manifest or a bad ID is an error of another kind.
        EXPECT_EQ(outcome.missingPlayer, c.missingPlayer || windows32);
        if (outcome.missingPlayer) EXPECT_EQ(outcome.error, "Cannot find Valdor Sampler Player");
        // On failure no instrument path is given and out stays empty, so no partial bundle is
        // left.
        EXPECT_EQ(outcome.instrumentFile, fs::path());
        EXPECT_EQ(Listing(out), std::vector<std::string>{});
    }
}

TEST_F(PlayerExport, RefusesToWriteOntoTheTemplate)
{
    const std::string before = Read(templates / "TAV64.so");
    // Each chosen path resolves to a stock player itself: TAV64 gives TAV64.so for VST2 and
    // TAV64.lv2 for LV2.
    for (const auto& [type, chosen] : {std::pair{PlayerType::linuxVst2, templates / "TAV64"},
                                       std::pair{PlayerType::linuxVst3, templates / "TAV64.vst3"},
                                       std::pair{PlayerType::linuxLv2, templates / "TAV64"}})
    {
        const Outcome outcome =
            ExportPlayer({type, templates, chosen, true, "DKEY", "Demo Keys", "Valdor Test"});
        EXPECT_NE(outcome.error.find("is the player the export copies"), std::string::npos) << chosen;
    }
    // The refused exports must leave the templates byte for byte as they were.
    EXPECT_EQ(Read(templates / "TAV64.so"), before);
    EXPECT_EQ(Read(templates / "TAV64.lv2/manifest.ttl"), Lv2Manifest);
    EXPECT_TRUE(fs::exists(templates / "TAV64.vst3/Contents/x86_64-linux/TAV64.so"));
}

TEST_F(PlayerExport, ReExportReplacesTheWholeBundle)
{
    // The first export is chosen with the extension, the second without; both land on Demo
    // Keys.vst3.
    ASSERT_EQ(Export(PlayerType::linuxVst3, "Demo Keys.vst3").error, "");
    Write(out / "Demo Keys.vst3/Contents/stale.txt", "left from before");
    Write(out / "Demo Keys.vst3/Contents/x86_64-linux/Old.so", "renamed module of before");
    ASSERT_EQ(Export(PlayerType::linuxVst3, "Demo Keys", "NEW1").error, "");
    const auto listing = Listing(out);
    // Files from before must be gone, not merged, and no entry with "export-" in its name may
    // remain.
    EXPECT_EQ(std::count_if(listing.begin(), listing.end(),
                            [](const std::string& p)
                            {
                                return p.find("stale") != std::string::npos ||
                                       p.find("Old.so") != std::string::npos ||
                                       p.find("export-") != std::string::npos;
                            }),
              0);
    const std::string module = Read(out / "Demo Keys.vst3/Contents/x86_64-linux/Demo Keys.so");
    // The second export's ID sits at the block offset, 256 + sizeof Marker.
    EXPECT_EQ(module.substr(HeaderSize + sizeof Marker, 4), "NEW1");
}

TEST_F(PlayerExport, WithoutPlayerOnlyTheInstrumentFileIsNamed)
{
    // Without a player, .zul is appended unless the name already ends with it in any case, so
    // "Piano.ZUL" stays.
    EXPECT_EQ(Export(PlayerType::none, "Piano").instrumentFile, out / "Piano.zul");
    EXPECT_EQ(Export(PlayerType::none, "Piano.ZUL").instrumentFile, out / "Piano.ZUL");
    // Nothing is written for PlayerType::none; only the path is returned.
    EXPECT_EQ(Listing(out), std::vector<std::string>{});
}
