// The player GUI tests run with the framework's message manager and the
// player's look-and-feel, as inside the plug-in, and with a private home folder
// (the player keeps its settings there).
#include "support/TempFolder.h"
#include "ui/ui.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>

int main(int argc, char** argv)
{
    const support::PrivateHome home;
    testing::InitGoogleTest(&argc, argv);
    // Like a plug-in, the framework leaves X errors to its host program. A bare
    // virtual X server lacks a window manager's atoms, which Xlib's default
    // handler would turn into an exit.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    const juce::ScopedJuceInitialiser_GUI framework;
    int result = 0;
    {
        CLookAndFeel lookAndFeel;
        juce::LookAndFeel::setDefaultLookAndFeel(&lookAndFeel);
        result = RUN_ALL_TESTS();
        juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
    }
    return result;
}
