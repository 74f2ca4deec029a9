// gtest main for the player's JUCE-based test programs: the settings file goes
// to a private home folder, and the test thread is JUCE's message thread.
#include "platform/Platform.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>
#include <filesystem>

int main(int argc, char** argv)
{
    // The player keeps its settings under $HOME; never touch the real one.
    const auto home = std::filesystem::temp_directory_path() /
                      ("valdor-player-home-" + std::to_string(platform::ProcessId()));
    std::filesystem::create_directories(home);
    setenv("HOME", home.c_str(), 1);
    // No dialog may open: the tests run without a display, except the window
    // tests that a ctest entry runs under a virtual X server.
    if (!getenv("VALDOR_TEST_KEEP_DISPLAY")) unsetenv("DISPLAY");

    testing::InitGoogleTest(&argc, argv);
    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    return result;
}
