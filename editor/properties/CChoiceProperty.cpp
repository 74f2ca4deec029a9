/*
 * Keeps choice position and stored integer equal, writes the picked position into every target and
 * reports at once through Send.
 */
#include "properties/CChoiceProperty.h"

namespace
{
constexpr int rowHeight = 25;
} // namespace

CChoiceProperty::CChoiceProperty(CUIListener& listener, const juce::String& name, const juce::String& tooltip,
                                 const juce::StringArray& choiceTexts, std::vector<int32_t*> targetsToEdit,
                                 CReport report)
    : juce::ChoicePropertyComponent(name), commit(listener, name, report), targets(std::move(targetsToEdit))
{
    jassert(!targets.empty());
    choices = choiceTexts;
    setPreferredHeight(rowHeight);
    // The base makes its combo box at the first refresh.
    refresh();
    DescribeRow(*this, name, tooltip);
}

void CChoiceProperty::setIndex(int newIndex)
{
    // Positions outside 0..size-1, such as -1, change nothing.
    if (commit.IsBusy() || !juce::isPositiveAndBelow(newIndex, choices.size())) return;
    for (int32_t* target : targets)
        *target = newIndex;
    // Refreshed before Send, which may refresh every row.
    refresh();
    commit.Send();
}

int CChoiceProperty::getIndex() const
{
    return *targets.front();
}

void CChoiceProperty::refresh()
{
    if (!commit.IsBusy()) juce::ChoicePropertyComponent::refresh();
}
