// A two-thumb horizontal slider for an inclusive integer range (keys or
// velocities 0..127) with an editable text box "low,high" at its right. Used by
// the sample table and by the range rows of the property panels.
//
// Message thread.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class CRangeSlider : public juce::Slider
{
public:
    explicit CRangeSlider(const juce::String& name, int minimum = 0, int maximum = 127);

    int GetLow() const { return static_cast<int>(getMinValue()); }
    int GetHigh() const { return static_cast<int>(getMaxValue()); }
    // Shows the range without notifying the listeners.
    void SetRange(int low, int high);

    // "36,72"; the value argument is ignored (a two-value slider has no single value).
    juce::String getTextFromValue(double value) override;
    // Typed "low,high": sets the low thumb, then the high one, each only when it
    // differs (so "10,5" over 0,127 gives 10,10), notifying the listeners
    // between one drag start and end.
    double getValueFromText(const juce::String& text) override;
    void valueChanged() override;
};
