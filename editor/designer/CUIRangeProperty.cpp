/*
 * A keyboard's key-range row. Moving a slider thumb calls SetRange, which clamps the range,
 * applies it to the keyboard and stores it. SetRange then calls refresh, which copies the
 * keyboard's range back into the slider without notification, so the update does not loop back
 * into SetRange.
 */
#include "designer/CUIRangeProperty.h"

#include "layout/LayoutDescription.h"

CUIRangeProperty::CUIRangeProperty(CDesignContext& contextToUse, juce::Component& targetToEdit)
    : juce::PropertyComponent("range", rowHeight), context(contextToUse), target(targetToEdit)
{
    slider.setRange(0.0, 127.0, 1.0);
    slider.setPopupDisplayEnabled(true, true, nullptr);
    // Each thumb move rounds both values to whole keys.
    slider.onValueChange = [this]
    { SetRange(juce::roundToInt(slider.getMinValue()), juce::roundToInt(slider.getMaxValue())); };
    addAndMakeVisible(slider);
}

void CUIRangeProperty::refresh()
{
    if (auto* keyboard = dynamic_cast<CPlayerKeyboard*>(&target))
    {
        slider.setMinAndMaxValues(keyboard->getRangeStart(), keyboard->getRangeEnd(),
                                  juce::dontSendNotification);
    }
}

void CUIRangeProperty::SetRange(int low, int high)
{
    auto* keyboard = dynamic_cast<CPlayerKeyboard*>(&target);
    if (!keyboard) return;
    low = juce::jlimit(0, 127, low);
    // A high value below low is raised to low; for example, (60, 40) becomes 60..60.
    high = juce::jlimit(low, 127, high);
    // An unchanged range returns before storing or reporting an edit.
    if (keyboard->getRangeStart() == low && keyboard->getRangeEnd() == high) return;
    keyboard->setAvailableRange(low, high);
    keyboard->repaint();
    target.getProperties().set(PlayerLayout::Attr::keyRange, juce::String(low) + "," + juce::String(high));
    refresh();
    context.listener.EditDone(DesignProperties::MergeKey("range", target));
}
