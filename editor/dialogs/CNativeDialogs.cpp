/*
 * Implements CDialogs with the framework's synchronous alert windows and file choosers. Each call
 * blocks in a modal loop until the user answers. Every file chooser returns an empty File, or an
 * empty array, when the user cancels. The fixed boxes use Title, while ShowOptions takes its
 * caller's title.
 */
#include "dialogs/CNativeDialogs.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
// The desktop's own chooser where one is installed, else the framework's.
constexpr bool useNativeChooser = true;
} // namespace

void CNativeDialogs::ShowMessage(const juce::String& message)
{
    // The button text is left to the framework's default.
    juce::AlertWindow::showMessageBox(juce::MessageBoxIconType::NoIcon, Title, message);
}

void CNativeDialogs::ShowInformation(const juce::String& message)
{
    juce::AlertWindow::showMessageBox(juce::MessageBoxIconType::InfoIcon, Title, message, "OK");
}

bool CNativeDialogs::AskOkCancel(const juce::String& message)
{
    return juce::AlertWindow::showOkCancelBox(juce::MessageBoxIconType::NoIcon, Title, message, "OK",
                                              "Cancel", nullptr, nullptr);
}

CDialogs::Answer CNativeDialogs::AskYesNoCancel(const juce::String& message, juce::Component* associated)
{
    // The box answers 1 for the first button, 2 for the second, 0 for cancel or close.
    const int result = juce::AlertWindow::showYesNoCancelBox(
        juce::MessageBoxIconType::QuestionIcon, Title, message, "Yes", "No", "Cancel", associated, nullptr);
    // For example, 2 gives no; any result other than 1 or 2, including closing the box, gives
    // cancel.
    return result == 1 ? Answer::yes : result == 2 ? Answer::no : Answer::cancel;
}

bool CNativeDialogs::ShowOptions(const juce::String& title, const juce::String& message,
                                 juce::Component& options, const juce::String& okButton, bool information)
{
    // Cancel is 0, the same result the loop gives when the box is dismissed without a button, so
    // closing the box reads as cancel.
    constexpr int okResult = 1, cancelResult = 0;
    juce::AlertWindow box(title, message,
                          information ? juce::MessageBoxIconType::InfoIcon : juce::MessageBoxIconType::QuestionIcon);
    // The box lives on the stack, and the caller's component is added to it by pointer.
    box.addCustomComponent(&options);
    box.addButton(okButton, okResult, juce::KeyPress(juce::KeyPress::returnKey));
    box.addButton("Cancel", cancelResult, juce::KeyPress(juce::KeyPress::escapeKey));
    const int result = box.runModalLoop();
    // The options component belongs to the caller.
    for (int i = box.getNumCustomComponents(); --i >= 0;)
        if (box.getCustomComponent(i) == &options) box.removeCustomComponent(i);
    return result == okResult;
}

juce::File CNativeDialogs::ChooseFileToOpen(const juce::String& title, const juce::File& start,
                                            const juce::String& patterns)
{
    juce::FileChooser chooser(title, start, patterns, useNativeChooser);
    // browseForFileToOpen returns false on cancel, which becomes an empty File.
    return chooser.browseForFileToOpen() ? chooser.getResult() : juce::File();
}

juce::Array<juce::File> CNativeDialogs::ChooseFilesToOpen(const juce::String& title, const juce::File& start,
                                                          const juce::String& patterns)
{
    juce::FileChooser chooser(title, start, patterns, useNativeChooser);
    return chooser.browseForMultipleFilesToOpen() ? chooser.getResults() : juce::Array<juce::File>();
}

juce::File CNativeDialogs::ChooseFileToSave(const juce::String& title, const juce::File& suggested,
                                            const juce::String& patterns)
{
    juce::FileChooser chooser(title, suggested, patterns, useNativeChooser);
    // Passing true asks the chooser to warn before overwriting, as CDialogs promises for this
    // method.
    return chooser.browseForFileToSave(true) ? chooser.getResult() : juce::File();
}

juce::File CNativeDialogs::ChooseFolder(const juce::String& title, const juce::File& start)
{
    juce::FileChooser chooser(title, start, {}, useNativeChooser);
    // No patterns are given, since only folders can be chosen.
    return chooser.browseForDirectory() ? chooser.getResult() : juce::File();
}
