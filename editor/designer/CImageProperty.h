// The "image" row of a control that shows an image (film-strip knob, fader
// thumb, image button, level meter): a button that chooses an image file,
// stores it in the panel once under the hash of its path and points the
// control at it.
//
// Threads: message thread only.
#pragma once

#include "designer/CDesignContext.h"

class CImageProperty : public juce::ButtonPropertyComponent
{
public:
    CImageProperty(CDesignContext& context, juce::Component& target, const juce::String& name);

    juce::String getButtonText() const override { return "choose image ..."; }
    void buttonClicked() override;
    // What a click does once file is chosen; false (after the message) when
    // the file is refused.
    bool UseImageFile(const juce::File& file);

private:
    CDesignContext& context;
    juce::Component& target;
};
