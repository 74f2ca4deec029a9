/*
 * The group pointer picks the form: when it is set, setState and getState go to the group and
 * never touch targets; otherwise they work on the int32 fields. Both forms label the row and its
 * button through DescribeRow.
 */
#include "properties/CBooleanProperty.h"

CBooleanProperty::CBooleanProperty(CUIListener& listener, const juce::String& name,
                                   const juce::String& tooltip, std::vector<int32_t*> targetsToEdit,
                                   CReport report)
    : juce::BooleanPropertyComponent(name, "Yes", "No"), commit(listener, name, report),
      targets(std::move(targetsToEdit))
{
    // getState reads the first target, so the field form needs at least one.
    jassert(!targets.empty());
    DescribeRow(*this, name, tooltip);
}

// No report kind is needed, since the group form returns before Send.
CBooleanProperty::CBooleanProperty(CUIListener& listener, const juce::String& name,
                                   const juce::String& tooltip, ZGroup* groupToShow)
    : juce::BooleanPropertyComponent(name, "Selected", "Not selected"), commit(listener, name, CReport::none),
      group(groupToShow)
{
    DescribeRow(*this, name, tooltip);
}

void CBooleanProperty::setState(bool newState)
{
    if (commit.IsBusy()) return;
    if (group != nullptr)
    {
        // The engine's selection callback refreshes the rows later; nothing here
        // rebuilds them while this row's click is being handled.
        commit.GetListener().ToggleGroupSelection(group);
        return;
    }
    for (int32_t* target : targets)
        *target = newState ? 1 : 0;
    // Redraws the button before Send, because Send may refresh every row.
    refresh();
    commit.Send();
}

bool CBooleanProperty::getState() const
{
    if (group != nullptr) return group->record.selected != 0;
    return *targets.front() != 0;
}

void CBooleanProperty::refresh()
{
    if (!commit.IsBusy()) juce::BooleanPropertyComponent::refresh();
}
