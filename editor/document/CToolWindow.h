// A window of the editor beside the main window (the player GUI editor):
// light grey, close button only, hidden instead of closed, Escape hides it
// too. It owns its content.
//
// Threads: message thread only.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class CToolWindow : public juce::DocumentWindow
{
public:
    // resizable: with a corner resizer.
    CToolWindow(const juce::String& title, std::unique_ptr<juce::Component> content, bool resizable);

    // Shows the window in front, or hides it when it is showing.
    void ToggleShowing();
    // Shows the window and brings it to the front.
    void ShowInFront();

    void closeButtonPressed() override;
    bool keyPressed(const juce::KeyPress& key) override;
};

// Showing and hiding the editor's windows that reach the desktop only when
// first shown (this one and the preferences window).
void ShowWindowInFront(juce::TopLevelWindow& window);
// Shows window in front, or hides it when it is showing.
void ToggleWindowShowing(juce::TopLevelWindow& window);
