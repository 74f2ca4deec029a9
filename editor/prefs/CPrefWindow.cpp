/*
 * Wraps the preferences panel in a dialog window that starts hidden and stays off the desktop
 * until first shown. Closing only hides it, so the panel and its current page persist.
 */
#include "prefs/CPrefWindow.h"

#include "document/CToolWindow.h"
#include "prefs/CPrefComponent.h"

namespace
{
const juce::Colour WindowBackground{211, 211, 211};
constexpr bool escapeKeyCloses = true;
// Put on the desktop when first shown, like the editor's other windows.
constexpr bool addToDesktopNow = false;
} // namespace

CPrefWindow::CPrefWindow(juce::AudioDeviceManager& deviceManager)
    : juce::DialogWindow(Title, WindowBackground, escapeKeyCloses, addToDesktopNow)
{
    setUsingNativeTitleBar(true);
    setContentOwned(new CPrefComponent(deviceManager), true);
    centreWithSize(getWidth(), getHeight());
    setVisible(false);
}

void CPrefWindow::ToggleShowing()
{
    ToggleWindowShowing(*this);
}

CPrefComponent& CPrefWindow::GetPreferences()
{
    // The cast holds because the constructor sets a CPrefComponent as the owned content.
    return *static_cast<CPrefComponent*>(getContentComponent());
}

void CPrefWindow::closeButtonPressed()
{
    setVisible(false);
}
