// A Yes/No button over one or more int32 fields (shows whether the first is
// non-zero, writes 1 or 0 into all), or, in the group form, the "Selected" /
// "Not selected" state of a group, which a click toggles through the main
// component; the group form shows the new state at the next refresh of the rows.
//
// Message thread.
#pragma once

#include "properties/CPropertyCommit.h"

#include <ZUL/ZUL.h>

#include <vector>

class CBooleanProperty : public juce::BooleanPropertyComponent
{
public:
    CBooleanProperty(CUIListener& listener, const juce::String& name, const juce::String& tooltip,
                     std::vector<int32_t*> targets, CReport report = CReport::remap);
    CBooleanProperty(CUIListener& listener, const juce::String& name, const juce::String& tooltip,
                     ZGroup* group);

    void setState(bool newState) override;
    bool getState() const override;
    void refresh() override;

private:
    CPropertyCommit commit;
    std::vector<int32_t*> targets;
    ZGroup* group = nullptr;
};
