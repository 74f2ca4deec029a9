// A slider over one or more MIDI note fields (0..127) with its note number in
// a typed box: shows the first, writes all.
//
// Message thread.
#pragma once

#include "properties/CPropertyCommit.h"

#include <vector>

class CNoteProperty : public juce::PropertyComponent
{
public:
    CNoteProperty(CUIListener& listener, const juce::String& name, const juce::String& tooltip,
                  std::vector<int32_t*> targets, CReport report = CReport::redraw);

    void refresh() override;
    void resized() override;
    juce::Slider& GetSlider() { return slider; }

private:
    void ValueChanged();

    CPropertyCommit commit;
    juce::Slider slider;
    std::vector<int32_t*> targets;
};
