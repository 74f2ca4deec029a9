// What the panel's controls do to the instrument: the codes of each control
// class, their target groups, the value written on a change and the value read
// back when the panel refreshes.
//
// Message thread (the fields written here are read by the audio thread, one
// field write at a time, by the engine's design).
#pragma once

#include <ZUL/ZInstrument.h>
#include <juce_core/juce_core.h>

#include <vector>

namespace ControlActions
{

// Knob and fader codes.
enum KnobCode
{
    KnobGlideTime = 1,
    KnobGain = 2,
    KnobPan = 3,
    KnobLfoRate = 4,
    KnobLfoDepth = 5,
    KnobReverb = 6,
    KnobAmpRangeLow = 7,
    KnobAmpRangeHigh = 8,
    KnobPitchBend = 9,
    KnobFilterCutoff = 10,
    KnobGroupGain = 100,
    KnobGroupAttack = 101,
    KnobGroupDecay = 102,
    KnobGroupSustain = 103,
    KnobGroupRelease = 104,
    KnobGroupReleaseTriggerDecay = 105,
    KnobGroupPan = 106,
    KnobMidiControllerFirst = 200, // 200 + controller number 0..127
    KnobMidiControllerLast = 327,
};

enum ComboCode
{
    ComboResampleQuality = 1,
    ComboVelocityCurve = 2,
    ComboVoiceMode = 3,
    ComboLfoWaveform = 4,
    ComboLfoDestination = 5,
    ComboLfoSource = 6,
    ComboFilterType = 7,
    ComboGroupSelection = 100,
    ComboGroupOverlap = 101,
    ComboGroupOutput = 102,
};

enum ButtonCode
{
    ButtonInstrumentMenu = 1,
    ButtonGroupMenu = 2,
    ButtonLoadFromFile = 3,
    ButtonPreviousInstrument = 4,
    ButtonNextInstrument = 5,
    ButtonPreviousGroup = 6,
    ButtonNextGroup = 7,
    ButtonAbout = 8,
    ButtonPanic = 9,
    ButtonTriggerNote = 10,
    ButtonGroupReleaseTrigger = 100,
    ButtonGroupDisable = 101,
    ButtonGroupSelect = 102,
};

enum LabelCode
{
    LabelInstrumentName = 1,
    LabelGroupName = 2,
    LabelSelectedGroups = 3,
};

inline constexpr int MeterSourceLeftTotal = 33;
inline constexpr int MeterSourceRightTotal = 34;

// Codes of 100 and above address groups.
inline bool IsGroupCode(int code)
{
    return code >= 100 && code < KnobMidiControllerFirst;
}

// Bit i of the decimal number in targets selects group i; digits beyond the
// first non-digit are ignored. Empty text, a negative number or no set bit
// inside the group list give the current client group (if any).
std::vector<ZGroup*> ResolveTargets(const ZInstrument& instrument, const juce::String& targets);

// x in 0..1. False when the code is unknown or has no target.
bool ApplyKnob(ZInstrument& instrument, int code, const std::vector<ZGroup*>& targets, double x);
// The position that shows the current value; nothing for unknown codes or
// group codes without a target. Never NaN.
std::optional<double> KnobValue(const ZInstrument& instrument, int code, const std::vector<ZGroup*>& targets);

// The combo's items (IDs from 1, the item index is the field value).
juce::StringArray ComboItems(int code);
bool ApplyCombo(ZInstrument& instrument, int code, const std::vector<ZGroup*>& targets, int index);
std::optional<int> ComboIndex(const ZInstrument& instrument, int code, const std::vector<ZGroup*>& targets);

// Buttons 100..102: the toggle state written and read back.
bool ApplyGroupToggle(ZInstrument& instrument, int code, const std::vector<ZGroup*>& targets, bool on);
std::optional<bool> GroupToggleState(const ZInstrument& instrument, int code,
                                     const std::vector<ZGroup*>& targets);

// Label codes 1..3. Code 2 makes the first group the current client group
// when there is none.
std::optional<juce::String> LabelText(ZInstrument& instrument, int code);

// Every live voice releases fast, from the start of the audio thread's next
// block; the message thread touches no voice.
void Panic(ZInstrument& instrument);

// Web addresses of text actions: only http and https open; nothing else that
// an instrument file might carry (files, scripts, other schemes).
bool IsOpenableUrl(const juce::String& text);

// The names under which the layout editor offers the codes.
struct NamedCode
{
    int code;
    juce::String name;
};
std::vector<NamedCode> KnobCodeNames();
std::vector<NamedCode> ComboCodeNames();
std::vector<NamedCode> ButtonCodeNames();
std::vector<NamedCode> LabelCodeNames();
std::vector<NamedCode> KeyboardCodeNames();
std::vector<NamedCode> MeterCodeNames();

} // namespace ControlActions
