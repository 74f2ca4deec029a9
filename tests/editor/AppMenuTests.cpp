// The menu bar and command table: ids, texts, keys, separators, menu order and
// the recent-project slots, as the user sees them in the menus.
#include "app/CMainMenu.h"

#include <gtest/gtest.h>

namespace
{
using juce::KeyPress;
using juce::ModifierKeys;
// commandModifier is the platform's command key, so one expected key description holds wherever
// the tests run.
constexpr int ctrl = ModifierKeys::commandModifier;

// One menu line: "id text [key]", or "---" for a separator.
juce::String Line(int id, const juce::String& text, const KeyPress& key = {})
{
    // An item without a shortcut still ends in "[]", so every item compares as one full line.
    return juce::String(id) + " " + text + " [" +
           (key.isValid() ? key.getTextDescription() : juce::String()) + "]";
}
const juce::String separator = "---";

juce::StringArray MenuLines(CMainMenu& menu, const juce::String& name)
{
    juce::ApplicationCommandManager& commands = menu.GetCommandManager();
    juce::StringArray lines;
    const juce::PopupMenu popup = menu.getMenuForIndex(0, name);
    for (juce::PopupMenu::MenuItemIterator it(popup); it.next();)
    {
        const juce::PopupMenu::Item& item = it.getItem();
        if (item.isSeparator)
        {
            lines.add(separator);
            continue;
        }
        // The key shown is the first mapping the command manager holds for the item's id, not text
        // stored in the menu item.
        const auto keys = commands.getKeyMappings()->getKeyPressesAssignedToCommand(item.itemID);
        lines.add(Line(item.itemID, item.text, keys.isEmpty() ? KeyPress() : keys.getFirst()));
    }
    return lines;
}

// The File menu from "Preferences..." on, which changes with the recent projects.
juce::StringArray FileMenuTail(CMainMenu& menu)
{
    juce::StringArray lines = MenuLines(menu, "File");
    // Everything before Preferences never changes with the recent projects, so only the part from
    // there on is compared.
    lines.removeRange(0, lines.indexOf(Line(4108, "Preferences...", KeyPress(',', ctrl, 0))));
    return lines;
}
} // namespace

TEST(AppMenu, MenusListTheCommandTableInOrderWithKeysAndSeparators)
{
    // An empty recent list, so the File menu holds no recent slots.
    CMainMenu menu({});
    EXPECT_EQ(menu.getMenuBarNames(), juce::StringArray({"File", "Edit", "Help"}));

    const juce::StringArray file{
        Line(4113, "New", KeyPress('n', ctrl, 0)),
        Line(4114, "Open...", KeyPress('o', ctrl, 0)),
        Line(4107, "Import EXS24 file ...", KeyPress('e', ctrl, 0)),
        Line(4120, "Import SFZ, SF2 or DecentSampler file ..."),
        Line(4097, "Save", KeyPress('s', ctrl, 0)),
        Line(4098, "Save As...", KeyPress('s', ctrl | ModifierKeys::shiftModifier, 0)),
        separator,
        Line(4099, "Export...", KeyPress(KeyPress::F5Key)),
        separator,
        Line(4108, "Preferences...", KeyPress(',', ctrl, 0)),
        separator,
        Line(4109, "Exit")};
    const juce::StringArray edit{Line(4118, "Undo", KeyPress('z', ctrl, 0)),
                                 Line(4119, "Redo", KeyPress('z', ctrl | ModifierKeys::shiftModifier, 0)),
                                 separator,
                                 Line(4100, "Add Group", KeyPress(KeyPress::F2Key)),
                                 Line(4101, "Add Samples...", KeyPress(KeyPress::F3Key)),
                                 separator,
                                 Line(4104, "Toggle Table/Map View", KeyPress(KeyPress::F4Key)),
                                 separator,
                                 Line(4106, "Player GUI Editor ...", KeyPress(KeyPress::F7Key))};
    const juce::StringArray help{Line(4110, "About Valdor Samlper..."), Line(4112, "Check For Updates..."),
                                 Line(4111, "Documentation...", KeyPress(KeyPress::F1Key))};
    EXPECT_EQ(MenuLines(menu, "File"), file);
    EXPECT_EQ(MenuLines(menu, "Edit"), edit);
    EXPECT_EQ(MenuLines(menu, "Help"), help);

    // The separator is the command-info flag 16, and commands have no description.
    juce::ApplicationCommandManager& commands = menu.GetCommandManager();
    // Save As, the last item before the File menu's first separator, carries the flag, and Save,
    // which has no separator after it, does not.
    EXPECT_EQ(commands.getCommandForID(4098)->flags, 16);
    EXPECT_EQ(commands.getCommandForID(4097)->flags, 0);
    EXPECT_TRUE(commands.getCommandForID(4113)->description.isEmpty());
    // Nine File, six Edit and three Help commands make 18; with no recent projects the slots 4115
    // to 4117 add none.
    EXPECT_EQ(commands.getNumCommands(), 18);
}

TEST(AppMenu, RecentProjectsFillTheirSlotsBeforeExit)
{
    struct Case
    {
        juce::StringArray stored;
        juce::StringArray expectedTail;
    };
    const juce::String preferences = Line(4108, "Preferences...", KeyPress(',', ctrl, 0));
    const juce::String exit = Line(4109, "Exit");
    // Each stored path becomes a slot from id 4115 upward in stored order, and a separator before
    // Exit appears only when at least one slot exists.
    const Case cases[] = {
        {{}, {preferences, separator, exit}},
        {{"/music/Piano.qd2"}, {preferences, separator, Line(4115, "Piano.qd2"), separator, exit}},
        // At most three slots; each shows the file's name with its extension.
        {{"/a/One.qd2", "/b/Two Words.QD2", "/c/Three.qd2", "/d/Four.qd2"},
         {preferences, separator, Line(4115, "One.qd2"), Line(4116, "Two Words.QD2"), Line(4117, "Three.qd2"),
          separator, exit}},
    };
    for (const Case& c : cases)
    {
        CMainMenu menu(c.stored);
        EXPECT_EQ(FileMenuTail(menu), c.expectedTail) << c.stored.joinIntoString(",");
        // With four stored paths only three are kept, so slots is 3 and the loop below checks no
        // id; with one path it checks 4116 and 4117.
        const int slots = juce::jmin(3, c.stored.size());
        // The expected list is built from a pointer and a count, so it holds the first slots
        // stored paths.
        EXPECT_EQ(menu.GetRecentFiles(), juce::StringArray(c.stored.begin(), slots));
        // Slots beyond the list are not commands at all.
        for (int id = 4115 + slots; id <= 4117; ++id)
            EXPECT_EQ(menu.GetCommandManager().getCommandForID(id), nullptr) << id;
    }
}
