// The "background" row: chooses the skin image file, makes it the preview's
// background (the panel takes its size) and stores the file's name and bytes
// in the instrument as its player skin.
//
// Threads: message thread only.
#pragma once

#include "designer/CDesignContext.h"

class CFileProperty : public juce::ButtonPropertyComponent
{
public:
    explicit CFileProperty(CDesignContext& context);

    juce::String getButtonText() const override;
    void buttonClicked() override;
    // What a click does once file is chosen; false (after the message) when
    // the file is refused.
    bool UseSkinFile(const juce::File& file);

private:
    CDesignContext& context;
};
