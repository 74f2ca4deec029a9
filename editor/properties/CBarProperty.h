// A bar slider over one int32 field (the value truncated) or one float field.
//
// Message thread.
#pragma once

#include "properties/CSliderRow.h"

#include <cstdint>

class CBarProperty : public CSliderRow
{
public:
    CBarProperty(CUIListener& listener, const juce::String& name, const juce::String& tooltip, double minimum,
                 double maximum, double interval, int32_t* target, CReport report = CReport::redraw);
    CBarProperty(CUIListener& listener, const juce::String& name, const juce::String& tooltip, double minimum,
                 double maximum, double interval, float* target, CReport report = CReport::redraw);

    void setValue(double newValue) override;
    double getValue() const override;

private:
    int32_t* intTarget = nullptr;
    float* floatTarget = nullptr;
};
