/*
 * Mirrors the instrument's groups as tabs and turns tab clicks and tab menu choices into calls on
 * the instrument and the listener. Fill rebuilds all tabs, Update only recolours and renames
 * existing ones, and both do nothing while the instrument is busy. The filling flag marks tab
 * changes that Fill makes itself, so currentTabChanged does not pass them on.
 */
#include "views/CTabbar.h"

namespace
{
const juce::Colour selectedColour(135, 206, 235);
const juce::Colour deselectedColour = juce::Colours::lightgrey;

// A group with an empty name shows as "<null>".
juce::String TabName(const ZGroup& group)
{
    return group.name.empty() ? juce::String("<null>") : juce::String::fromUTF8(group.name.c_str());
}
} // namespace

CTabbar::CTabbar(ZInstrument& instrumentToShow, CUIListener& uiListener)
    : juce::TabbedButtonBar(juce::TabbedButtonBar::TabsAtTop), instrument(instrumentToShow),
      listener(uiListener)
{
}

void CTabbar::Fill()
{
    if (listener.IsInstrumentBusy()) return; // the tabs keep their names until the job ends
    // Restores filling on every return, so the tab changes made below never reach
    // SetCurrentClientGroup.
    const juce::ScopedValueSetter<bool> guard(filling, true);
    clearTabs();
    for (int i = 0; i < instrument.GetGroupCount(); ++i)
    {
        ZGroup* group = instrument.GetGroup(i);
        addTab(TabName(*group), instrument.IsGroupSelected(group) ? selectedColour : deselectedColour, -1);
    }
    setCurrentTabIndex(instrument.GetCurrentClientGroupIndex());
}

void CTabbar::Update()
{
    if (listener.IsInstrumentBusy()) return;
    // Only tabs that have a group are refreshed; a changed group count needs Fill to add or remove
    // tabs.
    const int count = std::min(getNumTabs(), instrument.GetGroupCount());
    for (int i = 0; i < count; ++i)
    {
        ZGroup* group = instrument.GetGroup(i);
        const juce::Colour colour = instrument.IsGroupSelected(group) ? selectedColour : deselectedColour;
        if (getTabBackgroundColour(i) != colour) setTabBackgroundColour(i, colour);
        if (const juce::String name = TabName(*group); getTabNames()[i] != name) setTabName(i, name);
    }
}

void CTabbar::currentTabChanged(int newCurrentTabIndex, const juce::String&)
{
    // A negative index means no tab is current.
    if (filling || listener.IsInstrumentBusy() || newCurrentTabIndex < 0) return;
    instrument.SetCurrentClientGroup(newCurrentTabIndex);
    listener.CurrentGroupChanged();
}

void CTabbar::popupMenuClickOnTab(int tabIndex, const juce::String&)
{
    if (listener.IsInstrumentBusy()) return;
    ZGroup* group = instrument.GetGroup(tabIndex);
    if (group == nullptr) return;
    juce::PopupMenu menu;
    menu.addItem(toggleSelectionItem, instrument.IsGroupSelected(group) ? "Deselect" : "Select");
    menu.addItem(deleteItem, "Delete");
    menu.addItem(moveForwardItem, "Move Forward");
    menu.addItem(moveBackwardItem, "Move Backward");
    // The choice arrives after the menu closes; the SafePointer drops it if the tab bar is gone,
    // and PerformTabMenuItem checks busy and the group again since either may change meanwhile.
    menu.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(getTabButton(tabIndex)),
                       [safeThis = juce::Component::SafePointer<CTabbar>(this), tabIndex](int result)
                       {
                           if (safeThis != nullptr) safeThis->PerformTabMenuItem(tabIndex, result);
                       });
}

void CTabbar::PerformTabMenuItem(int tabIndex, int itemId)
{
    if (listener.IsInstrumentBusy()) return;
    ZGroup* group = instrument.GetGroup(tabIndex);
    if (group == nullptr) return;
    switch (itemId)
    {
    case deleteItem:
        listener.DeleteGroup(group);
        break;
    case toggleSelectionItem:
        listener.ToggleGroupSelection(group);
        break;
    case moveForwardItem:
    case moveBackwardItem:
    {
        // Forward is towards the first tab. A move past either end changes nothing.
        const int target = itemId == moveForwardItem ? tabIndex - 1 : tabIndex + 1;
        if (target < 0 || target >= instrument.GetGroupCount()) break;
        listener.MoveGroup(tabIndex, target);
        // Rebuilds the tabs so their names and colours follow the new group order.
        Fill();
        break;
    }
    default:
        break;
    }
}
