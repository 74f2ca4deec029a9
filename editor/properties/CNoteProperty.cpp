/*
 * A plain property row holding its own slider, not a slider row. User changes reach ValueChanged,
 * which writes every target and lets the commit decide when to report; refresh pushes the first
 * target back into the slider.
 */
#include "properties/CNoteProperty.h"

namespace
{
constexpr int rowHeight = 25;
constexpr int valueBoxWidth = 30;
constexpr int valueBoxHeight = 20;
} // namespace

CNoteProperty::CNoteProperty(CUIListener& listener, const juce::String& name, const juce::String& tooltip,
                             std::vector<int32_t*> targetsToEdit, CReport report)
    : juce::PropertyComponent(name, rowHeight), commit(listener, name, report), slider(name),
      targets(std::move(targetsToEdit))
{
    jassert(!targets.empty());
    slider.setSliderStyle(juce::Slider::LinearHorizontal);
    // Step 1 keeps values whole, so the int32 cast in ValueChanged drops nothing.
    slider.setRange(0.0, 127.0, 1.0);
    slider.setPopupDisplayEnabled(true, false, nullptr);
    slider.setTextBoxStyle(juce::Slider::TextBoxRight, false, valueBoxWidth, valueBoxHeight);
    slider.setColour(juce::Slider::thumbColourId, juce::Colour(0xffff0000));
    slider.onValueChange = [this] { ValueChanged(); };
    addAndMakeVisible(slider);
    commit.Attach(slider, name, tooltip);
    setTooltip(tooltip);
}

void CNoteProperty::refresh()
{
    // dontSendNotification keeps onValueChange quiet, so a refresh never writes or reports.
    if (!commit.IsBusy()) slider.setValue(*targets.front(), juce::dontSendNotification);
}

void CNoteProperty::resized()
{
    slider.setBounds(getLookAndFeel().getPropertyComponentContentPosition(*this));
}

void CNoteProperty::ValueChanged()
{
    if (commit.IsBusy()) return;
    for (int32_t* target : targets)
        *target = static_cast<int32_t>(slider.getValue());
    commit.ValueWritten();
}
