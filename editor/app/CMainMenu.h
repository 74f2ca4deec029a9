// The editor's menu bar and the owner of its command manager.
//
// At construction every command of the command table is added to the manager
// once, the recent projects (as stored when the program started) among them;
// the menus list each category's commands in the order they were added. The
// menus never change while the program runs.
//
// Threads: message thread.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class CMainMenu : public juce::MenuBarModel
{
public:
    // recentFiles: full paths, most recent first; the first three become
    // commands recentFile0 ... with the file's name as their text.
    explicit CMainMenu(const juce::StringArray& recentFiles);
    ~CMainMenu() override;

    juce::ApplicationCommandManager& GetCommandManager() { return commandManager; }
    // The paths behind the recent-file commands, in slot order.
    const juce::StringArray& GetRecentFiles() const { return recentFiles; }

    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex(int topLevelMenuIndex, const juce::String& menuName) override;
    void menuItemSelected(int, int) override {}

private:
    void AddCommand(int id, const juce::String& category, const juce::String& text, const juce::KeyPress& key,
                    bool separatorAfter);

    juce::ApplicationCommandManager commandManager;
    juce::StringArray recentFiles;
};
