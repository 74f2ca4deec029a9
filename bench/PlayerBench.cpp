// How long a host waits for the player when it opens a session of 40
// instances: the constructors (what the host's session loading waits for) and
// the time until every instance has its first instrument ready (the loads run
// in the background). The instrument is the demo that installs with the player.
#include "support/TempFolder.h"

#include <CTAV.h>
#include <juce_events/juce_events.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

namespace fs = std::filesystem;

int main()
{
    constexpr int instances = 40;
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    const support::PrivateHome home; // the player's settings file
    const support::TempFolder folder;
    fs::create_directories(folder.Path() / "Bench.instruments");
    fs::copy_file(PLAYER_DEMO, folder.Path() / "Bench.instruments" / "Demo.zul");
    const juce::File module((folder.Path() / "Bench.so").string());

    juce::ScopedJuceInitialiser_GUI juce;
    using Clock = std::chrono::steady_clock;
    const auto milliseconds = [](Clock::duration d)
    { return std::chrono::duration<double, std::milli>(d).count(); };

    // One player on its own: the time until its instrument is ready is what
    // a constructor that loaded synchronously would take.
    {
        const auto alone = Clock::now();
        auto player = std::make_unique<CTAV>(module);
        const auto returned = Clock::now();
        player->WaitForLoads(600000);
        std::printf("one player: constructed in %.1f ms, instrument ready after %.1f ms\n",
                    milliseconds(returned - alone), milliseconds(Clock::now() - alone));
    }

    std::vector<std::unique_ptr<CTAV>> players;
    const auto start = Clock::now();
    for (int i = 0; i < instances; ++i)
    {
        players.push_back(std::make_unique<CTAV>(module));
        players.back()->setRateAndBufferSizeDetails(sampleRate, blockSize);
        players.back()->prepareToPlay(sampleRate, blockSize);
    }
    const auto constructed = Clock::now();
    bool ready = true;
    for (auto& player : players)
        ready = player->WaitForLoads(600000) && player->LastLoadSucceeded() && ready;
    const auto loaded = Clock::now();

    std::printf("%d players: constructed in %.1f ms (%.2f ms each), all instruments ready after %.1f ms%s\n",
                instances, milliseconds(constructed - start), milliseconds(constructed - start) / instances,
                milliseconds(loaded - start), ready ? "" : " (some loads FAILED)");
    players.clear();
    return ready ? 0 : 1;
}
