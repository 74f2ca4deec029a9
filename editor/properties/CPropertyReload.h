// A bar slider over one sample frame position (uint64). Its report clamps the
// positions to the file and to each other and refills the sample's buffers.
//
// Message thread.
#pragma once

#include "properties/CSliderRow.h"

#include <cstdint>

class CPropertyReload : public CSliderRow
{
public:
    CPropertyReload(CUIListener& listener, const juce::String& name, const juce::String& tooltip,
                    const juce::String& unitSuffix, double minimum, double maximum, double interval,
                    uint64_t* target);

    void setValue(double newValue) override;
    double getValue() const override;

private:
    uint64_t* target;
};
