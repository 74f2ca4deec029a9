/*
 * Runs the editor as a framework application. The constructor raises the open-file limit, and
 * initialise installs the look-and-feel, shows a main window built with the dialogs and opens any
 * project named on the command line. Later instances hand their command lines to the same window.
 * Quit requests go to the window when one exists, and unhandled exceptions are shown in a message
 * box.
 */
#include "app/CEditorApp.h"

#include "document/CMainComponent.h"

#include <ZUL/ZUL.h>

namespace
{
// Projects with many samples keep many files open while they load.
constexpr int maxOpenFiles = 2048;
} // namespace

CEditorApp::CEditorApp()
{
    // The limit is raised in the constructor, before initialise creates the window that opens
    // projects.
    ZULUtil::setMaxFileLimit(maxOpenFiles);
}

juce::String CEditorApp::ProjectPathFromCommandLine(const juce::String& commandLine)
{
    // The line is trimmed before and after removing the quotes, so `  "x y"  ` gives x y and a
    // blank line gives an empty path.
    return commandLine.trim().unquoted().trim();
}

juce::String CEditorApp::ExceptionTitle(const juce::String& sourceFile, int line)
{
    return "Valdor Sampler Editor Exceptioin at " + sourceFile + " line " + juce::String(line);
}

void CEditorApp::initialise(const juce::String& commandLine)
{
    juce::LookAndFeel::setDefaultLookAndFeel(&lookAndFeel);
    mainWindow = std::make_unique<CMainWindow>(dialogs);
    mainWindow->setVisible(true);
    OpenFromCommandLine(commandLine);
}

void CEditorApp::shutdown()
{
    // The window is destroyed first, while the look-and-feel it was drawn with is still the
    // default; only then is the default cleared.
    mainWindow.reset();
    juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
}

void CEditorApp::anotherInstanceStarted(const juce::String& commandLine)
{
    OpenFromCommandLine(commandLine);
}

void CEditorApp::systemRequestedQuit()
{
    // When a window exists it decides how to answer the request; without one the application quits
    // at once.
    if (mainWindow != nullptr)
        mainWindow->RequestQuit();
    else
        quit();
}

void CEditorApp::unhandledException(const std::exception* exception, const juce::String& sourceFile, int line)
{
    juce::NativeMessageBox::showMessageBox(juce::MessageBoxIconType::NoIcon, ExceptionTitle(sourceFile, line),
                                           exception != nullptr ? juce::String(exception->what())
                                                                : juce::String());
}

void CEditorApp::OpenFromCommandLine(const juce::String& commandLine)
{
    const juce::String path = ProjectPathFromCommandLine(commandLine);
    // An empty path or a missing window does nothing.
    if (path.isNotEmpty() && mainWindow != nullptr) mainWindow->GetMainComponent().Open(path);
}
