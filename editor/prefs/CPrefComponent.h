// The preferences: one page, "Audio&MIDI", with the device selector of the
// main component's device manager (not owned): two outputs, no inputs, the
// MIDI inputs to play from. A change in the selector acts on the device at
// once; the main component stores the device state at exit.
//
// Threads: message thread.
#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_extra/juce_gui_extra.h>

class CPrefComponent : public juce::PreferencesPanel
{
public:
    static constexpr int Width = 500, Height = 400;
    static constexpr const char* AudioMidiPage = "Audio&MIDI";

    explicit CPrefComponent(juce::AudioDeviceManager& deviceManager);

    // The page's content, made when the page is shown.
    juce::Component* createComponentForPage(const juce::String& pageName) override;

private:
    juce::AudioDeviceManager& deviceManager;
};
