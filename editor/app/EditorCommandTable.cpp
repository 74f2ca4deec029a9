/*
 * Holds the editor's fixed command table as a function-local static vector, built on the first
 * call and shared by every later call, together with small queries over it. Each row gives an id,
 * a menu category, the text, a key and the separator and toolbar flags. RecentFilesPosition finds
 * where the recent-file slots are spliced into the menu order. The predicates classify ids either
 * by membership in the table or by their id range.
 */
#include "app/EditorCommandTable.h"

#include "app/EditorCommands.h"

#include <algorithm>

namespace EditorCommandTable
{

const std::vector<EditorCommandRow>& Rows()
{
    using juce::KeyPress;
    using juce::ModifierKeys;
    // commandModifier is Ctrl on most platforms and Cmd on macOS.
    constexpr int ctrl = ModifierKeys::commandModifier;
    constexpr int shift = ModifierKeys::shiftModifier;
    // A default KeyPress is invalid and marks the rows that have no shortcut.
    const KeyPress none;

    // The table is built once; the local constants above are read only during this first
    // initialization.
    static const std::vector<EditorCommandRow> rows{
        {EditorCommand::newInstrument, "File", "New", KeyPress('n', ctrl, 0), false, true},
        {EditorCommand::open, "File", "Open...", KeyPress('o', ctrl, 0), false, true},
        {EditorCommand::importExs, "File", "Import EXS24 file ...", KeyPress('e', ctrl, 0), false, false},
        {EditorCommand::importForeign, "File", "Import SFZ, SF2 or DecentSampler file ...", none, false,
         false},
        {EditorCommand::save, "File", "Save", KeyPress('s', ctrl, 0), false, true},
        {EditorCommand::saveAs, "File", "Save As...", KeyPress('s', ctrl | shift, 0), true, true},
        {EditorCommand::exportInstrument, "File", "Export...", KeyPress(KeyPress::F5Key), true, true},
        {EditorCommand::preferences, "File", "Preferences...", KeyPress(',', ctrl, 0), true, true},
        {EditorCommand::exit, "File", "Exit", none, false, false},
        {EditorCommand::undo, "Edit", "Undo", KeyPress('z', ctrl, 0), false, true},
        {EditorCommand::redo, "Edit", "Redo", KeyPress('z', ctrl | shift, 0), true, true},
        {EditorCommand::addGroup, "Edit", "Add Group", KeyPress(KeyPress::F2Key), false, true},
        {EditorCommand::addSamples, "Edit", "Add Samples...", KeyPress(KeyPress::F3Key), true, true},
        {EditorCommand::toggleView, "Edit", "Toggle Table/Map View", KeyPress(KeyPress::F4Key), true, true},
        {EditorCommand::guiEditor, "Edit", "Player GUI Editor ...", KeyPress(KeyPress::F7Key), false, true},
        {EditorCommand::about, "Help", "About Valdor Samlper...", none, false, true},
        {EditorCommand::checkForUpdates, "Help", "Check For Updates...", none, false, false},
        {EditorCommand::documentation, "Help", "Documentation...", KeyPress(KeyPress::F1Key), false, false},
    };
    return rows;
}

juce::KeyPress OtherKey(int commandId)
{
    // Only redo has a second key; its primary key, Ctrl+Shift+Z, stays in its row.
    if (commandId == EditorCommand::redo) return juce::KeyPress('y', juce::ModifierKeys::commandModifier, 0);
    return {};
}

int RecentFilesPosition()
{
    const auto& rows = Rows();
    // Exit is the ninth row, so this returns 8 and the recent files land right after Preferences.
    // Without an Exit row the result would be the row count.
    const auto exitRow = std::find_if(
        rows.begin(), rows.end(), [](const EditorCommandRow& row) { return row.id == EditorCommand::exit; });
    return static_cast<int>(exitRow - rows.begin());
}

bool IsRecentFileCommand(int commandId)
{
    // The range is half-open: 4115, 4116 and 4117 match, and 4118 (undo) does not.
    return commandId >= EditorCommand::recentFile0 &&
           commandId < EditorCommand::recentFile0 + EditorCommand::recentFileCount;
}

bool IsDocumentCommand(int commandId)
{
    // The four ids handled outside the main component are excluded first. Any other id counts only
    // if it is a table row, so the recent-file slots, which are not in the table, return false.
    switch (commandId)
    {
    case EditorCommand::exit:
    case EditorCommand::documentation:
    case EditorCommand::about:
    case EditorCommand::checkForUpdates:
        return false;
    default:
    {
        const auto& rows = Rows();
        return std::any_of(rows.begin(), rows.end(),
                           [commandId](const EditorCommandRow& row) { return row.id == commandId; });
    }
    }
}

} // namespace EditorCommandTable
