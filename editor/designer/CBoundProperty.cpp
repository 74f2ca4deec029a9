/*
 * Shows and edits a component's bounds as integers joined by commas: width and height for the
 * design panel, or x, y, width and height for a control. An edit is split and clamped by
 * DesignLimits before it is applied. The row then refreshes, and the design listener is told of a
 * possible panel size change and of a finished edit.
 */
#include "designer/CBoundProperty.h"

#include "designer/DesignLimits.h"

CBoundProperty::CBoundProperty(CDesignContext& contextToUse, juce::Component& targetToEdit,
                               const juce::String& name)
    : juce::TextPropertyComponent(name, 64, false), context(contextToUse), target(targetToEdit)
{
    setTooltip("position and size");
}

juce::String CBoundProperty::getText() const
{
    const juce::Rectangle<int> b = target.getBounds();
    if (IsPanel()) return juce::String(b.getWidth()) + "," + juce::String(b.getHeight());
    return juce::String(b.getX()) + "," + juce::String(b.getY()) + "," + juce::String(b.getWidth()) + "," +
           juce::String(b.getHeight());
}

void CBoundProperty::setText(const juce::String& text)
{
    if (IsPanel())
    {
        const std::vector<int> n = DesignLimits::SplitNumbers(text, 2);
        // For example, "800,600" asks for an 800 by 600 panel, within the clamp limits.
        const juce::Point<int> size = DesignLimits::ClampPanelSize(n[0], n[1]);
        target.setSize(size.x, size.y);
    }
    else
    {
        const std::vector<int> n = DesignLimits::SplitNumbers(text, 4);
        target.setBounds(DesignLimits::ClampControlBounds({n[0], n[1], n[2], n[3]}));
    }
    // The bounds are read back so the row shows the clamped values, not what was typed.
    refresh();
    context.listener.PanelSizeChanged();
    context.listener.EditDone({});
}
