/*
 * Builds on the bar slider of CSliderRow and restyles it only for the horizontal look, where skew
 * applies; the bar look keeps the base style. setValue writes every float target, updates the
 * slider's tooltip and view, then lets the commit report.
 */
#include "properties/CPropertyUpdate.h"

namespace
{
constexpr int valueBoxWidth = 50;
constexpr int valueBoxHeight = 20;
} // namespace

CPropertyUpdate::CPropertyUpdate(CUIListener& listener, const juce::String& name, const juce::String& tooltip,
                                 const juce::String& unitSuffix, double minimum, double maximum,
                                 double interval, std::vector<float*> targetsToEdit, Look look, double skew,
                                 CReport report)
    : CSliderRow(listener, name, tooltip, minimum, maximum, interval, report),
      targets(std::move(targetsToEdit))
{
    jassert(!targets.empty());
    if (look == Look::horizontal)
    {
        slider.setSliderStyle(juce::Slider::LinearHorizontal);
        slider.setTextBoxStyle(juce::Slider::TextBoxRight, false, valueBoxWidth, valueBoxHeight);
        slider.setPopupDisplayEnabled(true, false, nullptr);
        // A skew of 1 keeps the travel linear.
        slider.setSkewFactor(skew, false);
        // The slider ignores it when 0 lies outside the range.
        slider.setDoubleClickReturnValue(true, 0.0, juce::ModifierKeys::altModifier);
    }
    slider.setTextValueSuffix(unitSuffix);
}

void CPropertyUpdate::setValue(double newValue)
{
    if (commit.IsBusy()) return;
    for (float* target : targets)
        *target = static_cast<float>(newValue);
    // The tooltip reads the value with its suffix, such as "-6 dB".
    slider.setTooltip(slider.getTextFromValue(newValue));
    // Re-reads the first target, so the slider shows the value after the float conversion.
    refresh();
    commit.ValueWritten();
}

double CPropertyUpdate::getValue() const
{
    return static_cast<double>(*targets.front());
}
