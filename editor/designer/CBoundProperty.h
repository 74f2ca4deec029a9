// The "bounds" row of a control (x, y, width, height) and the "size" row of
// the panel (width, height), as numbers joined by commas. Entries are kept
// within what the layout reader accepts.
//
// Threads: message thread only.
#pragma once

#include "designer/CDesignContext.h"

class CBoundProperty : public juce::TextPropertyComponent
{
public:
    // target: a control, or the panel itself for the "size" row.
    CBoundProperty(CDesignContext& context, juce::Component& target, const juce::String& name);

    juce::String getText() const override;
    void setText(const juce::String& text) override;

private:
    bool IsPanel() const { return &target == &context.panel; }

    CDesignContext& context;
    juce::Component& target;
};
