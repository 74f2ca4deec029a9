/*
 * Returns an empty white-key label while labels are off, else the base keyboard's text;
 * SetShowLabels repaints so the change shows at once.
 */
#include "ui/widgets/CPlayerKeyboard.h"

CPlayerKeyboard::CPlayerKeyboard(juce::MidiKeyboardState& state)
    : juce::MidiKeyboardComponent(state, juce::MidiKeyboardComponent::horizontalKeyboard)
{
}

void CPlayerKeyboard::SetShowLabels(bool show)
{
    showLabels = show;
    repaint();
}

juce::String CPlayerKeyboard::getWhiteNoteText(int midiNoteNumber)
{
    return showLabels ? juce::MidiKeyboardComponent::getWhiteNoteText(midiNoteNumber) : juce::String();
}
