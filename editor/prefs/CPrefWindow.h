// The "Preference" window holding the preferences (CPrefComponent, owned).
// Made once, hidden, by the main component, which only shows and hides it:
// the close button and the Escape key hide it too, so reopening shows the
// same page as it was left.
//
// Threads: message thread.
#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

class CPrefComponent;

class CPrefWindow : public juce::DialogWindow
{
public:
    static constexpr const char* Title = "Preference";

    explicit CPrefWindow(juce::AudioDeviceManager& deviceManager);

    // Shows the window in front, or hides it when it is showing.
    void ToggleShowing();
    CPrefComponent& GetPreferences();

    void closeButtonPressed() override;
};
