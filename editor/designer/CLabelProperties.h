// The text rows of labels and buttons: "title" (label text or button
// caption), and for labels "font", "font size" and "alignment". Each reads
// the widget, applies a change to it at once and keeps it as the layout
// property the writer stores. A target of another class shows an empty or
// default value and ignores changes.
//
// Threads: message thread only.
#pragma once

#include "designer/CDesignContext.h"

class CTitleProperty : public juce::TextPropertyComponent, private CRowTarget
{
public:
    CTitleProperty(CDesignContext& context, juce::Component& target);
    juce::String getText() const override;
    void setText(const juce::String& text) override;
};

class CFontProperty : public juce::ChoicePropertyComponent, private CRowTarget
{
public:
    // A newly chosen typeface is applied at this height (stored too).
    static constexpr float newTypefaceHeight = 20.0f;

    CFontProperty(CDesignContext& context, juce::Component& target);
    int getIndex() const override;
    void setIndex(int index) override;
};

class CFontSizeProperty : public juce::SliderPropertyComponent, private CRowTarget
{
public:
    CFontSizeProperty(CDesignContext& context, juce::Component& target);
    double getValue() const override;
    void setValue(double value) override;
};

class CJustificationProperty : public juce::ChoicePropertyComponent, private CRowTarget
{
public:
    // "left", "right", "centred" as the framework's justification flags.
    static constexpr int flagsOfChoice[] = {1, 2, 36};

    CJustificationProperty(CDesignContext& context, juce::Component& target);
    int getIndex() const override;
    void setIndex(int index) override;
    // The choice that shows flags: right when flag 2 is set, centred when 4
    // or 32 is, else left.
    static int ChoiceOf(int flags);
};
