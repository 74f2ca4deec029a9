// The "action" row: a combo box of the codes that the target's class knows
// (or a web address typed in), and for group codes of controls that address
// groups the pop-up "Which group to control?" that chooses the target groups.
// Stores the code in layout property "2" and the groups in "9".
//
// Threads: message thread only.
#pragma once

#include "designer/CDesignContext.h"

#include <optional>

class CActionProperty : public juce::PropertyComponent, private juce::ComboBox::Listener
{
public:
    CActionProperty(CDesignContext& context, juce::Component& target);
    ~CActionProperty() override;

    void refresh() override;

    // Whether choosing code on control asks for target groups: group codes of
    // the control classes that address groups (not MIDI controller codes,
    // keyboard channels or meter sources).
    static bool AsksForGroups(const juce::Component& control, int code);
    // The decimal number whose bit i is set for every switched-on group i, of any size.
    static juce::String TargetsOf(const std::vector<bool>& groupsOn);
    // Stores a chosen code and, when given, the target groups (empty: the
    // group the user selects in the player).
    void StoreCode(int code, std::optional<juce::String> targets);
    // Stores an action given as text (a web address).
    void StoreText(const juce::String& text);

    juce::ComboBox& GetComboBox() { return combo; }

private:
    void comboBoxChanged(juce::ComboBox* box) override;
    void AddItems();
    void AskForGroups(int code);

    CDesignContext& context;
    juce::Component& target;
    juce::ComboBox combo;
};
