// A combo box over one or more int32 fields: choice i stores i. Shows the first
// target's choice, writes all.
//
// Message thread.
#pragma once

#include "properties/CPropertyCommit.h"

#include <vector>

class CChoiceProperty : public juce::ChoicePropertyComponent
{
public:
    CChoiceProperty(CUIListener& listener, const juce::String& name, const juce::String& tooltip,
                    const juce::StringArray& choices, std::vector<int32_t*> targets, CReport report);

    void setIndex(int newIndex) override;
    int getIndex() const override;
    void refresh() override;

private:
    CPropertyCommit commit;
    std::vector<int32_t*> targets;
};
