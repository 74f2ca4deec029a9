// The group tabs: names and colours, tab clicks, and the popup menu's items.
#include "ViewFixtures.h"

#include "views/CTabbar.h"

#include <gtest/gtest.h>

namespace
{
class Tabs : public testing::Test
{
protected:
    void SetUp() override
    {
        instrument.SelectGroup(&a);
        tabs.setSize(600, 28);
        tabs.Fill();
    }

    // Members are built in declaration order, so the instrument exists before the listener and the
    // groups, and the three groups exist before the tab bar that reads them.
    EmptyInstrument instrument;
    RecordingListener listener{instrument};
    ZGroup& a = *instrument.CreateGroup("A");
    ZGroup& b = *instrument.CreateGroup("B");
    // A group with an empty name shows as "<null>" on its tab, while its own name stays empty.
    ZGroup& unnamed = *instrument.CreateGroup("");
    CTabbar tabs{instrument, listener};
};

// Background colour of a tab whose group is selected; unselected groups show light grey.
const juce::Colour skyBlue(135, 206, 235);
} // namespace

TEST_F(Tabs, FillShowsEveryGroupWithoutReportingAChange)
{
    EXPECT_EQ(tabs.getTabNames(), juce::StringArray({"A", "B", "<null>"}));
    EXPECT_EQ(tabs.getTabBackgroundColour(0), skyBlue);
    EXPECT_EQ(tabs.getTabBackgroundColour(1), juce::Colours::lightgrey);
    EXPECT_EQ(tabs.getCurrentTabIndex(), 2); // the last created group is current
    EXPECT_TRUE(listener.calls.empty());

    tabs.setCurrentTabIndex(0); // as a click does
    EXPECT_EQ(instrument.GetCurrentClientGroup(), &a);
    EXPECT_EQ(listener.calls, std::vector<std::string>{"CurrentGroupChanged"});
}

TEST_F(Tabs, UpdateFollowsNamesAndSelection)
{
    b.name = "Bass";
    instrument.SelectGroup(&b);
    instrument.DeselectGroup(&a);
    tabs.Update();
    EXPECT_EQ(tabs.getTabNames(), juce::StringArray({"A", "Bass", "<null>"}));
    EXPECT_EQ(tabs.getTabBackgroundColour(0), juce::Colours::lightgrey);
    EXPECT_EQ(tabs.getTabBackgroundColour(1), skyBlue);
}

TEST_F(Tabs, MenuItemsAndMovesPastEitherEndDoNothing)
{
    // Moving tab 0 forward or tab 2 backward would go past an end, item 0 is a dismissed menu, and
    // index 7 has no tab, so none of these moves a tab or reports anything.
    tabs.PerformTabMenuItem(0, CTabbar::moveForwardItem);
    tabs.PerformTabMenuItem(2, CTabbar::moveBackwardItem);
    tabs.PerformTabMenuItem(1, 0); // dismissed
    tabs.PerformTabMenuItem(7, CTabbar::deleteItem);
    EXPECT_TRUE(listener.calls.empty());
    EXPECT_EQ(tabs.getTabNames(), juce::StringArray({"A", "B", "<null>"}));

    // Backward moves a tab one place toward the end (A from 0 to 1, reported as "MoveGroup 0 1"),
    // and the moved tab becomes the current one.
    tabs.PerformTabMenuItem(0, CTabbar::moveBackwardItem);
    EXPECT_EQ(tabs.getTabNames(), juce::StringArray({"B", "A", "<null>"}));
    EXPECT_EQ(tabs.getCurrentTabIndex(), 1);
    // Forward moves a tab one place toward the start: "<null>" goes from 2 to 1.
    tabs.PerformTabMenuItem(2, CTabbar::moveForwardItem);
    EXPECT_EQ(tabs.getTabNames(), juce::StringArray({"B", "<null>", "A"}));

    // After the two moves, tab 2 is A and tab 0 is B, which is why the reports name those groups.
    tabs.PerformTabMenuItem(2, CTabbar::toggleSelectionItem);
    tabs.PerformTabMenuItem(0, CTabbar::deleteItem);
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"MoveGroup 0 1", "MoveGroup 2 1",
                                                        "ToggleGroupSelection A", "DeleteGroup B"}));
    EXPECT_EQ(unnamed.name, "");
}
