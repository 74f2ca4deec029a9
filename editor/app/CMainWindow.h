// The editor's main window: title bar, menu bar, toolbar and the main
// component as its content. It is the one target of every editor command:
// quitting, the manual and the recent projects are handled here, everything
// else goes to the main component.
//
// Owns, in this order, the toolbar (a child of the main component, placed over
// its top strip), the menu with the command manager, and the main component.
// Threads: message thread.
#pragma once

#include "app/CMainMenu.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class CDialogs;
class CMainComponent;

class CMainWindow : public juce::DocumentWindow,
                    public juce::ApplicationCommandTarget,
                    public juce::ToolbarItemFactory,
                    private juce::Timer
{
public:
    static constexpr const char* InitialTitle = "Valdor Samlper Editor";
    static constexpr int MinimumWidth = 1000, MinimumHeight = 700, MaximumSize = 10000;
    static constexpr int MenuBarHeight = 22;

    // Builds the window, its menu and toolbar and the main component (which
    // restores the stored window position and sets the title).
    explicit CMainWindow(CDialogs& dialogs);
    ~CMainWindow() override;

    // The quit sequence: the main component's save prompt, then quit at once,
    // after the save it started, or not at all.
    void RequestQuit();
    // What quitting does; the program quits the application (tests replace it).
    std::function<void()> quitApplication;

    CMainComponent& GetMainComponent() { return *mainComponent; }
    CMainMenu& GetMenu() { return menu; }
    juce::Toolbar& GetToolbar() { return toolbar; }

    void closeButtonPressed() override;
    void resized() override;

    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
    void getAllCommands(juce::Array<juce::CommandID>& commands) override;
    void getCommandInfo(juce::CommandID commandId, juce::ApplicationCommandInfo& result) override;
    bool perform(const juce::ApplicationCommandTarget::InvocationInfo& info) override;

    void getAllToolbarItemIds(juce::Array<int>& ids) override;
    void getDefaultItemSet(juce::Array<int>& ids) override;
    juce::ToolbarItemComponent* createItem(int itemId) override;

private:
    // As the main component has it (false for commands that touch the
    // instrument while a job runs).
    bool IsCommandActive(int commandId) const;
    // Commands are enabled or disabled as jobs start and end. Menus and keys
    // ask when they are used; the toolbar buttons are set from here.
    void timerCallback() override;

    CDialogs& dialogs;
    juce::Toolbar toolbar;
    CMainMenu menu;
    std::unique_ptr<CMainComponent> mainComponent;
};
