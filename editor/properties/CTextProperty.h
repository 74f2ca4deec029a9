// An editable text over one string field (instrument, vendor or group name).
//
// Message thread.
#pragma once

#include "properties/CPropertyCommit.h"

#include <string>

class CTextProperty : public juce::TextPropertyComponent
{
public:
    CTextProperty(CUIListener& listener, const juce::String& name, const juce::String& tooltip,
                  std::string* target);

    void setText(const juce::String& newText) override;
    juce::String getText() const override;
    void refresh() override;

private:
    CPropertyCommit commit;
    std::string* target;
};
