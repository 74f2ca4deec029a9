/*
 * A read-only row: refresh does nothing and the label fills the content area at each resize.
 */
#include "properties/CLabelProperty.h"

namespace
{
constexpr int rowHeight = 25;
} // namespace

CLabelProperty::CLabelProperty(const juce::String& name, const juce::String& tooltip,
                               const juce::String& text)
    : juce::PropertyComponent(name, rowHeight)
{
    label.setText(text, juce::dontSendNotification);
    addAndMakeVisible(label);
    DescribeRow(*this, name, tooltip);
    // Set after DescribeRow, so the label's tooltip is its full text, not the row tooltip.
    label.setTooltip(text);
}

void CLabelProperty::resized()
{
    label.setBounds(getLookAndFeel().getPropertyComponentContentPosition(*this));
}
