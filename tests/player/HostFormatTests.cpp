// What hosts of each format see beyond playing: the parameters' keys, the
// output buses a host reshapes, and a player that never needs a display.
#include "HostFixture.h"
#include "InstrumentFixture.h"
#include "support/TempFolder.h"
#include "support/WavWriter.h"

#include <ZUL/ZULTypes.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <map>
#include <regex>

namespace fs = std::filesystem;
using namespace hostfixture;
using namespace playerfixture;

namespace
{

const char* const ParameterNames[] = {"Attack", "Decay", "Sustain", "Release", "Filter Cutoff Frequency"};

// The player's own state chunk inside the state that JUCE's LV2 hosting saves:
// the LV2 wrapper stores it as one string in JUCE's base-64 form, "<size>.<text>".
std::vector<uint8_t> PlayerChunkOfLv2State(const juce::MemoryBlock& state)
{
    const std::string text(static_cast<const char*>(state.getData()), state.getSize());
    const std::regex encoded("\"([0-9]+\\.[A-Za-z0-9+.]+)\"");
    std::string longest;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), encoded); it != std::sregex_iterator();
         ++it)
        if ((*it)[1].length() > static_cast<std::ptrdiff_t>(longest.size())) longest = (*it)[1];
    juce::MemoryBlock chunk;
    if (longest.empty() || !chunk.fromBase64Encoding(longest)) return {};
    const auto* bytes = static_cast<const uint8_t*>(chunk.getData());
    return {bytes, bytes + chunk.getSize()};
}

// A float field of a state chunk: after the name and its terminator come the
// 592-byte instrument record, the group count, the current client group and
// the 580-byte group records.
float ChunkField(const std::vector<uint8_t>& chunk, bool group, size_t offset)
{
    const auto name = std::find(chunk.begin(), chunk.end(), uint8_t{0});
    size_t at = static_cast<size_t>(name - chunk.begin()) + 1 + offset;
    if (group) at += sizeof(tagZUL_InstrumentRecord) + 8; // the first group
    float value = -1.0f;
    if (at + sizeof value <= chunk.size()) std::memcpy(&value, chunk.data() + at, sizeof value);
    return value;
}

} // namespace

TEST(PlayerHostParameters, Vst3KeepsTheParameterNumbersThatSessionsHold)
{
    support::TempFolder temp;
    const fs::path bundle = CopyVst3Bundle(temp.Path(), "TAV64");
    juce::VST3PluginFormat format;
    auto hosted = Load(format, bundle.string());
    ASSERT_NE(hosted.instance, nullptr);
    // The numbers of the first release: JUCE's hash of the index text, "0" ..
    // "4", whose single characters hash to their codes 48 .. 52.
    for (int i = 0; i < 5; ++i)
    {
        auto* parameter = hosted.instance->getHostedParameter(i);
        ASSERT_NE(parameter, nullptr);
        EXPECT_EQ(parameter->getName(100), ParameterNames[i]);
        EXPECT_EQ(parameter->getParameterID(), juce::String(48 + i));
    }
}

TEST(PlayerHostParameters, Lv2ParametersHaveTheirOwnKeysAndWritesReachTheirFields)
{
    support::TempFolder temp;
    const fs::path bundle = CopyLv2Bundle(temp.Path());
    AddTwoInstruments(bundle / "TAV64.instruments");
    juce::LV2PluginFormat format;
    format.searchPathsForPlugins(juce::FileSearchPath(temp.Path().string()), true, false);
    auto hosted = Load(format, PlayerLv2Uri);
    ASSERT_NE(hosted.instance, nullptr);
    auto& plugin = *hosted.instance;
    ASSERT_TRUE(WaitUntilPlaying(plugin));

    struct Expected
    {
        const char* key;
        const char* name;
        float written;
        bool groupField;
        size_t offset;
        float stored; // the factor is twice the value; the cutoff its fifth power
    };
    const Expected expected[] = {
        {"attack", "Attack", 0.125f, true, offsetof(tagZUL_GroupRecord, attackFactor), 0.25f},
        {"decay", "Decay", 0.25f, true, offsetof(tagZUL_GroupRecord, decayFactor), 0.5f},
        {"sustain", "Sustain", 0.375f, true, offsetof(tagZUL_GroupRecord, sustainFactor), 0.75f},
        {"release", "Release", 0.75f, true, offsetof(tagZUL_GroupRecord, releaseFactor), 1.5f},
        {"filterCutoff", "Filter Cutoff Frequency", 0.5f, false,
         offsetof(tagZUL_InstrumentRecord, filterCutoff), 0.03125f},
    };
    // JUCE's LV2 hosting knows the plug-in's parameters as "des:<URI>" (its
    // other parameters stand for designated ports, such as "sym:enabled").
    std::map<juce::String, juce::HostedAudioProcessorParameter*> described;
    for (int i = 0; i < plugin.getParameters().size(); ++i)
        if (auto* parameter = plugin.getHostedParameter(i); parameter->getParameterID().startsWith("des:"))
            described[parameter->getParameterID()] = parameter;
    EXPECT_EQ(described.size(), 5u);
    for (const auto& field : expected)
    {
        auto* parameter = described[juce::String("des:") + PlayerLv2Uri + ":" + field.key];
        ASSERT_NE(parameter, nullptr) << field.key;
        EXPECT_EQ(parameter->getName(100), field.name);
        parameter->setValueNotifyingHost(field.written);
    }
    Render(plugin, 1, false); // the writes travel with the next block
    const auto chunk = PlayerChunkOfLv2State(
        [&]
        {
            juce::MemoryBlock state;
            plugin.getStateInformation(state);
            return state;
        }());
    ASSERT_FALSE(chunk.empty());
    for (const auto& field : expected)
        EXPECT_FLOAT_EQ(ChunkField(chunk, field.groupField, field.offset), field.stored) << field.key;
}

namespace
{

// An instrument whose three selected groups play three different tones into
// output pairs 1, 3 and 4 (buses "Output 1", "Output 3" and "Output 4"), and
// the references: the same groups moved to the first pair, one at a time or
// together.
struct RoutedInstrument
{
    explicit RoutedInstrument(const fs::path& instruments, const fs::path& references)
    {
        const char* const tones[] = {"one.wav", "three.wav", "four.wav"};
        const int pairs[] = {0, 2, 3};
        for (const fs::path& folder : {instruments, references})
        {
            fs::create_directories(folder);
            for (int g = 0; g < 3; ++g)
            {
                auto tone = support::TestTone(ToneFrames);
                for (auto& value : tone)
                    value = static_cast<int16_t>(value / (g + 2));
                support::WriteWav16(folder / tones[g], tone);
            }
        }
        auto routed = OneSampleInstrument("Routed", tones[0], ToneFrames);
        routed.groups.resize(3, routed.groups[0]);
        for (int g = 0; g < 3; ++g)
        {
            routed.groups[static_cast<size_t>(g)].samples[0].path = tones[g];
            routed.groups[static_cast<size_t>(g)].record.outputPair = pairs[g];
        }
        WriteInstrument(instruments / "routed.zul", routed);

        // Groups (by bit) on the first pair.
        for (int groups = 1; groups < 8; ++groups)
        {
            auto item = routed;
            item.groups.clear();
            for (int g = 0; g < 3; ++g)
                if (groups & (1 << g))
                {
                    item.groups.push_back(routed.groups[static_cast<size_t>(g)]);
                    item.groups.back().record.outputPair = 0;
                }
            const fs::path file = references / ("groups-" + std::to_string(groups) + ".zul");
            WriteInstrument(file, item);
            onFirstPair[static_cast<size_t>(groups)] = Reference(file, Blocks);
        }
    }
    static constexpr int Blocks = 8;
    std::array<std::vector<float>, 8> onFirstPair;
};

} // namespace

TEST(PlayerHostBuses, OutputPairsLandOnTheirBusesWhateverTheHostDisables)
{
    support::TempFolder temp;
    const fs::path bundle = CopyVst3Bundle(temp.Path(), "TAV64");
    const RoutedInstrument routed(Vst3Module(bundle).parent_path() / "TAV64.instruments",
                                  temp.Path() / "refs");
    juce::VST3PluginFormat format;
    auto hosted = Load(format, bundle.string());
    ASSERT_NE(hosted.instance, nullptr);
    auto& plugin = *hosted.instance;
    ASSERT_TRUE(WaitUntilPlaying(plugin));

    struct Case
    {
        const char* what;
        std::vector<int> disabledBuses; // 0-based
        // Buffer channel of a pair -> the groups (by bit) heard there; 0 = silence.
        std::vector<std::pair<size_t, int>> heard;
        size_t channels;
    };
    std::vector<int> allExtra;
    for (int bus = 1; bus < 16; ++bus)
        allExtra.push_back(bus);
    const Case cases[] = {
        {"all buses", {}, {{0, 1}, {2, 0}, {4, 2}, {6, 4}, {8, 0}}, 32},
        // A pair without its bus plays on the first pair, as when a host has fewer outputs.
        {"bus 3 disabled", {2}, {{0, 1 | 2}, {2, 0}, {4, 4}, {6, 0}}, 30},
        {"buses 2 to 16 disabled", allExtra, {{0, 1 | 2 | 4}}, 2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        plugin.releaseResources();
        auto layout = plugin.getBusesLayout();
        for (auto& set : layout.outputBuses)
            set = juce::AudioChannelSet::stereo();
        for (int bus : c.disabledBuses)
            layout.outputBuses.getReference(bus) = juce::AudioChannelSet::disabled();
        ASSERT_TRUE(plugin.setBusesLayout(layout));
        plugin.prepareToPlay(SampleRate, BlockSize);
        ASSERT_EQ(static_cast<size_t>(plugin.getTotalNumOutputChannels()), c.channels);

        Render(plugin, 32, false); // earlier notes end
        const auto channels = RenderChannels(plugin, RoutedInstrument::Blocks);
        for (const auto& [channel, groups] : c.heard)
        {
            const auto pair = Pair(channels, channel);
            if (groups == 0)
                EXPECT_TRUE(Silent(pair)) << "channel " << channel;
            else
                EXPECT_EQ(pair, routed.onFirstPair[static_cast<size_t>(groups)]) << "channel " << channel;
        }
    }
}

// A render server has no display: every format is created, loads its first
// instrument, plays, saves and restores without one (the test program runs
// with DISPLAY unset).
TEST(PlayerHostHeadless, EveryFormatPlaysAndRestoresWithoutADisplay)
{
    ASSERT_EQ(std::getenv("DISPLAY"), nullptr);
    support::TempFolder temp;

    struct Format
    {
        std::unique_ptr<juce::AudioPluginFormat> format;
        juce::String plugin;
    };
    std::vector<Format> formats;
    const fs::path vst3 = CopyVst3Bundle(temp.Path(), "TAV64");
    AddTwoInstruments(Vst3Module(vst3).parent_path() / "TAV64.instruments");
    formats.push_back({std::make_unique<juce::VST3PluginFormat>(), vst3.string()});
    const fs::path lv2Folder = temp.Path() / "lv2";
    AddTwoInstruments(CopyLv2Bundle(lv2Folder) / "TAV64.instruments");
    formats.push_back({std::make_unique<juce::LV2PluginFormat>(), PlayerLv2Uri});
    formats.back().format->searchPathsForPlugins(juce::FileSearchPath(lv2Folder.string()), true, false);
#ifdef PLAYER_VST2_MODULE
    const fs::path vst2 = temp.Path() / "vst" / "TAV64.so";
    fs::create_directories(vst2.parent_path());
    fs::copy_file(PLAYER_VST2_MODULE, vst2);
    AddTwoInstruments(vst2.parent_path() / "TAV64.instruments");
    formats.push_back({std::make_unique<juce::VSTPluginFormat>(), vst2.string()});
#endif

    for (auto& [format, plugin] : formats)
    {
        SCOPED_TRACE(format->getName().toStdString());
        auto hosted = Load(*format, plugin);
        ASSERT_NE(hosted.instance, nullptr);
        EXPECT_TRUE(WaitUntilPlaying(*hosted.instance));
        juce::MemoryBlock state;
        hosted.instance->getStateInformation(state);
        hosted.instance->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
        EXPECT_FALSE(Silent(Render(*hosted.instance, 4)));
    }
}
