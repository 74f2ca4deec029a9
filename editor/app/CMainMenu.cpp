/*
 * Builds the menu bar from the editor's command table. Every row is registered as a command in its
 * category, and the recent files are registered as commands at the table's recent-files position.
 * The menu bar lists the command manager's categories. Each menu holds its category's commands,
 * with a separator after any command registered with the separator flag.
 */
#include "app/CMainMenu.h"

#include "app/EditorCommandTable.h"
#include "app/EditorCommands.h"

CMainMenu::CMainMenu(const juce::StringArray& stored)
{
    // At most recentFileCount stored paths are kept; any beyond that are dropped.
    for (int i = 0; i < juce::jmin(stored.size(), static_cast<int>(EditorCommand::recentFileCount)); ++i)
        recentFiles.add(stored[i]);

    const auto& rows = EditorCommandTable::Rows();
    const int recentPosition = EditorCommandTable::RecentFilesPosition();
    // The loop runs one past the last row, so the recent files are still added when their position
    // is the end of the table.
    for (int row = 0; row <= static_cast<int>(rows.size()); ++row)
    {
        if (row == recentPosition)
            for (int slot = 0; slot < recentFiles.size(); ++slot)
                AddCommand(EditorCommand::recentFile0 + slot, "File",
                           juce::File(recentFiles[slot]).getFileName(), {}, slot == recentFiles.size() - 1);
        if (row < static_cast<int>(rows.size()))
        {
            const EditorCommandRow& command = rows[static_cast<size_t>(row)];
            AddCommand(command.id, command.category, command.text, command.key, command.separatorAfter);
        }
    }
    // Menus are rebuilt when the command states change (a job starts or ends).
    setApplicationCommandManagerToWatch(&commandManager);
}

CMainMenu::~CMainMenu()
{
    // Stops watching before the command manager member is destroyed after this body.
    setApplicationCommandManagerToWatch(nullptr);
}

void CMainMenu::AddCommand(int id, const juce::String& category, const juce::String& text,
                           const juce::KeyPress& key, bool separatorAfter)
{
    juce::ApplicationCommandInfo info(id);
    // The separator is stored as a flag in the command's info, which getMenuForIndex reads back to
    // add the separator.
    info.setInfo(text, {}, category, separatorAfter ? EditorCommandTable::separatorFlag : 0);
    // Both the row's own key and a second key from OtherKey are registered; either is skipped when
    // invalid.
    for (const juce::KeyPress& shortcut : {key, EditorCommandTable::OtherKey(id)})
        if (shortcut.isValid()) info.addDefaultKeypress(shortcut.getKeyCode(), shortcut.getModifiers());
    commandManager.registerCommand(info);
}

juce::StringArray CMainMenu::getMenuBarNames()
{
    return commandManager.getCommandCategories();
}

juce::PopupMenu CMainMenu::getMenuForIndex(int, const juce::String& menuName)
{
    juce::PopupMenu menu;
    for (const juce::CommandID id : commandManager.getCommandsInCategory(menuName))
    {
        menu.addCommandItem(&commandManager, id);
        const juce::ApplicationCommandInfo* info = commandManager.getCommandForID(id);
        if (info != nullptr && (info->flags & EditorCommandTable::separatorFlag) != 0) menu.addSeparator();
    }
    return menu;
}
