// The program's dialogs: the framework's modal message boxes and file
// choosers (the editor is built with modal loops permitted).
//
// Threads: message thread.
#pragma once

#include "dialogs/CDialogs.h"

// The program's CDialogs. Every method blocks the message thread until the user answers.
class CNativeDialogs : public CDialogs
{
public:
    // The title of the message, information, OK/Cancel and yes/no/cancel boxes; ShowOptions takes
    // its own title.
    static constexpr const char* Title = "Valdor Sampler Editor";

    void ShowMessage(const juce::String& message) override;
    void ShowInformation(const juce::String& message) override;
    bool AskOkCancel(const juce::String& message) override;
    Answer AskYesNoCancel(const juce::String& message, juce::Component* associated) override;
    // The default arguments are not repeated here. A call through a CNativeDialogs reference must
    // pass okButton and information, while a call through CDialogs gets the base class defaults.
    bool ShowOptions(const juce::String& title, const juce::String& message, juce::Component& options,
                     const juce::String& okButton, bool information) override;

    juce::File ChooseFileToOpen(const juce::String& title, const juce::File& start,
                                const juce::String& patterns) override;
    juce::Array<juce::File> ChooseFilesToOpen(const juce::String& title, const juce::File& start,
                                              const juce::String& patterns) override;
    juce::File ChooseFileToSave(const juce::String& title, const juce::File& suggested,
                                const juce::String& patterns) override;
    juce::File ChooseFolder(const juce::String& title, const juce::File& start) override;
};
