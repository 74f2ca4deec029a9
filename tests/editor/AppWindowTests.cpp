// The main window as the program builds it: first-start defaults, stored
// window sizes, the toolbar, recent projects across starts, the quit sequence
// and command states while a job runs. Each test starts with its own empty
// settings folder.
#include "AppFixture.h"
#include "app/CMainWindow.h"
#include "document/CEditorSettings.h"
#include "document/CMainComponent.h"

#include <memory>

namespace
{
// A window title is the project's name without its extension plus this suffix, so Two.qd2 shows as
// "Two" plus the suffix and a new project as "Untitled" plus it.
const juce::String productTitle = " - Valdor Sampler Editor";

struct Start
{
    explicit Start(CDialogs& dialogs) : window(std::make_unique<CMainWindow>(dialogs))
    {
        // Quitting is counted instead of ending the process, so a test can see whether and how
        // often the quit sequence reached its end.
        window->quitApplication = [this] { ++quitCount; };
    }
    CMainComponent& Content() { return window->GetMainComponent(); }
    // With false, invokeDirectly runs the command at once rather than posting it to the message
    // loop.
    void Invoke(int commandId) { window->GetMenu().GetCommandManager().invokeDirectly(commandId, false); }
    bool IsEnabled(int commandId)
    {
        juce::ApplicationCommandInfo info(commandId);
        // The window fills the flags as it computes them at the time of the call, so the answer
        // follows whether the instrument is busy then.
        window->getCommandInfo(commandId, info);
        return (info.flags & juce::ApplicationCommandInfo::isDisabled) == 0;
    }

    std::unique_ptr<CMainWindow> window;
    int quitCount = 0;
};

// Writes one value into the application settings before a window starts; since the fixture moved
// XDG_CONFIG_HOME, the file lands in the test's own folder.
void StoreSetting(const char* key, const juce::String& value)
{
    const std::unique_ptr<juce::PropertiesFile> settings = CEditorSettings::OpenAppSettings();
    settings->setValue(key, value);
    ASSERT_TRUE(settings->saveIfNeeded());
}
} // namespace

class AppWindow : public AppFixture
{
protected:
    // Opens a project and waits until its load has ended.
    void OpenAndWait(Start& start, const juce::File& project)
    {
        start.Content().Open(project.getFullPathName());
        // Open returns while the load still runs, so the test waits until the instrument is no
        // longer busy before checking the path or opening the next project.
        ASSERT_TRUE(RunUntil([&] { return !start.Content().IsInstrumentBusy(); }));
        ASSERT_EQ(start.Content().GetProjectPath(), project.getFullPathName());
    }
};

TEST_F(AppWindow, FirstStartUsesTheDefaultsAndTheFullToolbar)
{
    Start start(dialogs);
    CMainWindow& window = *start.window;
    // The first-start defaults: position 50, 100 and size 1100 by 700.
    EXPECT_EQ(window.getBounds(), juce::Rectangle<int>(50, 100, 1100, 700));
    EXPECT_EQ(window.getName(), "Untitled" + productTitle);
    EXPECT_TRUE(window.isUsingNativeTitleBar());
    EXPECT_TRUE(window.isResizable());
    EXPECT_EQ(window.findColour(juce::ResizableWindow::backgroundColourId), juce::Colour(211, 211, 211));
    EXPECT_TRUE(window.GetMenu().GetRecentFiles().isEmpty());

    // The toolbar sits over the main component's top strip, items in order.
    juce::Toolbar& toolbar = window.GetToolbar();
    EXPECT_EQ(toolbar.getParentComponent(), &start.Content());
    // The toolbar is a strip 50 pixels high across the content's full width.
    EXPECT_EQ(toolbar.getBounds(), juce::Rectangle<int>(0, 0, start.Content().getWidth(), 50));
    struct Item
    {
        int id;
        const char* text; // empty for a separator bar
    };
    const Item expected[] = {{4113, "New"},
                             {4114, "Open..."},
                             {4097, "Save"},
                             {4098, "Save As..."},
                             {4099, "Export..."},
                             {4106, "Player GUI Editor ..."},
                             {-1, ""},
                             {4118, "Undo"},
                             {4119, "Redo"},
                             {-1, ""},
                             {4100, "Add Group"},
                             {4101, "Add Samples..."},
                             {-1, ""},
                             {4104, "Toggle Table/Map View"},
                             {-1, ""},
                             {4108, "Preferences..."},
                             {4110, "About Valdor Samlper..."}};
    // Separators appear as items with id -1 and no button, so the loop checks button details only
    // for positive ids.
    ASSERT_EQ(toolbar.getNumItems(), static_cast<int>(std::size(expected)));
    for (int i = 0; i < toolbar.getNumItems(); ++i)
    {
        const Item& item = expected[i];
        EXPECT_EQ(toolbar.getItemId(i), item.id) << i;
        if (item.id < 0) continue;
        auto* button = dynamic_cast<juce::ToolbarButton*>(toolbar.getItemComponent(i));
        ASSERT_NE(button, nullptr) << item.text;
        EXPECT_EQ(button->getButtonText(), item.text);
        EXPECT_EQ(button->getTooltip(), item.text);
        EXPECT_EQ(button->getCommandID(), item.id);
        // A 48 x 48 picture of its own.
        ASSERT_EQ(button->getNumChildComponents(), 1) << item.text;
        auto* icon = dynamic_cast<juce::DrawableImage*>(button->getChildComponent(0));
        ASSERT_NE(icon, nullptr) << item.text;
        EXPECT_EQ(icon->getImage().getBounds(), juce::Rectangle<int>(0, 0, 48, 48)) << item.text;
    }
}

TEST_F(AppWindow, StoredWindowBelowTheMinimumIsRaisedToIt)
{
    struct Case
    {
        const char* stored;
        juce::Rectangle<int> expected;
    };
    // Each dimension is raised on its own to a minimum of 1000 by 700: 800 by 500 becomes 1000 by
    // 700, 1200 by 650 becomes 1200 by 700, and 1300 by 900 is kept; the position always stays as
    // stored.
    const Case cases[] = {{"60 120 800 500", {60, 120, 1000, 700}},
                          {"70 80 1200 650", {70, 80, 1200, 700}},
                          {"40 90 1300 900", {40, 90, 1300, 900}}};
    for (const Case& c : cases)
    {
        StoreSetting(SettingsKey::window, c.stored);
        // A new window per case, since the stored size is read only when the window is built.
        Start start(dialogs);
        EXPECT_EQ(start.window->getBounds(), c.expected) << c.stored;
    }
}

TEST_F(AppWindow, RecentProjectsCarryOverToTheNextStartAndOpenExactlyWhatTheMenuShows)
{
    const juce::File one = MakeProject("One.qd2"), two = MakeProject("Two.qd2"),
                     three = MakeProject("Three.qd2"), four = MakeProject("Four Seasons.qd2");
    {
        // The first run ends with this block, so the second start below reads what the first run
        // left behind.
        Start start(dialogs);
        for (const juce::File& project : {one, two, three, four})
            OpenAndWait(start, project);
        EXPECT_EQ(start.window->getName(), "Four Seasons" + productTitle);
        EXPECT_TRUE(
            start.window->GetMenu().GetRecentFiles().isEmpty()); // the menu keeps the list of the start
    }

    Start second(dialogs);
    // Most recent first and only three kept, so One, opened first, drops out.
    const juce::StringArray expected{four.getFullPathName(), three.getFullPathName(), two.getFullPathName()};
    EXPECT_EQ(second.window->GetMenu().GetRecentFiles(), expected);
    juce::ApplicationCommandManager& commands = second.window->GetMenu().GetCommandManager();
    EXPECT_EQ(commands.getNameOfCommand(4115), "Four Seasons.qd2");
    EXPECT_EQ(commands.getNameOfCommand(4116), "Three.qd2");
    EXPECT_EQ(commands.getNameOfCommand(4117), "Two.qd2");

    // A project vanishes while the editor runs: the other slots still open
    // exactly the project their text names, and the vanished one is reported.
    ASSERT_TRUE(three.deleteFile());
    // 4117 is the third slot, which names Two.qd2, not a slot shifted by the deleted project.
    second.Invoke(4117);
    ASSERT_TRUE(RunUntil([&] { return !second.Content().IsInstrumentBusy(); }));
    EXPECT_EQ(second.Content().GetProjectPath(), two.getFullPathName());
    EXPECT_EQ(second.window->getName(), "Two" + productTitle);

    dialogs.Clear();
    // 4116 names Three.qd2, deleted above: the open fails, Two stays the loaded project and one
    // message reports it.
    second.Invoke(4116);
    ASSERT_TRUE(RunUntil([&] { return !second.Content().IsInstrumentBusy(); }));
    EXPECT_EQ(second.Content().GetProjectPath(), two.getFullPathName());
    EXPECT_EQ(dialogs.Messages().size(), 1);
    EXPECT_EQ(second.window->GetMenu().GetRecentFiles(), expected); // unchanged during the run
    second.window.reset();

    Start third(dialogs);
    // Reopening Two moved it to the front (Two, Four, Three), and the failed open dropped Three,
    // leaving Two then Four.
    EXPECT_EQ(third.window->GetMenu().GetRecentFiles(),
              juce::StringArray(two.getFullPathName(), four.getFullPathName()));
}

TEST_F(AppWindow, QuitSequenceFollowsTheSavePrompt)
{
    using Answer = CDialogs::Answer;
    struct Case
    {
        const char* name;
        bool modified;
        std::vector<Answer> answers;
        bool chooseFile; // the save dialog's answer after "Yes"
        int expectedQuits;
    };
    // Without changes the window quits at once; with changes, Cancel or a cancelled save dialog
    // keeps it open, No quits without saving, and Yes with a chosen file writes that file and then
    // quits.
    const Case cases[] = {
        {"unchanged", false, {}, false, 1},
        {"cancel", true, {Answer::cancel}, false, 0},
        {"no", true, {Answer::no}, false, 1},
        {"yes, save dialog cancelled", true, {Answer::yes}, false, 0},
        {"yes, saved", true, {Answer::yes}, true, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScriptedDialogs dialogs;
        Start start(dialogs);
        if (c.modified) start.Invoke(4100); // "Add Group" changes the instrument
        ASSERT_EQ(start.Content().IsModified(), c.modified);
        dialogs.yesNoCancel.assign(c.answers.begin(), c.answers.end());
        // Spaces and commas are removed from the case name, so each case writes its own file and
        // no case can see an earlier case's file.
        const juce::File target = projects.getChildFile(juce::String(c.name).removeCharacters(" ,") + ".qd2");
        if (c.chooseFile) dialogs.saveFile.push_back(target);

        start.window->closeButtonPressed();
        RunUntil([&] { return !start.Content().IsInstrumentBusy() && start.quitCount > 0; },
                 c.expectedQuits > 0 ? 5000 : 300);
        EXPECT_EQ(start.quitCount, c.expectedQuits);
        EXPECT_EQ(target.existsAsFile(), c.chooseFile);
    }
}

TEST_F(AppWindow, CommandsThatTouchTheInstrumentWaitForTheRunningJob)
{
    const juce::File project = MakeProject("Busy.qd2");
    Start start(dialogs);
    start.Content().Open(project.getFullPathName());
    // Checked right after Open returns, while the load job is still running.
    ASSERT_TRUE(start.Content().IsInstrumentBusy());
    // The commands that change or replace the instrument: Save, Save As, Add Group, Add Samples,
    // New, Open and the first import.
    for (int id : {4097, 4098, 4100, 4101, 4113, 4114, 4107})
        EXPECT_FALSE(start.IsEnabled(id)) << id;
    // Exit, About, Documentation and Check For Updates stay available while the job runs.
    for (int id : {4109, 4110, 4111, 4112})
        EXPECT_TRUE(start.IsEnabled(id)) << id;

    ASSERT_TRUE(RunUntil([&] { return !start.Content().IsInstrumentBusy(); }));
    for (int id : {4097, 4098, 4100, 4101, 4113, 4114, 4107})
        EXPECT_TRUE(start.IsEnabled(id)) << id;
    // The toolbar follows, whatever refreshed its buttons while the job ran
    // (undo and redo aside: a loaded project has nothing to undo or redo).
    juce::Toolbar& toolbar = start.window->GetToolbar();
    // Polled for up to a second, since the toolbar buttons may be refreshed some time after the
    // job ends.
    EXPECT_TRUE(RunUntil(
        [&]
        {
            for (int i = 0; i < toolbar.getNumItems(); ++i)
                if (toolbar.getItemId(i) > 0 && toolbar.getItemId(i) != 4118 && toolbar.getItemId(i) != 4119 &&
                    !toolbar.getItemComponent(i)->isEnabled())
                    return false;
            return true;
        },
        1000));
}
