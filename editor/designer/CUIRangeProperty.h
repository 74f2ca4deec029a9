// The "range" row of a keyboard: a two-value slider over 0..127 for the
// lowest and highest key shown (layout property "4", "low,high").
//
// Threads: message thread only.
#pragma once

#include "designer/CDesignContext.h"

class CUIRangeProperty : public juce::PropertyComponent
{
public:
    static constexpr int rowHeight = 35;

    CUIRangeProperty(CDesignContext& context, juce::Component& target);

    void refresh() override;
    void SetRange(int low, int high);
    juce::Slider& GetSlider() { return slider; }

private:
    CDesignContext& context;
    juce::Component& target;
    juce::Slider slider{juce::Slider::TwoValueHorizontal, juce::Slider::NoTextBox};
};
