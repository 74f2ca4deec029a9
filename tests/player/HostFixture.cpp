/*
 * Hosts the built player plug-ins through JUCE formats for the player tests. Bundles are copied
 * into a test folder and given instruments, Load finds and prepares a plug-in, and Render drives
 * it block by block with one note and interleaves its first two channels. RendersAs and
 * WaitUntilPlaying repeat renders through WaitFor, comparing with Reference, the engine's render
 * of an instrument file under the same note, rate and block size.
 */
#include "HostFixture.h"

#include "InstrumentFixture.h"
#include "support/RenderLoop.h"
#include "support/WavWriter.h"

#include <algorithm>

namespace fs = std::filesystem;
using namespace playerfixture;

namespace hostfixture
{

void AddTwoInstruments(const fs::path& folder)
{
    fs::create_directories(folder);
    auto tone = support::TestTone(ToneFrames);
    support::WriteWav16(folder / "tone.wav", tone);
    for (auto& value : tone)
        value = static_cast<int16_t>(-value / 3);
    support::WriteWav16(folder / "other.wav", tone);
    WriteInstrument(folder / "a.zul", OneSampleInstrument("Alpha", "tone.wav", ToneFrames));
    WriteInstrument(folder / "b.zul", OneSampleInstrument("Bravo", "other.wav", ToneFrames));
}

void CopyTree(const fs::path& from, const fs::path& to)
{
    // Symlinks are copied as links, not followed.
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
}

fs::path CopyVst3Bundle(const fs::path& folder, const std::string& name)
{
    const fs::path bundle = folder / (name + ".vst3");
    // The module lies in <bundle>/Contents/x86_64-linux/.
    CopyTree(fs::path(PLAYER_VST3_MODULE).parent_path().parent_path().parent_path(), bundle);
    const fs::path moduleFolder = bundle / "Contents" / "x86_64-linux";
    // The module is renamed after the bundle so Vst3Module can find it by the bundle's stem.
    fs::rename(moduleFolder / fs::path(PLAYER_VST3_MODULE).filename(), moduleFolder / (name + ".so"));
    return bundle;
}

fs::path Vst3Module(const fs::path& bundle)
{
    // "Demo Keys.vst3" gives Contents/x86_64-linux/Demo Keys.so.
    return bundle / "Contents" / "x86_64-linux" / (bundle.stem().string() + ".so");
}

fs::path CopyLv2Bundle(const fs::path& folder)
{
    const fs::path bundle = folder / "TAV64.lv2";
    // fs::copy creates the bundle folder but not its parents.
    fs::create_directories(folder);
    CopyTree(fs::path(PLAYER_LV2_MODULE).parent_path(), bundle);
    return bundle;
}

Hosted Load(juce::AudioPluginFormat& format, const juce::String& fileOrIdentifier, double rate)
{
    Hosted hosted;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile(types, fileOrIdentifier);
    if (types.isEmpty()) return hosted;
    // The first type found is used; with none, hosted keeps an empty description and a null
    // instance.
    hosted.description = *types.getFirst();
    juce::String error;
    hosted.instance = format.createInstanceFromDescription(hosted.description, rate, BlockSize, error);
    if (hosted.instance)
    {
        // Buses are enabled before prepareToPlay so the prepared layout includes all of them.
        hosted.instance->enableAllBuses();
        hosted.instance->prepareToPlay(rate, BlockSize);
    }
    return hosted;
}

std::vector<std::vector<float>> RenderChannels(juce::AudioPluginInstance& plugin, int blocks, bool note)
{
    // At least two channels, so Pair can always read channels 0 and 1.
    juce::AudioBuffer<float> buffer(juce::jmax(2, plugin.getTotalNumOutputChannels()), BlockSize);
    std::vector<std::vector<float>> out(static_cast<size_t>(buffer.getNumChannels()));
    for (int b = 0; b < blocks; ++b)
    {
        juce::MidiBuffer midi;
        // The note (channel 1, key 60, velocity 100, at sample 10 of the first block) is the same
        // event Reference feeds the engine, 0x90 being note-on on channel 1.
        if (b == 0 && note)
            midi.addEvent(juce::MidiMessage::noteOn(1, 60, static_cast<juce::uint8>(100)), 10);
        // Cleared each block so the plug-in starts from silent input.
        buffer.clear();
        plugin.processBlock(buffer, midi);
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            out[static_cast<size_t>(c)].insert(out[static_cast<size_t>(c)].end(), buffer.getReadPointer(c),
                                               buffer.getReadPointer(c) + BlockSize);
    }
    return out;
}

std::vector<float> Pair(const std::vector<std::vector<float>>& channels, size_t first)
{
    std::vector<float> out;
    // Interleaves channels first and first + 1 as L0 R0 L1 R1; at() throws if either is missing.
    for (size_t i = 0; i < channels.at(first).size(); ++i)
    {
        out.push_back(channels[first][i]);
        out.push_back(channels.at(first + 1)[i]);
    }
    return out;
}

std::vector<float> Render(juce::AudioPluginInstance& plugin, int blocks, bool note)
{
    return Pair(RenderChannels(plugin, blocks, note), 0);
}

std::vector<float> Reference(const fs::path& instrumentFile, int blocks)
{
    return support::RenderInstrumentFile(instrumentFile, static_cast<float>(SampleRate), BlockSize, blocks,
                                         {{10, {0x90, 60, 100}}});
}

bool Silent(const std::vector<float>& samples)
{
    return std::all_of(samples.begin(), samples.end(), [](float s) { return s == 0.0f; });
}

bool RendersAs(juce::AudioPluginInstance& plugin, const std::vector<float>& expected)
{
    return WaitFor(
        [&]
        {
            Render(plugin, 32, false); // earlier notes end with their samples
            // The comparison is exact float equality over 8 blocks.
            return Render(plugin, 8) == expected;
        });
}

bool WaitUntilPlaying(juce::AudioPluginInstance& plugin)
{
    // Renders two blocks with a note until some output is not silent.
    const bool sounded = WaitFor([&] { return !Silent(Render(plugin, 2)); });
    Render(plugin, 32, false); // the note ends with its sample
    return sounded;
}

} // namespace hostfixture
