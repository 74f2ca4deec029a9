/*
 * Builds the editor's main window, which is the only target of every editor command and the
 * factory for toolbar items. The constructor takes the command manager from the menu, makes this
 * window its first target and hooks the key mappings to the window. It then creates the main
 * component, installs it as content the window does not own, and adds the toolbar as that
 * component's child. perform handles exit, the manual and the recent-file slots itself and passes
 * every other id to the main component. A 200 ms timer copies the same enabled state onto the
 * toolbar buttons, and the destructor undoes the constructor's steps with the timer stopped first.
 */
#include "app/CMainWindow.h"

#include "app/EditorCommandTable.h"
#include "app/EditorCommands.h"
#include "app/EditorDocumentation.h"
#include "app/EditorToolbar.h"
#include "dialogs/CDialogs.h"
#include "document/CEditorSettings.h"
#include "document/CMainComponent.h"

namespace
{
const juce::Colour windowBackground(211, 211, 211);
constexpr int commandRefreshMilliseconds = 200;

// The recent projects as stored when the window is created; the menu keeps
// them for the whole run.
juce::StringArray StoredRecentFiles()
{
    // When no settings file can be opened, the menu gets an empty list and so starts with no
    // recent paths.
    const std::unique_ptr<juce::PropertiesFile> settings = CEditorSettings::OpenAppSettings();
    return settings != nullptr ? CEditorSettings::ReadRecentFiles(*settings) : juce::StringArray();
}
} // namespace

CMainWindow::CMainWindow(CDialogs& dialogsToUse)
    : juce::DocumentWindow(InitialTitle, windowBackground, juce::DocumentWindow::allButtons, true),
      quitApplication([] { juce::JUCEApplicationBase::quit(); }), dialogs(dialogsToUse),
      menu(StoredRecentFiles())
{
    toolbar.setVertical(false);

    juce::ApplicationCommandManager& commands = menu.GetCommandManager();
    // Because getNextCommandTarget returns null, the target the manager asks first is also the
    // last one it asks.
    commands.setFirstCommandTarget(this);
    setMenuBar(&menu, MenuBarHeight);
    // The destructor removes this listener before the menu, and with it the key mappings, is
    // destroyed.
    addKeyListener(commands.getKeyMappings());

    mainComponent = std::make_unique<CMainComponent>(*this, dialogs);
    mainComponent->onQuitReady = [this] { quitApplication(); };
    // The content is not owned because the unique_ptr owns the component; the destructor clears
    // the content before resetting that pointer.
    setContentNonOwned(mainComponent.get(), false);
    mainComponent->addAndMakeVisible(toolbar);

    setUsingNativeTitleBar(true);
    setResizable(true, false);
    // Also raises a stored size below the minimum.
    setResizeLimits(MinimumWidth, MinimumHeight, MaximumSize, MaximumSize);
    // Brings the new window in front of the others.
    setAlwaysOnTop(true);
    setAlwaysOnTop(false);

    // This runs only after the menu exists, because createItem binds each button to the menu's
    // command manager.
    toolbar.addDefaultItems(*this);
    startTimer(commandRefreshMilliseconds);
}

CMainWindow::~CMainWindow()
{
    // Stopping the timer first means no later callback reads the toolbar or the main component
    // while they are taken apart.
    stopTimer();
    // The buttons listen to the command manager, which goes before the toolbar.
    toolbar.clear();
    if (mainComponent != nullptr) mainComponent->removeChildComponent(&toolbar);
    // The content is detached before the component is deleted, so the window never holds a pointer
    // to a deleted component.
    clearContentComponent();
    mainComponent.reset();
    removeKeyListener(menu.GetCommandManager().getKeyMappings());
    setMenuBar(nullptr);
}

void CMainWindow::RequestQuit()
{
    // A false result does not end the quit sequence; quitApplication can still be reached later
    // through onQuitReady.
    if (mainComponent->RequestQuit()) quitApplication();
}

void CMainWindow::closeButtonPressed()
{
    RequestQuit();
}

void CMainWindow::resized()
{
    // The toolbar spans the full width of the top strip, in the coordinates of the main component
    // that holds it.
    toolbar.setBounds(0, 0, getWidth(), EditorToolbar::height);
    juce::DocumentWindow::resized();
}

void CMainWindow::getAllCommands(juce::Array<juce::CommandID>& commands)
{
    // This adds every id from 4097 to 4120, including 4102, 4103 and 4105, which no enum entry
    // names.
    for (int id = EditorCommand::first; id <= EditorCommand::last; ++id)
        commands.add(id);
}

void CMainWindow::getCommandInfo(juce::CommandID commandId, juce::ApplicationCommandInfo& result)
{
    // The info starts as what the menu registered (text, category, keys and flags). The main
    // component's current activity then replaces the active state, and its text replaces the label
    // when that text is not empty.
    if (const juce::ApplicationCommandInfo* added = menu.GetCommandManager().getCommandForID(commandId))
        result = *added;
    if (mainComponent != nullptr)
    {
        result.setActive(mainComponent->IsCommandEnabled(commandId));
        const juce::String text = mainComponent->GetCommandText(commandId);
        if (text.isNotEmpty()) result.shortName = text;
    }
}

bool CMainWindow::perform(const juce::ApplicationCommandTarget::InvocationInfo& info)
{
    const int id = info.commandID;
    switch (id)
    {
    case EditorCommand::exit:
        RequestQuit();
        return true;
    case EditorCommand::documentation:
        EditorDocumentation::Open(dialogs);
        return true;
    default:
        break;
    }
    if (EditorCommandTable::IsRecentFileCommand(id))
    {
        // Exactly the project the menu shows; Open reports a vanished file.
        const int slot = id - EditorCommand::recentFile0;
        // A slot past the stored list does nothing but still counts as handled. For example, with
        // two stored paths, 4117 gives slot 2, which fails the test 2 < 2.
        if (slot < menu.GetRecentFiles().size()) mainComponent->Open(menu.GetRecentFiles()[slot]);
        return true;
    }
    // Every other id, about and update check included, goes to the main component, and its result
    // tells the manager whether the command was handled.
    return mainComponent->PerformCommand(id);
}

void CMainWindow::getAllToolbarItemIds(juce::Array<int>& ids)
{
    // Only rows marked onToolbar are offered, plus the separator bar.
    for (const EditorCommandRow& row : EditorCommandTable::Rows())
        if (row.onToolbar) ids.add(row.id);
    ids.add(separatorBarId);
}

void CMainWindow::getDefaultItemSet(juce::Array<int>& ids)
{
    ids.addArray(EditorToolbar::DefaultItems());
}

juce::ToolbarItemComponent* CMainWindow::createItem(int itemId)
{
    // This returns null for ids that have no toolbar row; the toolbar takes ownership of any
    // component it gets back.
    return EditorToolbar::CreateButton(itemId, menu.GetCommandManager());
}

bool CMainWindow::IsCommandActive(int commandId) const
{
    // While no main component exists, every command counts as active.
    return mainComponent == nullptr || mainComponent->IsCommandEnabled(commandId);
}

void CMainWindow::timerCallback()
{
    // The buttons are polled rather than notified. Separators fail the cast and are skipped.
    for (int i = 0; i < toolbar.getNumItems(); ++i)
        if (auto* button = dynamic_cast<juce::ToolbarButton*>(toolbar.getItemComponent(i)))
            button->setEnabled(IsCommandActive(button->getCommandID()));
}
