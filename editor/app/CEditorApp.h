// The editor program: look-and-feel, dialogs and the main window, and the
// framework's application events (command line, another instance, quit
// requests, unhandled exceptions).
//
// Threads: message thread.
#pragma once

#include "app/CMainWindow.h"
#include "dialogs/CNativeDialogs.h"
#include "ui/ui.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class CEditorApp : public juce::JUCEApplication
{
public:
    CEditorApp();

    // The project a command line names: the line without surrounding blanks and
    // double or single quotes; empty for none.
    static juce::String ProjectPathFromCommandLine(const juce::String& commandLine);
    // The title of the box that reports an unhandled exception.
    static juce::String ExceptionTitle(const juce::String& sourceFile, int line);

    const juce::String getApplicationName() override { return "Valdor Sampler"; }
    const juce::String getApplicationVersion() override { return "2.3"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise(const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted(const juce::String& commandLine) override;
    void systemRequestedQuit() override;
    void unhandledException(const std::exception* exception, const juce::String& sourceFile,
                            int line) override;

private:
    void OpenFromCommandLine(const juce::String& commandLine);

    CLookAndFeel lookAndFeel;
    CNativeDialogs dialogs;
    std::unique_ptr<CMainWindow> mainWindow;
};
