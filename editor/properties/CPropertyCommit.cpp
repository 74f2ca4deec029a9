/*
 * Each row owns one commit: the action name fixed at construction, the report kind, and two flags
 * for the slider gesture in progress. One-shot controls call Send after writing; slider rows call
 * ValueWritten, and the lambdas Attach installs hold the report back until the drag ends.
 */
#include "properties/CPropertyCommit.h"

CPropertyCommit::CPropertyCommit(CUIListener& listenerToUse, const juce::String& label, CReport reportToSend)
    : listener(listenerToUse), actionName(ActionName(label)), report(reportToSend)
{
}

juce::String CPropertyCommit::ActionName(const juce::String& label)
{
    juce::String name = label.trim();
    // Only one leading "- " goes: " - MIDI Ch. " gives "Set MIDI Ch.", and "Gain*" gives "Set
    // Gain".
    if (name.startsWith("- ")) name = name.substring(2);
    return "Set " + name.removeCharacters("*").trim();
}

void CPropertyCommit::Send() const
{
    switch (report)
    {
    case CReport::none:
        break;
    case CReport::names:
        listener.NamesChanged();
        break;
    case CReport::remap:
    case CReport::redraw:
        listener.SampleMappingChanged(report == CReport::remap, actionName);
        break;
    case CReport::instrument:
        listener.InstrumentPropertyChanged(actionName);
        break;
    case CReport::samples:
    case CReport::group:
        listener.SamplePropertyChanged(report == CReport::group, actionName);
        break;
    case CReport::range:
        listener.SampleRangeChanged(actionName);
        break;
    }
}

void CPropertyCommit::Attach(juce::Slider& slider, const juce::String& label, const juce::String& tooltip)
{
    DescribeControl(slider, label, tooltip);
    slider.setWantsKeyboardFocus(true);
    slider.onDragStart = [this]
    {
        inGesture = true;
        // A new gesture clears any stale flag, so only writes inside it count.
        writtenInGesture = false;
    };
    slider.onDragEnd = [this]
    {
        inGesture = false;
        // A drag that changed nothing ends without a report.
        if (!writtenInGesture) return;
        writtenInGesture = false;
        Send();
    };
}

void CPropertyCommit::ValueWritten()
{
    if (inGesture)
        writtenInGesture = true;
    else
        Send();
}

void DescribeControl(juce::Component& control, const juce::String& label, const juce::String& tooltip)
{
    control.setTitle(label);
    control.setDescription(tooltip);
    // A tooltip already on the control is kept.
    if (auto* client = dynamic_cast<juce::SettableTooltipClient*>(&control))
        if (client->getTooltip().isEmpty()) client->setTooltip(tooltip);
}

void DescribeRow(juce::PropertyComponent& row, const juce::String& label, const juce::String& tooltip)
{
    row.setTooltip(tooltip);
    // Only direct children are described, so the row's controls must exist before this call.
    for (auto* child : row.getChildren())
        DescribeControl(*child, label, tooltip);
}
