/*
 * Shows a 128-key keyboard whose keys line up with the map's key columns, tints keys from the
 * current group's single client sample, and marks key-switch notes. paint refreshes the key-switch
 * set first, then hands over to the base class, which calls getKeyPosition, getWhiteNoteText and
 * the two draw methods; those reach KeyColour through SingleClientSample. While the listener
 * reports the instrument busy, no sample is read and no key switch is marked. A right click edits
 * the sample's root key through the listener; any other click goes to the base class to play the
 * note.
 */
#include "views/CKeyboard.h"

#include <cmath>

namespace
{
// One key per MIDI note 0..127, the same count as the map's columns.
constexpr int keyCount = 128;
const juce::Colour rangeColour(135, 206, 235); // sky blue
const juce::Colour rootColour = juce::Colours::red;
const juce::Colour blackRangeColour = juce::Colours::grey;
const juce::Colour keySwitchColour(255, 140, 0); // orange, readable on white and black keys

// The computer keys of two octaves and a fifth from C, in note order.
constexpr const char* computerKeys = "zsxdcvgbhnjmq2w3er5t6y7ui9o0p";
constexpr int computerKeysBaseOctave = 4; // note 48 for "z"
} // namespace

CKeyboard::CKeyboard(juce::MidiKeyboardState& state, ZInstrument& instrumentToShow, CUIListener& uiListener)
    : juce::MidiKeyboardComponent(state, juce::MidiKeyboardComponent::horizontalKeyboard),
      instrument(instrumentToShow), listener(uiListener)
{
    // Scroll buttons are hidden and the lowest key is 0, so all 128 keys are always laid out
    // across the width.
    setScrollButtonsVisible(false);
    setLowestVisibleKey(0);
    // The base class's own key mappings are cleared, so only the characters of computerKeys play
    // notes; offset i sounds base octave times 12 plus i.
    clearKeyMappings();
    for (int offset = 0; computerKeys[offset] != 0; ++offset)
        setKeyPressForNote(juce::KeyPress(computerKeys[offset]), offset);
    setKeyPressBaseOctave(computerKeysBaseOctave);
}

// Column n of the map is [n b, (n + 1) b) with b = width / 128. A black key
// takes its column; a white key also takes half of each black neighbour's
// column, so the white keys meet in the middle of the black ones.
juce::Range<float> CKeyboard::getKeyPosition(int midiNoteNumber, float) const
{
    // With width 1280, b = 10, column = 10 and half = 5. C4 (note 60) gives x = 600 and width 16,
    // so [600, 616). C#4 (61) gives [611, 622). D4 (62) gives x = 615 and width 21, so [615, 636).
    // The keyWidth argument is ignored, so the layout depends only on the component's width.
    const float b = static_cast<float>(getWidth()) / keyCount;
    const int column = static_cast<int>(b);
    const int half = static_cast<int>(b / 2.0f);
    int x = static_cast<int>(static_cast<float>(midiNoteNumber) * b);
    int width = column;
    switch (midiNoteNumber % 12)
    {
    case 0: // C, F: black neighbour to the right only
    case 5:
        width += half + 1;
        break;
    case 4: // E, B: black neighbour to the left only
    case 11:
        x -= half;
        width += half + 1;
        break;
    case 2: // D, G, A: black neighbours on both sides
    case 7:
    case 9:
        x -= half;
        width += column + 1;
        break;
    default: // black keys
        x += 1;
        width += 1;
        break;
    }
    return {static_cast<float>(x), static_cast<float>(x + width)};
}

juce::String CKeyboard::getWhiteNoteText(int midiNoteNumber)
{
    // At 1300 pixels and narrower, only C keys are labelled, with the octave number alone: note 60
    // gives 3 and note 0 gives -2.
    if (getWidth() > fullNamesAboveWidth)
        return juce::MidiKeyboardComponent::getWhiteNoteText(midiNoteNumber);
    if (midiNoteNumber % 12 != 0) return {};
    return juce::String(midiNoteNumber / 12 - 2);
}

ZSample* CKeyboard::SingleClientSample() const
{
    // No sample is read while the instrument is busy; it also yields null when there is no current
    // group or no single client sample.
    if (listener.IsInstrumentBusy()) return nullptr;
    const ZGroup* group = instrument.GetCurrentClientGroup();
    return group != nullptr ? group->GetSingleClientSample() : nullptr;
}

juce::Colour CKeyboard::KeyColour(int note, juce::Colour base, juce::Colour inRange,
                                  const ZSample* sample) const
{
    // Colours are chosen in priority order: key switch, then base when there is no sample, then
    // root key, then key range.
    if (IsKeySwitch(note)) return keySwitchColour;
    if (sample == nullptr) return base;
    if (note == sample->record.rootNote) return rootColour;
    if (note >= sample->record.keyLow && note <= sample->record.keyHigh) return inRange;
    return base;
}

void CKeyboard::paint(juce::Graphics& g)
{
    // The bits are rebuilt before the base paint because the draw methods it calls read them
    // through IsKeySwitch. Notes outside 0..127 are dropped, and nothing is marked while busy.
    keySwitches.reset();
    if (!listener.IsInstrumentBusy())
        for (int i = 0; i < instrument.GetGroupCount(); ++i)
        {
            const auto& record = instrument.GetGroup(i)->record;
            if (record.selectionMode == ZUL_SelectKeySwitch && record.keySwitchNote >= 0 &&
                record.keySwitchNote < keyCount)
                keySwitches.set(static_cast<size_t>(record.keySwitchNote));
        }
    juce::MidiKeyboardComponent::paint(g);
}

void CKeyboard::drawWhiteNote(int midiNoteNumber, juce::Graphics& g, juce::Rectangle<float> area, bool isDown,
                              bool isOver, juce::Colour lineColour, juce::Colour textColour)
{
    juce::Colour colour =
        KeyColour(midiNoteNumber, juce::Colours::transparentWhite, rangeColour, SingleClientSample());
    // A pressed white key takes the overlay colour outright, which hides range and key-switch
    // tints; the black key below blends it instead.
    if (isDown) colour = findColour(keyDownOverlayColourId);
    if (isOver) colour = colour.overlaidWith(findColour(mouseOverKeyOverlayColourId));
    g.setColour(colour);
    g.fillRect(area);

    if (const juce::String text = getWhiteNoteText(midiNoteNumber); text.isNotEmpty())
    {
        // The label height is the smaller of 90% of the key width and 12, and never less than 0.1.
        const float fontHeight = juce::jlimit(0.1f, 10000.0f, std::min(getKeyWidth() * 0.9f, 12.0f));
        g.setColour(textColour);
        g.setFont(juce::Font(fontHeight).withHorizontalScale(0.8f));
        g.drawFittedText(text, area.reduced(2.0f).toNearestInt(), juce::Justification::centredBottom, 1);
    }
    if (!lineColour.isTransparent())
    {
        g.setColour(lineColour);
        g.fillRect(area.withWidth(1.0f));
        // Each white key draws only its left line, so the last key, 127, also draws its right
        // edge.
        if (midiNoteNumber == keyCount - 1) g.fillRect(area.withLeft(area.getRight() - 1.0f));
    }
}

void CKeyboard::drawBlackNote(int midiNoteNumber, juce::Graphics& g, juce::Rectangle<float> area, bool isDown,
                              bool isOver, juce::Colour noteFillColour)
{
    juce::Colour colour = KeyColour(midiNoteNumber, noteFillColour, blackRangeColour, SingleClientSample());
    if (isDown) colour = colour.overlaidWith(findColour(keyDownOverlayColourId));
    if (isOver) colour = colour.overlaidWith(findColour(mouseOverKeyOverlayColourId));
    g.setColour(colour);
    g.fillRect(area);
    // A pressed key gets only an outline in the fill colour; the brighter inner highlight is drawn
    // only for keys that are up.
    if (isDown)
    {
        g.setColour(noteFillColour);
        g.drawRect(area);
        return;
    }
    // Key 11 wide and 80 tall gives indent 1.375, so the highlight is 8.25 wide and 70 tall. The
    // indent never drops below 1.
    const float indent = std::max(1.0f, std::min(area.getWidth(), area.getHeight()) / 8.0f);
    g.setColour(colour.brighter(0.4f));
    g.fillRect(area.getX() + indent, area.getY(), area.getWidth() - 2.0f * indent,
               area.getHeight() * 7.0f / 8.0f);
}

bool CKeyboard::mouseDownOnKey(int midiNoteNumber, const juce::MouseEvent& e)
{
    // Returning true lets the base class play the note. A right click returns false even with no
    // single client sample, so it never sounds.
    if (!e.mods.isRightButtonDown()) return true;
    if (ZSample* sample = SingleClientSample())
    {
        const auto& r = sample->record;
        // Only the root note changes; the zone is passed back unchanged, in the field order key
        // low, key high, velocity high, velocity low.
        listener.ChangeSampleMappings(
            {{sample, {r.keyLow, r.keyHigh, r.velocityHigh, r.velocityLow}, midiNoteNumber}},
            "Set Root Note");
    }
    return false;
}
