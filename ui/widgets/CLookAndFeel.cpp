/*
 * Sets four default colours in the constructor and overrides combo-box and menu-bar drawing; the
 * combo paints background, outline, an optional glass lozenge as its button and two arrowheads,
 * all from the box's own colour ids and state.
 */
#include "ui/widgets/CLookAndFeel.h"

CLookAndFeel::CLookAndFeel()
{
    setColour(juce::TextButton::buttonColourId, juce::Colour(0xfffffafa));
    setColour(juce::ScrollBar::thumbColourId, juce::Colour(0xffd3d3d3));
    setColour(juce::ProgressBar::backgroundColourId, juce::Colour(0xff00ffff));
    setColour(juce::ProgressBar::foregroundColourId, juce::Colour(0xff87ceeb));
}

void CLookAndFeel::drawComboBox(juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX,
                                int buttonY, int buttonW, int buttonH, juce::ComboBox& box)
{
    g.fillAll(box.findColour(juce::ComboBox::backgroundColourId));

    const bool focused = box.isEnabled() && box.hasKeyboardFocus(false);
    g.setColour(box.findColour(juce::ComboBox::outlineColourId));
    // The outline grows to 2 px while the box itself holds keyboard focus.
    g.drawRect(0, 0, width, height, focused ? 2 : 1);

    // Disabled boxes get a 0.3 inset and half opacity; pressing deepens the inset from 0.5 to 1.2,
    // so the lozenge looks pushed in.
    const float inset = !box.isEnabled() ? 0.3f : (isButtonDown ? 1.2f : 0.5f);
    const float opacity = box.isEnabled() ? 1.0f : 0.5f;
    const juce::Colour buttonColour = box.findColour(juce::ComboBox::buttonColourId);
    // A transparent button colour skips the lozenge, but the arrows are still drawn.
    if (!buttonColour.isTransparent())
    {
        // hasKeyboardFocus(true) also counts focus held by the box's children, and then the button
        // is more saturated.
        juce::Colour base = buttonColour.withMultipliedSaturation(box.hasKeyboardFocus(true) ? 1.3f : 0.9f);
        if (isButtonDown) base = base.contrasting(0.2f);
        drawGlassLozenge(g, static_cast<float>(buttonX) + inset, static_cast<float>(buttonY) + inset,
                         static_cast<float>(buttonW) - 2.0f * inset,
                         static_cast<float>(buttonH) - 2.0f * inset, base.withMultipliedAlpha(opacity), inset,
                         -1.0f, false, false, false, false);
    }

    const auto x = static_cast<float>(buttonX), y = static_cast<float>(buttonY);
    const auto w = static_cast<float>(buttonW), h = static_cast<float>(buttonH);
    juce::Path arrows;
    // For a 20 px high button the up arrow's tip is at y plus 5 and its base at 9, the down
    // arrow's base at 11 and its tip at 15.
    arrows.addTriangle(x + 0.5f * w, y + 0.25f * h, x + 0.7f * w, y + 0.45f * h, x + 0.3f * w, y + 0.45f * h);
    arrows.addTriangle(x + 0.5f * w, y + 0.75f * h, x + 0.7f * w, y + 0.55f * h, x + 0.3f * w, y + 0.55f * h);
    g.setColour(box.findColour(juce::ComboBox::arrowColourId));
    g.fillPath(arrows);
}

void CLookAndFeel::drawMenuBarBackground(juce::Graphics& g, int, int, bool, juce::MenuBarComponent&)
{
    g.fillAll(juce::Colour(0xffd3d3d3));
}
