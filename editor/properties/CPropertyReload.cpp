/*
 * A slider row over one unsigned frame position that always reports CReport::range. setValue
 * clamps a negative value to 0 before converting, since a negative double has no uint64_t value:
 * -3 is stored as 0.
 */
#include "properties/CPropertyReload.h"

#include <algorithm>

CPropertyReload::CPropertyReload(CUIListener& listener, const juce::String& name, const juce::String& tooltip,
                                 const juce::String& unitSuffix, double minimum, double maximum,
                                 double interval, uint64_t* targetToEdit)
    : CSliderRow(listener, name, tooltip, minimum, maximum, interval, CReport::range), target(targetToEdit)
{
    slider.setTextValueSuffix(unitSuffix);
}

void CPropertyReload::setValue(double newValue)
{
    if (commit.IsBusy()) return;
    *target = static_cast<uint64_t>(std::max(0.0, newValue));
    commit.ValueWritten();
}

double CPropertyReload::getValue() const
{
    return static_cast<double>(*target);
}
