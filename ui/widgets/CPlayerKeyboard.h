// The panel's on-screen keyboard: the framework's horizontal keyboard bound to
// the panel's keyboard state, with note names on the white keys when wanted.
//
// Message thread.
#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

class CPlayerKeyboard : public juce::MidiKeyboardComponent
{
public:
    explicit CPlayerKeyboard(juce::MidiKeyboardState& state);

    void SetShowLabels(bool show);
    bool GetShowLabels() const { return showLabels; }

    juce::String getWhiteNoteText(int midiNoteNumber) override;

private:
    bool showLabels = true;
};
