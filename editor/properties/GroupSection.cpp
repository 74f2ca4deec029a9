// The rows of "Group Properties". The rows whose labels begin with a dash are
// always present; each matters only for the selection mode its tooltip names.
#include "properties/CBarProperty.h"
#include "properties/CBooleanProperty.h"
#include "properties/CChoiceProperty.h"
#include "properties/CNoteProperty.h"
#include "properties/CPropertyUpdate.h"
#include "properties/CRangeProperty.h"
#include "properties/CTextProperty.h"
#include "properties/PropertySections.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace
{
// The count passed to NumberChoices for both the Output and the MIDI Ch. rows; CChoiceProperty
// stores the picked position, so both fields hold a zero-based index.
constexpr int pairCount = 16;

// Controller numbers 0..127 by their MIDI names, "MIDI CC#3" where there is none.
juce::StringArray ControllerChoices()
{
    juce::StringArray names;
    // 128 entries, so the stored index covers every controller number 0..127.
    for (int i = 0; i < 128; ++i)
    {
        const char* name = juce::MidiMessage::getControllerName(i);
        // juce::MidiMessage::getControllerName gives null for numbers without a standard name,
        // which then get the fallback.
        names.add(name != nullptr ? juce::String(name) : "MIDI CC#" + juce::String(i));
    }
    return names;
}

// The four envelope factors: a bar from 0 to 2 in steps of 0.01 without skew, so 1 sits midway,
// each reporting group.
juce::PropertyComponent* Factor(CUIListener& l, const juce::String& name, const juce::String& tooltip,
                                float* target)
{
    return new CPropertyUpdate(l, name, tooltip, "", 0, 2, 0.01, {target}, CPropertyUpdate::Look::bar, 1,
                               CReport::group);
}
} // namespace

// Each row is made with new and returned unowned, and holds pointers into group, so the receiver
// must own the rows and drop them before group goes away.
juce::Array<juce::PropertyComponent*> PropertySections::GroupRows(ZGroup& group, CUIListener& listener)
{
    using Look = CPropertyUpdate::Look;
    // A reference, so the rows edit the group's own record rather than a copy.
    auto& r = group.record;
    auto& l = listener;
    // Rows without an explicit report use their class defaults: range and Yes/No rows remap, the
    // note and bar rows redraw, Name reports names and Status reports nothing. Gain and Pan have
    // the horizontal look, so a double-click or Alt-click sets 0: 0 dB inside -30..12, and the
    // centre of -1..1 for Pan.
    return {
        new CTextProperty(l, "Name", "Name of the group", &group.name),
        new CRangeProperty(l, "Key Range", "Note range", 0, 127, {&r.keyLow}, {&r.keyHigh}),
        new CRangeProperty(l, "Vel. Range", "Velocity range", 0, 127, {&r.velocityLow}, {&r.velocityHigh}),
        new CPropertyUpdate(l, "Gain", "Group Gain", " dB", -30, 12, 1, {&r.gain}, Look::horizontal, 1,
                            CReport::group),
        new CPropertyUpdate(l, "Pan", "left or right?", "", -1, 1, 0.001, {&r.pan}, Look::horizontal, 1,
                            CReport::group),
        new CChoiceProperty(l, "Output", "Output Stereo Channel", NumberChoices(pairCount), {&r.outputPair},
                            CReport::remap),
        Factor(l, "Attack", "Group Attack Factor", &r.attackFactor),
        Factor(l, "Decay", "Group Decay Factor", &r.decayFactor),
        Factor(l, "Sustain", "Group Sustain Factor", &r.sustainFactor),
        Factor(l, "Release", "Group Release Factor", &r.releaseFactor),
        new CChoiceProperty(
            l, "Overlap", "How should overlapped samples in this group being triggered",
            {"Stack Trigger", "Round Robin Trigger", "Random Robin Trigger", "Total Random Trigger"},
            {&r.overlapMode}, CReport::remap),
        new CChoiceProperty(l, "Selection", "How should this group being selected",
                            {"Always Selected", "MIDI Channel", "Note (Key Switch)", "Controller (CC)",
                             "Program Change", "Manual Select by Users"},
                            {&r.selectionMode}, CReport::remap),
        new CChoiceProperty(l, "- MIDI Ch.", "MIDI Channel to select this group", NumberChoices(pairCount),
                            {&r.selectChannel}, CReport::remap),
        new CNoteProperty(l, "- Key Switch", "MIDI Note to select this group", {&r.keySwitchNote}),
        new CChoiceProperty(l, "- CC#", "Controller# to select this group if Selection is set to controller",
                            ControllerChoices(), {&r.selectController}, CReport::remap),
        new CRangeProperty(l, "- CC Range", "Controller range to select this group", 0, 127,
                           {&r.controllerLow}, {&r.controllerHigh}),
        new CBarProperty(l, "- Program#", "Program# to select this group if Selection is set to program", 0,
                         127, 1, &r.selectProgram),
        new CBooleanProperty(l, "Release Trigger", "This group should be triggered upon note off messages",
                             {&r.releaseTrigger}),
        new CBarProperty(l, "RT Decay",
                         "The note duration (ms) that should decay release trigger velocity to 0", 0, 25000,
                         1, &r.releaseTriggerDecay),
        new CBooleanProperty(l, "Disabled", "This group will never be selected", {&r.disabled}),
        new CBooleanProperty(l, "Status",
                             "Indicate if this group is currently selected (same as right click on the tab)",
                             &group),
    };
}
