/*
 * Counts every mouse press anywhere on the desktop through a global listener registered for the
 * object's whole lifetime. Current reports that count only while a button is held.
 */
#include "undo/CMouseGestures.h"

#include <limits>

CMouseGestures::CMouseGestures()
{
    juce::Desktop::getInstance().addGlobalMouseListener(this);
}

CMouseGestures::~CMouseGestures()
{
    juce::Desktop::getInstance().removeGlobalMouseListener(this);
}

int CMouseGestures::Current() const
{
    return juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown() ? presses : 0;
}

void CMouseGestures::mouseDown(const juce::MouseEvent&)
{
    // Wraps to 1, never to 0 (which means "no gesture").
    presses = presses == std::numeric_limits<int>::max() ? 1 : presses + 1;
}
