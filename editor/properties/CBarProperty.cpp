/*
 * Exactly one of the two target pointers is set, by whichever constructor ran, and setValue and
 * getValue branch on intTarget alone. Writes go through the commit inherited from CSliderRow,
 * which reports now or when the drag ends.
 */
#include "properties/CBarProperty.h"

CBarProperty::CBarProperty(CUIListener& listener, const juce::String& name, const juce::String& tooltip,
                           double minimum, double maximum, double interval, int32_t* target, CReport report)
    : CSliderRow(listener, name, tooltip, minimum, maximum, interval, report), intTarget(target)
{
}

CBarProperty::CBarProperty(CUIListener& listener, const juce::String& name, const juce::String& tooltip,
                           double minimum, double maximum, double interval, float* target, CReport report)
    : CSliderRow(listener, name, tooltip, minimum, maximum, interval, report), floatTarget(target)
{
}

void CBarProperty::setValue(double newValue)
{
    if (commit.IsBusy()) return;
    if (intTarget != nullptr)
        *intTarget = static_cast<int32_t>(newValue);
    else
        *floatTarget = static_cast<float>(newValue);
    commit.ValueWritten();
}

double CBarProperty::getValue() const
{
    // An int target holding 3 after 3.9 was set reads back as 3.0.
    return intTarget != nullptr ? static_cast<double>(*intTarget) : static_cast<double>(*floatTarget);
}
