// The option row ("toggle" of a button, "show labels" of a keyboard, "alpha
// mode" of a level meter: layout property "3") and the "note" row of a button
// (property "10", the note its trigger-note action plays).
//
// Threads: message thread only.
#pragma once

#include "designer/CDesignContext.h"

class COptionProperty : public juce::BooleanPropertyComponent, private CRowTarget
{
public:
    COptionProperty(CDesignContext& context, juce::Component& target, const juce::String& name);
    bool getState() const override;
    void setState(bool newState) override;
};

class CButtonNoteProperty : public juce::SliderPropertyComponent, private CRowTarget
{
public:
    CButtonNoteProperty(CDesignContext& context, juce::Component& target);
    double getValue() const override;
    void setValue(double value) override;
};
