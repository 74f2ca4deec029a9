// The player's look-and-feel: the framework's version-3 look with the player's
// default colours and its own combo-box drawing.
//
// One instance, owned by the processor and made the desktop's default.
// Message thread.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class CLookAndFeel : public juce::LookAndFeel_V3
{
public:
    CLookAndFeel();

    void drawComboBox(juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                      int buttonW, int buttonH, juce::ComboBox& box) override;
    void drawMenuBarBackground(juce::Graphics& g, int width, int height, bool isMouseOverBar,
                               juce::MenuBarComponent& menuBar) override;
};
