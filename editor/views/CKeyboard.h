// The editor's on-screen keyboard under the map view. Every note owns the same
// column as in the map (the full width divided into 128), so keys line up with
// zones; the single client sample's key range and root key are tinted, and the
// key-switch notes of the instrument's groups are marked. A right click on a
// key sets the single client sample's root key; other clicks play the note.
//
// Holds the instrument and the listener, both not owned. Message thread.
#pragma once

#include "document/CUIListener.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <bitset>

class CKeyboard : public juce::MidiKeyboardComponent
{
public:
    CKeyboard(juce::MidiKeyboardState& state, ZInstrument& instrument, CUIListener& listener);

    // Keyboards wider than this label their C keys with full note names.
    static constexpr int fullNamesAboveWidth = 1300;

    juce::Range<float> getKeyPosition(int midiNoteNumber, float keyWidth) const override;
    juce::String getWhiteNoteText(int midiNoteNumber) override;
    void drawWhiteNote(int midiNoteNumber, juce::Graphics& g, juce::Rectangle<float> area, bool isDown,
                       bool isOver, juce::Colour lineColour, juce::Colour textColour) override;
    void drawBlackNote(int midiNoteNumber, juce::Graphics& g, juce::Rectangle<float> area, bool isDown,
                       bool isOver, juce::Colour noteFillColour) override;
    bool mouseDownOnKey(int midiNoteNumber, const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;

    // The notes that switch to a group (groups selected by key switch).
    bool IsKeySwitch(int note) const
    {
        return note >= 0 && note < 128 && keySwitches.test(static_cast<size_t>(note));
    }

private:
    ZSample* SingleClientSample() const;
    // The colour a key takes before the pressed and hover overlays.
    juce::Colour KeyColour(int note, juce::Colour base, juce::Colour inRange, const ZSample* sample) const;

    ZInstrument& instrument;
    CUIListener& listener;
    std::bitset<128> keySwitches; // refreshed at every paint
};
