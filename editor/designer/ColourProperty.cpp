/*
 * A colour row. The swatch paints the target's current colour, and a click opens a ColourSelector
 * in a call-out box. This row listens to the selector and applies each change through SetColour.
 * SetColour sets and repaints the colour, records it as a component property unless the target is
 * the panel, and reports an edit keyed by row and colour id.
 */
#include "designer/ColourProperty.h"

#include "layout/LayoutDescription.h"

#include <juce_gui_extra/juce_gui_extra.h>

ColourProperty::ColourProperty(CDesignContext& contextToUse, juce::Component& targetToEdit,
                               const juce::String& name, int colourIdToEdit)
    : juce::PropertyComponent(name), context(contextToUse), target(targetToEdit), colourId(colourIdToEdit)
{
    addAndMakeVisible(swatch);
}

void ColourProperty::SetColour(juce::Colour colour)
{
    target.setColour(colourId, colour);
    target.repaint();
    // The panel's colour is not written as a component property.
    if (&target != &context.panel)
        target.getProperties().set(juce::Identifier(PlayerLayout::ColourAttributeName(colourId)),
                                   colour.toString());
    swatch.repaint();
    // The key includes colourId, so two colour rows on one control give different keys.
    context.listener.EditDone(DesignProperties::MergeKey("colour", target) + juce::String(colourId));
}

void ColourProperty::OpenSelector()
{
    // The call-out box takes ownership of the selector. The selector starts at the current colour
    // without notification, so opening it reports no edit.
    auto selector = std::make_unique<juce::ColourSelector>();
    selector->setName("Colour");
    selector->setCurrentColour(GetColour(), juce::dontSendNotification);
    selector->setSize(selectorWidth, selectorHeight);
    selector->addChangeListener(this);
    juce::CallOutBox::launchAsynchronously(std::move(selector), swatch.getScreenBounds(), nullptr);
}

void ColourProperty::changeListenerCallback(juce::ChangeBroadcaster* source)
{
    if (auto* selector = dynamic_cast<juce::ColourSelector*>(source)) SetColour(selector->getCurrentColour());
}

void ColourProperty::Swatch::paint(juce::Graphics& g)
{
    const auto area = getLocalBounds().reduced(2).toFloat();
    // The checkerboard under the colour shows how transparent it is.
    g.fillCheckerBoard(area, 8.0f, 8.0f, juce::Colours::white, juce::Colours::lightgrey);
    g.setColour(owner.GetColour());
    g.fillRect(area);
    g.setColour(juce::Colours::black);
    g.drawRect(area, 1.0f);
}
