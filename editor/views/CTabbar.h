// The group tabs above the sample views: one tab per group of the instrument,
// sky blue when the group is selected (plays), light grey otherwise. Clicking a
// tab makes its group current; right-clicking offers selecting, deleting and
// moving the group.
//
// Holds the instrument and the listener, both not owned. Message thread.
#pragma once

#include "document/CUIListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

class CTabbar : public juce::TabbedButtonBar
{
public:
    enum MenuItem
    {
        deleteItem = 1,
        toggleSelectionItem = 2,
        moveForwardItem = 3,
        moveBackwardItem = 4
    };

    CTabbar(ZInstrument& instrument, CUIListener& listener);

    // Rebuilds every tab and makes the current group's tab current.
    void Fill();
    // Colours and names of the existing tabs.
    void Update();
    // What the tab's popup menu does with the chosen item (0: dismissed).
    void PerformTabMenuItem(int tabIndex, int itemId);

    void currentTabChanged(int newCurrentTabIndex, const juce::String& newCurrentTabName) override;
    void popupMenuClickOnTab(int tabIndex, const juce::String& tabName) override;

private:
    ZInstrument& instrument;
    CUIListener& listener;
    bool filling = false; // tab changes made by Fill are not the user's
};
