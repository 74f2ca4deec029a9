/*
 * Edits a std::string as UTF-8 in both directions and, since a text entry is one edit, reports
 * CReport::names through Send at once.
 */
#include "properties/CTextProperty.h"

namespace
{
// Caps how many characters the editor accepts.
constexpr int maxNameLength = 256;
constexpr int rowHeight = 25;
} // namespace

CTextProperty::CTextProperty(CUIListener& listener, const juce::String& name, const juce::String& tooltip,
                             std::string* targetToEdit)
    : juce::TextPropertyComponent(name, maxNameLength, false), commit(listener, name, CReport::names),
      target(targetToEdit)
{
    setPreferredHeight(rowHeight);
    DescribeRow(*this, name, tooltip);
}

void CTextProperty::setText(const juce::String& newText)
{
    if (commit.IsBusy()) return;
    *target = newText.toStdString();
    // Redraws before Send, which may refresh every row.
    refresh();
    commit.Send();
}

juce::String CTextProperty::getText() const
{
    return juce::String::fromUTF8(target->c_str());
}

void CTextProperty::refresh()
{
    if (!commit.IsBusy()) juce::TextPropertyComponent::refresh();
}
