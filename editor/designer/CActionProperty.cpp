/*
 * Implements the designer's "action" row for one player control. The constructor fills the combo
 * with the code names known to the target's control class, split into sections by code range for
 * knobs and faders, and then shows the action currently stored. Choosing an item stores the
 * numeric code on the target, rebuilds what the player derives from it and notifies the design
 * listener. For group codes of controls that address groups, an asynchronous pop-up of per-group
 * toggles follows; their shared state is stored as a decimal bit mask. Typed text that matches no
 * item is stored as a text action.
 */
#include "designer/CActionProperty.h"

#include "layout/LayoutDescription.h"
#include "ui/panel/ControlActions.h"

namespace
{

constexpr int groupToggleWidth = 200;
constexpr int groupToggleHeight = 30;

enum GroupMenuItem
{
    userSelectedGroup = 1,
    confirm = 2,
    firstGroupToggle = 3
};

// One group's switch inside the pop-up; clicking it keeps the menu open.
class GroupToggle : public juce::PopupMenu::CustomComponent
{
public:
    GroupToggle(const juce::String& name, std::shared_ptr<std::vector<bool>> states, size_t index)
        : juce::PopupMenu::CustomComponent(false), button(name), states(std::move(states)), index(index)
    {
        // The toggle starts from the state read back from the stored targets.
        button.setToggleState((*this->states)[index], juce::dontSendNotification);
        // The lambda must use this->states, because the constructor parameter of the same name has
        // been moved from.
        button.onClick = [this] { (*this->states)[this->index] = button.getToggleState(); };
        addAndMakeVisible(button);
    }
    void getIdealSize(int& width, int& height) override
    {
        width = groupToggleWidth;
        height = groupToggleHeight;
    }
    void resized() override { button.setBounds(getLocalBounds()); }

private:
    juce::ToggleButton button;
    std::shared_ptr<std::vector<bool>> states;
    size_t index;
};

// Only names whose code lies in [from, to) are added, and an empty heading adds no section
// heading. The item ids are the codes themselves.
void AddSection(juce::ComboBox& combo, const juce::String& heading,
                const std::vector<ControlActions::NamedCode>& names, int from, int to)
{
    if (heading.isNotEmpty()) combo.addSectionHeading(heading);
    for (const ControlActions::NamedCode& named : names)
        if (named.code >= from && named.code < to) combo.addItem(named.name, named.code);
}

} // namespace

CActionProperty::CActionProperty(CDesignContext& contextToUse, juce::Component& targetToEdit)
    : juce::PropertyComponent("action"), context(contextToUse), target(targetToEdit)
{
    setTooltip("what does this control do?");
    // The text is editable so that a web address can be typed in.
    combo.setEditableText(true);
    combo.setTextWhenNothingSelected("Nothing");
    AddItems();
    combo.addListener(this);
    addAndMakeVisible(combo);
    // The listener is already attached, but refresh sets the combo without sending a notification.
    refresh();
}

CActionProperty::~CActionProperty()
{
    combo.removeListener(this);
}

void CActionProperty::AddItems()
{
    using namespace ControlActions;
    // This bound lies above any code, so the last section takes every code from its start upward.
    constexpr int all = 1 << 30;
    // Knob codes fall into three ranges: below 100 for the instrument, from 100 up to
    // KnobMidiControllerFirst for groups, and the rest for MIDI controllers. A target of any other
    // class gets no items and can only take typed text.
    if (dynamic_cast<juce::Slider*>(&target) || dynamic_cast<RFader*>(&target))
    {
        const auto names = KnobCodeNames();
        AddSection(combo, "Instrument", names, 0, 100);
        AddSection(combo, "Group", names, 100, KnobMidiControllerFirst);
        AddSection(combo, "MIDI CC", names, KnobMidiControllerFirst, all);
    }
    else if (dynamic_cast<juce::ComboBox*>(&target))
        AddSection(combo, {}, ComboCodeNames(), 0, all);
    else if (dynamic_cast<juce::Button*>(&target))
        AddSection(combo, {}, ButtonCodeNames(), 0, all);
    else if (dynamic_cast<juce::Label*>(&target))
        AddSection(combo, {}, LabelCodeNames(), 0, all);
    else if (dynamic_cast<CPlayerKeyboard*>(&target))
        AddSection(combo, {}, KeyboardCodeNames(), 0, all);
    else if (dynamic_cast<RLevelMeter*>(&target))
        AddSection(combo, {}, MeterCodeNames(), 0, all);
}

void CActionProperty::refresh()
{
    // A numeric code is selected only if it is one of the combo's items; otherwise the stored text
    // is shown, and otherwise nothing is selected.
    if (const std::optional<int> code = CPlayerGUI::CodeOf(target); code && combo.indexOfItemId(*code) >= 0)
        combo.setSelectedId(*code, juce::dontSendNotification);
    else if (const juce::String text = CPlayerGUI::ActionTextOf(target); text.isNotEmpty())
        combo.setText(text, juce::dontSendNotification);
    else
        combo.setSelectedId(0, juce::dontSendNotification);
}

bool CActionProperty::AsksForGroups(const juce::Component& control, int code)
{
    const bool addressesGroups =
        dynamic_cast<const juce::Slider*>(&control) || dynamic_cast<const RFader*>(&control) ||
        dynamic_cast<const juce::ComboBox*>(&control) || dynamic_cast<const juce::Button*>(&control);
    // Labels, keyboards and meters never ask, whatever the code.
    return addressesGroups && ControlActions::IsGroupCode(code);
}

juce::String CActionProperty::TargetsOf(const std::vector<bool>& groupsOn)
{
    juce::BigInteger bits;
    // For example, the states on, off, on set bits 0 and 2, giving "5".
    for (size_t i = 0; i < groupsOn.size(); ++i)
        if (groupsOn[i]) bits.setBit(static_cast<int>(i));
    return bits.toString(10);
}

void CActionProperty::StoreCode(int code, std::optional<juce::String> targets)
{
    // The code is written straight onto the component's properties; an empty targets string is
    // stored as a void var.
    target.getProperties().set(PlayerLayout::Attr::code, code);
    // nullopt leaves the stored targets as they were.
    if (targets)
        DesignProperties::Store(target, PlayerLayout::Attr::targets,
                                targets->isEmpty() ? juce::var() : juce::var(*targets));
    // What the player builds from the code: a combo's items, a keyboard's channel.
    if (auto* box = dynamic_cast<juce::ComboBox*>(&target))
    {
        box->clear(juce::dontSendNotification);
        // The item ids start at 1.
        box->addItemList(ControlActions::ComboItems(code), 1);
    }
    if (auto* keyboard = dynamic_cast<CPlayerKeyboard*>(&target))
        keyboard->setMidiChannel(juce::jlimit(1, 16, code));
    refresh();
    context.listener.EditDone({});
}

void CActionProperty::StoreText(const juce::String& text)
{
    // The text replaces any numeric code in the same property.
    target.getProperties().set(PlayerLayout::Attr::code, text);
    refresh();
    context.listener.EditDone({});
}

void CActionProperty::comboBoxChanged(juce::ComboBox*)
{
    // The selected id is 0 when the text matches no item, as when a web address has been typed.
    const int code = combo.getSelectedId();
    if (code > 0)
    {
        // The code is stored first, so it holds even if the group pop-up is dismissed; the targets
        // keep their old value until a pop-up item is chosen.
        StoreCode(code, std::nullopt);
        if (AsksForGroups(target, code)) AskForGroups(code);
    }
    else if (combo.getText().isNotEmpty())
        StoreText(combo.getText());
}

void CActionProperty::AskForGroups(int code)
{
    ZInstrument& instrument = context.instrument;
    // The stored targets are read back as a decimal bit mask; a string starting with "-" switches
    // no group on.
    const juce::String current = CPlayerGUI::TargetsOf(target);
    juce::BigInteger bits;
    bits.parseString(current, 10);
    auto states = std::make_shared<std::vector<bool>>();
    // There is one state per group; for example, a stored "5" with four groups gives on, off, on,
    // off.
    for (int i = 0; i < instrument.GetGroupCount(); ++i)
        states->push_back(!current.startsWith("-") && bits[i]);

    juce::PopupMenu menu;
    menu.addSectionHeader("Which group to control?");
    // This item is ticked when no targets are stored.
    menu.addItem(userSelectedGroup, "user selected group", true, current.isEmpty());
    for (size_t i = 0; i < states->size(); ++i)
    {
        const juce::String name =
            juce::String::fromUTF8(instrument.GetGroup(static_cast<int>(i))->name.c_str());
        // These ids come after the two fixed items; clicking a toggle keeps the menu open and
        // returns no result.
        menu.addCustomItem(firstGroupToggle + static_cast<int>(i),
                           std::make_unique<GroupToggle>(name, states, i), nullptr, name);
    }
    menu.addItem(confirm, "Confirm");
    // The SafePointer lets the callback notice that the property was deleted while the menu was
    // open.
    juce::Component::SafePointer<CActionProperty> self(this);
    menu.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(&combo),
                       [self, states, code](int result)
                       {
                           // A dismissed menu (result 0) stores nothing. "user selected group"
                           // stores empty targets, and "Confirm" stores the mask built from the
                           // toggles.
                           if (self == nullptr) return;
                           if (result == userSelectedGroup) self->StoreCode(code, juce::String());
                           if (result == confirm) self->StoreCode(code, TargetsOf(*states));
                       });
}
