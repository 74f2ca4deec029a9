/*
 * Builds the editor's side windows as hidden document windows that reach the desktop only when
 * first shown. They offer show, toggle and hide, and the two free functions hold the show and
 * toggle steps so that other top-level windows can share them.
 */
#include "document/CToolWindow.h"

namespace
{
const juce::Colour WindowBackground{211, 211, 211};
}

CToolWindow::CToolWindow(const juce::String& title, std::unique_ptr<juce::Component> content, bool resizable)
    // Not on the desktop until first shown: a hidden window that already has
    // a native peer can still be mapped by the X server.
    : juce::DocumentWindow(title, WindowBackground, juce::DocumentWindow::closeButton, false)
{
    setUsingNativeTitleBar(true);
    setContentOwned(content.release(), true);
    setResizable(resizable, resizable);
    centreWithSize(getWidth(), getHeight());
    setVisible(false);
}

void CToolWindow::ToggleShowing()
{
    ToggleWindowShowing(*this);
}

void CToolWindow::ShowInFront()
{
    ShowWindowInFront(*this);
}

void ShowWindowInFront(juce::TopLevelWindow& window)
{
    // The native peer is added here, not in the constructor, so the window stays off screen until
    // first asked for; toFront(true) also gives it keyboard focus.
    if (!window.isOnDesktop()) window.addToDesktop();
    window.setVisible(true);
    window.toFront(true);
}

void ToggleWindowShowing(juce::TopLevelWindow& window)
{
    if (window.isVisible())
        window.setVisible(false);
    else
        ShowWindowInFront(window);
}

void CToolWindow::closeButtonPressed()
{
    setVisible(false);
}

bool CToolWindow::keyPressed(const juce::KeyPress& key)
{
    // Escape hides the window and is consumed; every other key goes on to the base window.
    if (key == juce::KeyPress::escapeKey)
    {
        setVisible(false);
        return true;
    }
    return juce::DocumentWindow::keyPressed(key);
}
