// The common part of the slider rows over record fields: the bar slider with
// its range, the row's tooltip and accessible name, keyboard focus for the
// arrow keys, and the commit that turns each gesture into one report.
//
// Message thread.
#pragma once

#include "properties/CPropertyCommit.h"

class CSliderRow : public juce::SliderPropertyComponent
{
public:
    void refresh() override;

protected:
    CSliderRow(CUIListener& listener, const juce::String& name, const juce::String& tooltip, double minimum,
               double maximum, double interval, CReport report);

    CPropertyCommit commit;
};
