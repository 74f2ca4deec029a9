// A two-thumb slider over one or more (low, high) int32 pairs: shows the first
// pair, writes every pair on each change (the views follow while dragging) and
// reports once the gesture ends.
//
// Message thread.
#pragma once

#include "properties/CPropertyCommit.h"
#include "views/CRangeSlider.h"

#include <vector>

class CRangeProperty : public juce::PropertyComponent, private juce::Slider::Listener
{
public:
    CRangeProperty(CUIListener& listener, const juce::String& name, const juce::String& tooltip, int minimum,
                   int maximum, std::vector<int32_t*> lowTargets, std::vector<int32_t*> highTargets,
                   CReport report = CReport::remap);

    void refresh() override;
    void resized() override;
    CRangeSlider& GetSlider() { return slider; }

private:
    void sliderValueChanged(juce::Slider* changed) override;
    // A dragged thumb notifies its change asynchronously, so the last one may
    // still be on its way when the drag ends: the targets are brought up to
    // date first, and a late notification then finds nothing new.
    void sliderDragEnded(juce::Slider* changed) override;
    void WriteTargets();

    CPropertyCommit commit;
    CRangeSlider slider;
    std::vector<int32_t*> lowTargets;
    std::vector<int32_t*> highTargets;
};
