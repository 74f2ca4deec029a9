/*
 * Keeps a two-value JUCE slider and its "low,high" text box in step: thumbs moved from code, by a
 * drag or by typed text all end with the text rewritten from both thumbs.
 */
#include "views/CRangeSlider.h"

namespace
{
constexpr int textBoxWidth = 60;
constexpr int textBoxHeight = 20;
} // namespace

CRangeSlider::CRangeSlider(const juce::String& name, int minimum, int maximum) : juce::Slider(name)
{
    setSliderStyle(juce::Slider::TwoValueHorizontal);
    setTextBoxStyle(juce::Slider::TextBoxRight, false, textBoxWidth, textBoxHeight);
    setRange(minimum, maximum, 1.0);
    setMinAndMaxValues(minimum, maximum, juce::dontSendNotification);
    // The values were set without notification, so the text box is filled here rather than by
    // valueChanged.
    updateText();
}

void CRangeSlider::SetRange(int low, int high)
{
    setMinAndMaxValues(low, high, juce::dontSendNotification);
    updateText();
}

juce::String CRangeSlider::getTextFromValue(double)
{
    return juce::String(GetLow()) + "," + juce::String(GetHigh());
}

double CRangeSlider::getValueFromText(const juce::String& text)
{
    const int low = text.upToFirstOccurrenceOf(",", false, false).trim().getIntValue();
    const int high = text.fromFirstOccurrenceOf(",", false, false).trim().getIntValue();
    // Both thumbs change inside one gesture, so that listeners commit the entry once.
    const ScopedDragNotification entry(*this);
    if (low != GetLow()) setMinValue(low, juce::sendNotificationSync, false);
    // Text without a comma yields the whole text as the low part and an empty high part (0), so
    // "42" moves only the low thumb.
    if (text.containsChar(',') && high != GetHigh()) setMaxValue(high, juce::sendNotificationSync, false);
    return getValue();
}

void CRangeSlider::valueChanged()
{
    updateText();
}
