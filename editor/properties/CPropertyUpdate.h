// A slider over one or more float fields of the same meaning (the gain of every
// selected sample): shows the first, writes all. Horizontal look: a linear
// slider with a typed value box, a value pop-up while dragging, a skewed travel
// and 0 on double-click or Alt-click; bar look: a plain bar without skew.
//
// Message thread.
#pragma once

#include "properties/CSliderRow.h"

#include <vector>

class CPropertyUpdate : public CSliderRow
{
public:
    enum class Look
    {
        horizontal,
        bar
    };

    CPropertyUpdate(CUIListener& listener, const juce::String& name, const juce::String& tooltip,
                    const juce::String& unitSuffix, double minimum, double maximum, double interval,
                    std::vector<float*> targets, Look look, double skew, CReport report);

    void setValue(double newValue) override;
    double getValue() const override;

private:
    std::vector<float*> targets;
};
