// Every message box and file chooser of the editor goes through this
// interface: the program shows real modal dialogs (CNativeDialogs), tests
// answer with a script (tests/editor) without modal loops.
//
// Threads: message thread only.
#pragma once

#include <juce_core/juce_core.h>

namespace juce
{
class Component;
}

class CDialogs
{
public:
    virtual ~CDialogs() = default;

    enum class Answer
    {
        yes,
        no,
        cancel
    };

    // A box without icon titled "Valdor Sampler Editor" with one OK button.
    virtual void ShowMessage(const juce::String& message) = 0;
    // A box with the information icon titled "Valdor Sampler Editor" with one
    // OK button (the return key).
    virtual void ShowInformation(const juce::String& message) = 0;
    // A box without icon with OK and Cancel; true for OK.
    virtual bool AskOkCancel(const juce::String& message) = 0;
    // A question box with "Yes", "No", "Cancel" (closing it answers cancel).
    virtual Answer AskYesNoCancel(const juce::String& message, juce::Component* associated) = 0;

    // A question box (an information box when information is set) titled title
    // with message, the given component inside and the buttons okButton (return
    // key) and "Cancel"; true for okButton, false for Cancel or closing the box.
    virtual bool ShowOptions(const juce::String& title, const juce::String& message, juce::Component& options,
                             const juce::String& okButton = "OK", bool information = false) = 0;

    // File choosers. patterns: "*.qd2;*.QD2" style lists. An empty result (or
    // an empty array) means cancelled.
    virtual juce::File ChooseFileToOpen(const juce::String& title, const juce::File& start,
                                        const juce::String& patterns) = 0;
    virtual juce::Array<juce::File> ChooseFilesToOpen(const juce::String& title, const juce::File& start,
                                                      const juce::String& patterns) = 0;
    // With a warning before overwriting the chosen file.
    virtual juce::File ChooseFileToSave(const juce::String& title, const juce::File& suggested,
                                        const juce::String& patterns) = 0;
    virtual juce::File ChooseFolder(const juce::String& title, const juce::File& start) = 0;
};
