// Players exported by `valdor export` ("Demo Keys" by "Valdor Test", ID
// "DKEY", the demo instrument inside) in our host, each beside a stock player
// in the same folder: both are listed as two plug-ins, and the exported one
// plays the demo from its own instrument folder.
#include "HostFixture.h"
#include "InstrumentFixture.h"
#include "identity/IdentityBlock.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace fs = std::filesystem;
using namespace hostfixture;

namespace
{

constexpr uint32_t ExportedId = 0x444B4559; // "DKEY"

class ExportedPlayer : public testing::Test
{
protected:
    // Exports the demo into the test's folder; the path of the player made.
    fs::path ExportDemo(const std::string& format, const std::string& extension)
    {
        const std::string command = std::string(VALDOR_BINARY) + " export '" + VALDOR_DEMO_PROJECT + "' '" +
                                    temp.Path().string() + "' --format " + format +
                                    " --name 'Demo Keys' --vendor 'Valdor Test' --id DKEY >/dev/null";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return temp.Path() / ("Demo Keys" + extension);
    }
    // The exported player plays exactly what the engine renders of its instrument file.
    void ExpectPlaysItsInstrument(juce::AudioPluginInstance& plugin, const fs::path& instrumentFile)
    {
        ASSERT_TRUE(fs::exists(instrumentFile));
        const auto expected = Reference(instrumentFile, 8);
        ASSERT_FALSE(Silent(expected));
        EXPECT_TRUE(RendersAs(plugin, expected));
    }

    // The stock and the exported player, loaded in that order.
    static std::pair<Hosted, Hosted> LoadBoth(juce::AudioPluginFormat& format, const juce::String& stock,
                                              const juce::String& exported)
    {
        auto first = Load(format, stock);
        return {std::move(first), Load(format, exported)};
    }

    support::TempFolder temp;
};

} // namespace

TEST_F(ExportedPlayer, Vst3)
{
    const fs::path stock = CopyVst3Bundle(temp.Path(), "TAV64");
    AddTwoInstruments(Vst3Module(stock).parent_path() / "TAV64.instruments");
    const fs::path exported = ExportDemo("vst3", ".vst3");

    juce::VST3PluginFormat format;
    auto [stockHosted, hosted] = LoadBoth(format, stock.string(), exported.string());
    ASSERT_TRUE(stockHosted.instance && hosted.instance);
    EXPECT_EQ(stockHosted.description.name, "Valdor Player");
    EXPECT_EQ(hosted.description.name, "Demo Keys");
    EXPECT_EQ(hosted.description.manufacturerName, "Valdor Test");
    EXPECT_NE(hosted.description.deprecatedUid, stockHosted.description.deprecatedUid);
    EXPECT_NE(hosted.description.createIdentifierString(), stockHosted.description.createIdentifierString());
    ExpectPlaysItsInstrument(*hosted.instance,
                             Vst3Module(exported).parent_path() / "Demo Keys.instruments" / "Demo Keys.zul");
    EXPECT_TRUE(RendersAs(*stockHosted.instance,
                          Reference(Vst3Module(stock).parent_path() / "TAV64.instruments" / "a.zul", 8)));
}

TEST_F(ExportedPlayer, Lv2)
{
    const fs::path stock = CopyLv2Bundle(temp.Path());
    AddTwoInstruments(stock / "TAV64.instruments");
    const fs::path exported = ExportDemo("lv2", ".lv2");

    juce::LV2PluginFormat format;
    const auto uris = format.searchPathsForPlugins(juce::FileSearchPath(temp.Path().string()), true, false);
    // The unique ID as hex digits and the name percent-encoded follow the stock URI.
    const juce::String exportedUri = juce::String(PlayerLv2Uri) + "/444b4559-Demo%20Keys";
    EXPECT_EQ(uris.size(), 2);
    EXPECT_TRUE(uris.contains(PlayerLv2Uri));
    ASSERT_TRUE(uris.contains(exportedUri));
    auto [stockHosted, hosted] = LoadBoth(format, PlayerLv2Uri, exportedUri);
    ASSERT_TRUE(stockHosted.instance && hosted.instance);
    EXPECT_EQ(stockHosted.instance->getName(), "Valdor Player");
    EXPECT_EQ(hosted.description.name, "Demo Keys");
    EXPECT_EQ(hosted.description.manufacturerName, "Valdor Test");
    EXPECT_EQ(hosted.instance->getName(), "Demo Keys");
    ExpectPlaysItsInstrument(*hosted.instance, exported / "Demo Keys.instruments" / "Demo Keys.zul");
}

#ifdef PLAYER_VST2_MODULE
TEST_F(ExportedPlayer, Vst2)
{
    const fs::path stock = temp.Path() / "TAV64.so";
    fs::copy_file(PLAYER_VST2_MODULE, stock);
    AddTwoInstruments(temp.Path() / "TAV64.instruments");
    const fs::path exported = ExportDemo("vst2", ".so");

    juce::VSTPluginFormat format;
    auto [stockHosted, hosted] = LoadBoth(format, stock.string(), exported.string());
    ASSERT_TRUE(stockHosted.instance && hosted.instance);
    EXPECT_EQ(stockHosted.description.uniqueId, static_cast<int>(valdor::identity::FourCharCode("VdSP")));
    EXPECT_EQ(hosted.description.uniqueId, static_cast<int>(ExportedId));
    EXPECT_EQ(hosted.description.descriptiveName, "Demo Keys");
    EXPECT_EQ(hosted.description.manufacturerName, "Valdor Test");
    ExpectPlaysItsInstrument(*hosted.instance, temp.Path() / "Demo Keys.instruments" / "Demo Keys.zul");
}
#endif
