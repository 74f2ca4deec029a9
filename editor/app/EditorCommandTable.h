// The editor's command table: every command the menu bar, the toolbar and the
// keyboard shortcuts offer, in menu order, with its menu, text and key.
//
// Threads: message thread (the key codes are the framework's run-time values).
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

struct EditorCommandRow
{
    int id = 0;
    const char* category = "";
    const char* text = "";
    juce::KeyPress key;          // invalid: no shortcut
    bool separatorAfter = false; // the menu shows a separator after the item
    bool onToolbar = false;      // the command has a toolbar button
};

namespace EditorCommandTable
{
// The command-info flag bit that marks "a separator follows in the menu".
inline constexpr int separatorFlag = 16;

// The fixed commands in the order they are added to the command manager. The
// recent projects (recentFile0 ...) go between "Preferences..." and "Exit".
const std::vector<EditorCommandRow>& Rows();

// The second shortcut of a command that has one (Ctrl+Y redoes too); invalid for the others.
juce::KeyPress OtherKey(int commandId);

// Index in Rows() before which the recent-file commands are added.
int RecentFilesPosition();

// True for commands that the main component carries out (everything but quit,
// the manual, the about box, the update check and the recent projects).
bool IsDocumentCommand(int commandId);

// True for the recent-project slots.
bool IsRecentFileCommand(int commandId);
} // namespace EditorCommandTable
