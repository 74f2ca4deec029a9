// Numbers the mouse gestures of the whole program, so that the changes one
// drag reports move by move become one undo step.
//
// Threads: message thread.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class CMouseGestures : private juce::MouseListener
{
public:
    CMouseGestures();
    ~CMouseGestures() override;
    CMouseGestures(const CMouseGestures&) = delete;
    CMouseGestures& operator=(const CMouseGestures&) = delete;

    // The number of the press that is held now (from 1); 0 when no mouse button is down.
    int Current() const;

private:
    void mouseDown(const juce::MouseEvent& e) override;

    int presses = 0;
};
