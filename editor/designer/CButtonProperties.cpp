/*
 * Defines two designer rows shared by several control classes. COptionProperty maps one yes/no
 * value onto whatever option the target's class has: toggling on click for a button, labels for
 * the keyboard, alpha mode for a meter. It applies the value at once and stores it as the layout
 * flag. CButtonNoteProperty edits a button's MIDI note from 0 to 127 and stores it only when it
 * changes.
 */
#include "designer/CButtonProperties.h"

#include "layout/LayoutDescription.h"

using DesignProperties::MergeKey;
using DesignProperties::Store;

COptionProperty::COptionProperty(CDesignContext& contextToUse, juce::Component& targetToEdit,
                                 const juce::String& name)
    : juce::BooleanPropertyComponent(name, "Yes", "No"), CRowTarget{contextToUse, targetToEdit}
{
}

bool COptionProperty::getState() const
{
    if (auto* button = dynamic_cast<juce::Button*>(&target)) return button->getClickingTogglesState();
    if (auto* keyboard = dynamic_cast<CPlayerKeyboard*>(&target)) return keyboard->GetShowLabels();
    if (auto* meter = dynamic_cast<RLevelMeter*>(&target)) return meter->IsAlphaMode();
    // Any other class shows No.
    return false;
}

void COptionProperty::setState(bool on)
{
    if (auto* button = dynamic_cast<juce::Button*>(&target))
        button->setClickingTogglesState(on);
    else if (auto* keyboard = dynamic_cast<CPlayerKeyboard*>(&target))
        keyboard->SetShowLabels(on);
    else if (auto* meter = dynamic_cast<RLevelMeter*>(&target))
        meter->SetAlphaMode(on);
    else
        return;
    target.repaint();
    // The flag is stored as 1 or 0.
    Store(target, PlayerLayout::Attr::flag, on ? 1 : 0);
    refresh();
    context.listener.EditDone({});
}

CButtonNoteProperty::CButtonNoteProperty(CDesignContext& contextToUse, juce::Component& targetToEdit)
    : juce::SliderPropertyComponent("note", 0.0, 127.0, 1.0), CRowTarget{contextToUse, targetToEdit}
{
    slider.setSliderStyle(juce::Slider::IncDecButtons);
    slider.setTextBoxStyle(juce::Slider::TextBoxLeft, false, 60, 20);
    setTooltip("if the button action is trigger notes, this will be the MIDI note number it triggers.");
}

double CButtonNoteProperty::getValue() const
{
    // A control with no stored note shows 0.
    return CPlayerGUI::NoteOf(target).value_or(0);
}

void CButtonNoteProperty::setValue(double value)
{
    if (dynamic_cast<juce::Button*>(&target) == nullptr) return;
    // The value is rounded and then clamped; for example, 127.6 rounds to 128, which becomes 127.
    const int note = juce::jlimit(0, 127, juce::roundToInt(value));
    // An unchanged note stores nothing and reports no edit.
    if (CPlayerGUI::NoteOf(target) == note) return;
    Store(target, PlayerLayout::Attr::note, note);
    // Unlike the option row, this row reports the edit with a key built from "note" and the
    // target.
    context.listener.EditDone(MergeKey("note", target));
}
