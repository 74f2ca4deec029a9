// A note on or off for the player window to reflect on its note buttons.
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

class CNoteButtonMessage : public juce::Message
{
public:
    explicit CNoteButtonMessage(const juce::MidiMessage& note) : message(note) {}
    juce::MidiMessage message;
};
