// gtest main for the player's JUCE-based test programs: the settings file goes
// to a private home folder, and the test thread is JUCE's message thread.
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    // The player keeps its settings under $HOME; never touch the real one.
    const support::PrivateHome home;
    // No dialog may open: the tests run without a display, except the window
    // tests that a ctest entry runs under a virtual X server.
    if (!getenv("VALDOR_TEST_KEEP_DISPLAY")) unsetenv("DISPLAY");

    testing::InitGoogleTest(&argc, argv);
    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }
    return result;
}
