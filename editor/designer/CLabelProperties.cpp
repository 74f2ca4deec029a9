/*
 * Property rows that edit a label's or button's text, typeface, height and justification on the
 * widget itself. Each setter casts the target, changes and repaints the widget, keeps the value as
 * a layout attribute through Store, then calls EditDone. A target that fails the cast leaves the
 * row inert. Only the font size row passes a MergeKey built from its row name and target; the
 * others pass an empty key.
 */
#include "designer/CLabelProperties.h"

#include "designer/FontList.h"
#include "layout/LayoutDescription.h"

using DesignProperties::MergeKey;
using DesignProperties::Store;

// The text box's character limit is taken from the layout's maxTextBytes.
CTitleProperty::CTitleProperty(CDesignContext& contextToUse, juce::Component& targetToEdit)
    : juce::TextPropertyComponent("title", static_cast<int>(PlayerLayout::LayoutLimits().maxTextBytes),
                                  false),
      CRowTarget{contextToUse, targetToEdit}
{
}

juce::String CTitleProperty::getText() const
{
    // Labels are tried before buttons; any other target reads as an empty title.
    if (auto* label = dynamic_cast<juce::Label*>(&target)) return label->getText();
    if (auto* button = dynamic_cast<juce::Button*>(&target)) return button->getButtonText();
    return {};
}

void CTitleProperty::setText(const juce::String& text)
{
    if (auto* label = dynamic_cast<juce::Label*>(&target))
        label->setText(text, juce::dontSendNotification);
    else if (auto* button = dynamic_cast<juce::Button*>(&target))
        button->setButtonText(text);
    else
        return;
    // Reached only when the target was a label or button, so nothing is stored for other targets.
    target.repaint();
    Store(target, PlayerLayout::Attr::text, text);
    context.listener.EditDone({});
}

CFontProperty::CFontProperty(CDesignContext& contextToUse, juce::Component& targetToEdit)
    : juce::ChoicePropertyComponent("font"), CRowTarget{contextToUse, targetToEdit}
{
    // The choices are the sorted installed typeface names, so an index is a position in that list.
    choices = FontList::Names();
}

int CFontProperty::getIndex() const
{
    auto* label = dynamic_cast<juce::Label*>(&target);
    // A typeface that is not in the list, or a target that is not a label, gives -1, and the row
    // then shows no selection.
    return label ? choices.indexOf(label->getFont().getTypefaceName()) : -1;
}

void CFontProperty::setIndex(int index)
{
    auto* label = dynamic_cast<juce::Label*>(&target);
    if (!label || !juce::isPositiveAndBelow(index, choices.size())) return;
    // A new typeface always resets the height to newTypefaceHeight (20), so any size set before is
    // lost.
    label->setFont(juce::Font(choices[index], newTypefaceHeight, juce::Font::plain));
    label->repaint();
    Store(target, PlayerLayout::Attr::fontName, choices[index]);
    // Stored too: without it the reloaded label would take the default height.
    Store(target, PlayerLayout::Attr::fontHeight, static_cast<double>(newTypefaceHeight));
    context.listener.BoundsChanged(); // the rows read again: "font size" shows the new height
    context.listener.EditDone({});
}

CFontSizeProperty::CFontSizeProperty(CDesignContext& contextToUse, juce::Component& targetToEdit)
    : juce::SliderPropertyComponent("font size", 1.0, 100.0, 1.0), CRowTarget{contextToUse, targetToEdit}
{
}

double CFontSizeProperty::getValue() const
{
    auto* label = dynamic_cast<juce::Label*>(&target);
    // 12 is only what the slider shows for a target that is not a label; setValue ignores such
    // targets.
    return label ? static_cast<double>(label->getFont().getHeight()) : 12.0;
}

void CFontSizeProperty::setValue(double value)
{
    auto* label = dynamic_cast<juce::Label*>(&target);
    // A value equal to the current height returns early, so nothing is stored and no edit is
    // reported.
    if (!label || juce::approximatelyEqual(static_cast<double>(label->getFont().getHeight()), value)) return;
    label->setFont(label->getFont().withHeight(static_cast<float>(value)));
    label->repaint();
    Store(target, PlayerLayout::Attr::fontHeight, value);
    context.listener.EditDone(MergeKey("font size", target));
}

CJustificationProperty::CJustificationProperty(CDesignContext& contextToUse, juce::Component& targetToEdit)
    : juce::ChoicePropertyComponent("alignment"), CRowTarget{contextToUse, targetToEdit}
{
    choices.addArray({"left", "right", "centred"});
}

int CJustificationProperty::ChoiceOf(int flags)
{
    // Right is tested first. For example, 34 (right plus vertical centre) gives 1, "right", and 36
    // gives 2, "centred".
    if (flags & 2) return 1;
    if (flags & (4 | 32)) return 2;
    return 0;
}

int CJustificationProperty::getIndex() const
{
    auto* label = dynamic_cast<juce::Label*>(&target);
    // A target that is not a label shows "left".
    return label ? ChoiceOf(label->getJustificationType().getFlags()) : 0;
}

void CJustificationProperty::setIndex(int index)
{
    auto* label = dynamic_cast<juce::Label*>(&target);
    // Indices outside 0..2 are ignored, which matches the three entries of flagsOfChoice.
    if (!label || !juce::isPositiveAndBelow(index, 3)) return;
    const int flags = flagsOfChoice[index];
    label->setJustificationType(juce::Justification(flags));
    label->repaint();
    // The stored value is the flag number, for example 36 for centred, not the choice index.
    Store(target, PlayerLayout::Attr::justification, flags);
    context.listener.EditDone({});
}
