/*
 * Both slider notifications end in WriteTargets, which writes only when the slider's pair differs
 * from the first stored pair; so repeated or late notifications cause no second write, and the
 * commit reports once when the drag ends.
 */
#include "properties/CRangeProperty.h"

#include <algorithm>

namespace
{
constexpr int rowHeight = 35;
} // namespace

CRangeProperty::CRangeProperty(CUIListener& listener, const juce::String& name, const juce::String& tooltip,
                               int minimum, int maximum, std::vector<int32_t*> lows,
                               std::vector<int32_t*> highs, CReport report)
    : juce::PropertyComponent(name, rowHeight), commit(listener, name, report),
      slider(name, minimum, maximum), lowTargets(std::move(lows)), highTargets(std::move(highs))
{
    jassert(!lowTargets.empty() && lowTargets.size() == highTargets.size());
    slider.setPopupDisplayEnabled(true, false, nullptr);
    addAndMakeVisible(slider);
    slider.addListener(this);
    commit.Attach(slider, name, tooltip);
    setTooltip(tooltip);
}

void CRangeProperty::refresh()
{
    if (commit.IsBusy()) return;
    const int low = *lowTargets.front();
    // An inverted stored pair is shown closed: low 60, high 40 shows 60..60.
    slider.SetRange(low, std::max(low, *highTargets.front()));
}

void CRangeProperty::resized()
{
    slider.setBounds(getLookAndFeel().getPropertyComponentContentPosition(*this));
}

void CRangeProperty::sliderValueChanged(juce::Slider*)
{
    WriteTargets();
}

void CRangeProperty::sliderDragEnded(juce::Slider*)
{
    WriteTargets();
}

void CRangeProperty::WriteTargets()
{
    const int low = slider.GetLow();
    const int high = slider.GetHigh();
    // Compares against the first pair only: if that already holds the slider's values, no pair is
    // written.
    if (commit.IsBusy() || (*lowTargets.front() == low && *highTargets.front() == high)) return;
    for (int32_t* target : lowTargets)
        *target = low;
    for (int32_t* target : highTargets)
        *target = high;
    commit.ValueWritten();
}
