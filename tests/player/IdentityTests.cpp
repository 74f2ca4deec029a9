// The identity block: its layout, the VST3 class IDs derived from it, the
// built modules' single identity image and the patch tool.
#include "identity/IdentityBlock.h"
#include "identity/ModuleIdentity.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace valdor::identity;

namespace
{

std::string Text(const std::array<uint8_t, BlockSize>& block)
{
    return std::string(block.begin(), block.end());
}

// A copy of a file in a temporary folder of its own.
class TempCopy
{
public:
    explicit TempCopy(const fs::path& original) : folder(temp.Path()), path(folder / original.filename())
    {
        fs::copy_file(original, path);
    }
    support::TempFolder temp;
    fs::path folder;
    fs::path path;
};

int RunTool(const std::string& arguments)
{
    return std::system((std::string(IDENTITY_PATCH_TOOL) + " " + arguments + " >/dev/null 2>&1").c_str());
}

const std::vector<std::string> BuiltModules = {
    PLAYER_VST3_MODULE,
    PLAYER_LV2_MODULE,
    PLAYER_STANDALONE,
#ifdef PLAYER_VST2_MODULE
    PLAYER_VST2_MODULE,
#endif
};

} // namespace

TEST(IdentityBlock, FormatsTheFieldsAsTheExportWritesThem)
{
    EXPECT_EQ(Text(FormatBlock("ABCD", "MySound", "Quenlabs")), "ABCD"
                                                                "MySound         "
                                                                " "
                                                                "Quenlabs        "
                                                                " ");
    // A short ID is followed by zero bytes; long texts are cut at 16 bytes.
    const auto block = FormatBlock("AB", "A name longer than sixteen", "V");
    EXPECT_EQ(Text(block).substr(0, 4), std::string("AB\0\0", 4));
    EXPECT_EQ(Text(block).substr(4, 16), "A name longer th");
}

TEST(IdentityBlock, ParsesFieldsTrimmedAndCutShort)
{
    const auto block = FormatBlock("ABCD", "MySound", "Big Box Audio");
    const auto identity = ParseBlock(block.data(), block.size());
    EXPECT_EQ(identity.uniqueId, 0x41424344u);
    EXPECT_EQ(identity.name, "MySound");
    EXPECT_EQ(identity.vendor, "Big Box Audio");

    // A zero byte ends a field; a block cut short yields the bytes that exist.
    auto zeroed = block;
    zeroed[NameOffset + 2] = 0;
    EXPECT_EQ(ParseBlock(zeroed.data(), zeroed.size()).name, "My");
    const auto cut = ParseBlock(block.data(), NameOffset + 3);
    EXPECT_EQ(cut.name, "MyS");
    EXPECT_EQ(cut.vendor, "");
    EXPECT_EQ(ParseBlock(block.data(), 2).uniqueId, 0x41420000u);
}

TEST(IdentityBlock, Vst3ClassIdsFollowTheVst2CompatibleScheme)
{
    // "VST" / "VSE", the unique ID, then the first nine name bytes lower-cased.
    EXPECT_EQ(HexText(Vst3ClassId(false, FourCharCode("ABCD"), "MySound")),
              "565354414243446D79736F756E640000");
    EXPECT_EQ(HexText(Vst3ClassId(true, FourCharCode("ABCD"), "MySound")),
              "565345414243446D79736F756E640000");
    EXPECT_EQ(HexText(Vst3ClassId(false, 0x01020304, "ABCDEFGHIJKL")), "56535401020304616263646566676869");
}

TEST(ModuleIdentity, EveryBuiltModuleHoldsExactlyOneIdentityImage)
{
    for (const auto& module : BuiltModules)
    {
        const auto bytes = ReadFileBytes(module);
        ASSERT_TRUE(bytes) << module;
        EXPECT_EQ(FindMarkers(bytes->data(), bytes->size(), CompiledImage()).size(), 1u) << module;
        const auto identity = ReadModuleIdentity(module);
        ASSERT_TRUE(identity) << module;
        EXPECT_EQ(FourCharText(identity->uniqueId), "VdSP");
        EXPECT_EQ(identity->name, "Valdor Player");
        EXPECT_EQ(identity->vendor, "Quenlabs");
    }
}

TEST(ModuleIdentity, PatchToolRewritesACopyAndRefusesOtherFiles)
{
    TempCopy copy(PLAYER_VST3_MODULE);
    ASSERT_EQ(RunTool("set '" + copy.path.string() + "' --id ABCD --name MySound --vendor 'Big Box Audio'"),
              0);
    const auto identity = ReadModuleIdentity(copy.path.string());
    ASSERT_TRUE(identity);
    EXPECT_EQ(identity->uniqueId, 0x41424344u);
    EXPECT_EQ(identity->name, "MySound");
    EXPECT_EQ(identity->vendor, "Big Box Audio");
    EXPECT_EQ(fs::file_size(copy.path), fs::file_size(PLAYER_VST3_MODULE));
    EXPECT_EQ(RunTool("show '" + copy.path.string() + "'"), 0);

    // Errors: a name over 16 bytes, a file without a block, a missing file.
    EXPECT_NE(RunTool("set '" + copy.path.string() + "' --id ABCD --name 'Seventeen chars!!' --vendor V"), 0);
    const fs::path plain = copy.folder / "plain.bin";
    std::ofstream(plain) << "no identity here";
    EXPECT_NE(RunTool("set '" + plain.string() + "' --id ABCD --name N --vendor V"), 0);
    EXPECT_NE(RunTool("show '" + (copy.folder / "missing.so").string() + "'"), 0);
}

TEST(ModuleIdentity, UnreadableOrForeignFilesGiveNoIdentity)
{
    EXPECT_FALSE(ReadModuleIdentity("/nonexistent/valdor/module.so"));
    TempCopy copy(PLAYER_VST3_MODULE);
    const fs::path plain = copy.folder / "plain.bin";
    std::ofstream(plain) << "no identity here";
    EXPECT_FALSE(ReadModuleIdentity(plain.string()));
    // A block cut off by the end of the file yields the bytes that exist.
    auto bytes = *ReadFileBytes(copy.path.string());
    const size_t at = FindMarkers(bytes.data(), bytes.size(), CompiledImage()).front();
    bytes.resize(at + MarkerSize + NameOffset + 3);
    std::ofstream(plain, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    const auto cut = ReadModuleIdentity(plain.string());
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->name, "Val");
}
