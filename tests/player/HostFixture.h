// The host side of the player's host tests: the built modules copied into
// temporary folders with their instrument folders, loaded through JUCE's
// plug-in hosting, and rendered.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace hostfixture
{

constexpr double SampleRate = 44100.0;
constexpr int BlockSize = 256;
constexpr size_t ToneFrames = 6000;
constexpr const char* PlayerLv2Uri = "https://quenlabs.example/plugins/valdor-sampler-player";

// An instrument folder with instruments "Alpha" (a.zul) and "Bravo" (b.zul),
// which play different samples. The notes end with their samples.
void AddTwoInstruments(const std::filesystem::path& folder);

void CopyTree(const std::filesystem::path& from, const std::filesystem::path& to);
// A VST3 bundle copied as <name>.vst3 with its module renamed to match.
std::filesystem::path CopyVst3Bundle(const std::filesystem::path& folder, const std::string& name);
std::filesystem::path Vst3Module(const std::filesystem::path& bundle);
// The LV2 bundle copied into folder; returns the bundle.
std::filesystem::path CopyLv2Bundle(const std::filesystem::path& folder);

struct Hosted
{
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> instance;
};

// The first plug-in of fileOrIdentifier, instantiated with all buses and prepared.
Hosted Load(juce::AudioPluginFormat& format, const juce::String& fileOrIdentifier, double rate = SampleRate);

// Renders blocks (a note-on at frame 10 of the first): every channel of the
// buffer, one vector each.
std::vector<std::vector<float>> RenderChannels(juce::AudioPluginInstance& plugin, int blocks,
                                               bool note = true);
// Channels first and first + 1 of a render, interleaved.
std::vector<float> Pair(const std::vector<std::vector<float>>& channels, size_t first);
// The first pair of a render, interleaved.
std::vector<float> Render(juce::AudioPluginInstance& plugin, int blocks, bool note = true);

// The same note rendered by the engine library in this process (its first pair).
std::vector<float> Reference(const std::filesystem::path& instrumentFile, int blocks);

bool Silent(const std::vector<float>& samples);

// Runs the message loop until condition holds. The ceiling only ends a hang: a
// loaded machine may be slow, and the wait ends as soon as the condition holds.
constexpr juce::uint32 WaitCeilingMs = 120000;
template <typename Condition> bool WaitFor(Condition condition, int sliceMs = 20)
{
    const auto deadline = juce::Time::getMillisecondCounter() + WaitCeilingMs;
    while (juce::Time::getMillisecondCounter() < deadline)
    {
        if (condition()) return true;
        juce::MessageManager::getInstance()->runDispatchLoopUntil(sliceMs);
    }
    return condition();
}

// Renders until the output equals expected (a background load ends).
bool RendersAs(juce::AudioPluginInstance& plugin, const std::vector<float>& expected);
// Plays a note until it sounds (the first instrument loads in the background)
// and then lets it end; false when it never sounds.
bool WaitUntilPlaying(juce::AudioPluginInstance& plugin);

} // namespace hostfixture
