/*
 * Gives every derived slider row the base bar slider with its range, the row tooltip, and the
 * commit attached to that slider, so each gesture yields one report.
 */
#include "properties/CSliderRow.h"

CSliderRow::CSliderRow(CUIListener& listener, const juce::String& name, const juce::String& tooltip,
                       double minimum, double maximum, double interval, CReport report)
    : juce::SliderPropertyComponent(name, minimum, maximum, interval), commit(listener, name, report)
{
    setTooltip(tooltip);
    commit.Attach(slider, name, tooltip);
}

void CSliderRow::refresh()
{
    if (!commit.IsBusy()) juce::SliderPropertyComponent::refresh();
}
