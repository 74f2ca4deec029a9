// A CDialogs that answers from a script and records every dialog it was asked
// to show, so editor flows run in tests without modal loops.
//
// Each kind of dialog takes its answers from its own queue, in order. A dialog
// without a scripted answer is answered as if the user cancelled it (OK/Cancel:
// Cancel, Yes/No/Cancel: cancel, options: Cancel, choosers: nothing chosen).
#pragma once

#include "dialogs/CDialogs.h"

#include <deque>
#include <functional>
#include <vector>

class ScriptedDialogs : public CDialogs
{
public:
    enum class Kind
    {
        message,
        information,
        okCancel,
        yesNoCancel,
        options,
        openFile,
        openFiles,
        saveFile,
        folder
    };

    struct Shown
    {
        Kind kind;
        juce::String text;   // the message, or the title of a chooser or options box
        juce::File start;    // choosers: the start folder or suggested file
        juce::String detail; // options: the message; choosers: the patterns
    };

    // Answers, consumed front first.
    std::deque<bool> okCancel;
    std::deque<Answer> yesNoCancel;
    std::deque<bool> options;
    std::deque<juce::File> openFile;
    std::deque<juce::Array<juce::File>> openFiles;
    std::deque<juce::File> saveFile;
    std::deque<juce::File> folder;
    // Runs while an options box shows, before it is answered (e.g. to set sliders).
    std::function<void(juce::Component&)> onOptions;
    // Runs while any dialog shows, before it is answered (e.g. to look at the editor meanwhile).
    std::function<void(const Shown&)> onShow;

    // Everything shown so far, in order.
    std::vector<Shown> shown;

    std::vector<Shown> ShownOf(Kind kind) const;
    size_t CountOf(Kind kind) const { return ShownOf(kind).size(); }
    juce::StringArray Messages() const; // the texts of the message boxes
    void Clear() { shown.clear(); }

    void ShowMessage(const juce::String& message) override;
    void ShowInformation(const juce::String& message) override;
    bool AskOkCancel(const juce::String& message) override;
    Answer AskYesNoCancel(const juce::String& message, juce::Component* associated) override;
    bool ShowOptions(const juce::String& title, const juce::String& message, juce::Component& content,
                     const juce::String& okButton, bool information) override;
    juce::File ChooseFileToOpen(const juce::String& title, const juce::File& start,
                                const juce::String& patterns) override;
    juce::Array<juce::File> ChooseFilesToOpen(const juce::String& title, const juce::File& start,
                                              const juce::String& patterns) override;
    juce::File ChooseFileToSave(const juce::String& title, const juce::File& suggested,
                                const juce::String& patterns) override;
    juce::File ChooseFolder(const juce::String& title, const juce::File& start) override;

private:
    void Record(Kind kind, const juce::String& text, const juce::File& start, const juce::String& detail);
};
