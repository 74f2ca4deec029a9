// A row that shows a fixed text (the names of the selected samples).
//
// Message thread.
#pragma once

#include "properties/CPropertyCommit.h"

class CLabelProperty : public juce::PropertyComponent
{
public:
    CLabelProperty(const juce::String& name, const juce::String& tooltip, const juce::String& text);

    void refresh() override {}
    void resized() override;
    const juce::Label& GetLabel() const { return label; }

private:
    juce::Label label;
};
