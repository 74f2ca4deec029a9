// The instrument's group list, the active groups and the editor's current group.
#include "ZUL/ZInstrument.h"

#include <algorithm>

// Appends the group, which the list then owns (RemoveAllGroups deletes it), and makes it the
// editor's current group. Reserving activeGroups to the full group count means SelectGroup's
// push_back can never reallocate.
ZGroup* ZInstrument::CreateGroup(std::string groupName)
{
    auto* group = new ZGroup(this, std::move(groupName));
    groups.push_back(group);
    activeGroups.reserve(groups.size()); // selecting on the audio thread never allocates
    currentClientGroup = group;
    return group;
}

ZGroup* ZInstrument::GetGroup(int index) const
{
    if (index < 0 || index >= GetGroupCount()) return nullptr;
    return groups[static_cast<size_t>(index)];
}

int ZInstrument::GetGroupIndex(const ZGroup* group) const
{
    if (!group) return -1;
    const auto found = std::find(groups.begin(), groups.end(), group);
    return found == groups.end() ? -1 : static_cast<int>(found - groups.begin());
}

// `to` is the final index, because the group is reinserted after removal. For example, A B C with
// MoveGroup(0, 2) gives B C after the erase and B C A after the insert. An out-of-range index on
// either side does nothing.
void ZInstrument::MoveGroup(int from, int to)
{
    const int count = GetGroupCount();
    if (from < 0 || from >= count || to < 0 || to >= count) return;
    ZGroup* group = groups[static_cast<size_t>(from)];
    groups.erase(groups.begin() + from);
    groups.insert(groups.begin() + to, group);
}

void ZInstrument::RemoveGroup(ZGroup* group)
{
    // The last remaining group is never removed. Otherwise the unique_ptr returned by ReleaseGroup
    // is dropped, which deletes the group.
    if (groups.size() == 1) return;
    ReleaseGroup(group);
}

// Hands ownership to the caller, or returns null if the group is not in this instrument. If it was
// the current group, the first remaining group becomes current. If it was selected, it is
// unflagged and the delegate is told.
std::unique_ptr<ZGroup> ZInstrument::ReleaseGroup(ZGroup* group)
{
    const auto found = std::find(groups.begin(), groups.end(), group);
    if (found == groups.end()) return nullptr;
    groups.erase(found);
    if (currentClientGroup == group) currentClientGroup = groups.empty() ? nullptr : groups.front();
    const auto active = std::find(activeGroups.begin(), activeGroups.end(), group);
    if (active != activeGroups.end())
    {
        activeGroups.erase(active);
        group->SetSelectedFlag(false);
        if (uiDelegate) uiDelegate->GroupSelectionChanged();
    }
    return std::unique_ptr<ZGroup>(group);
}

void ZInstrument::AdoptGroup(std::unique_ptr<ZGroup> group)
{
    // Only accepts a group that was created for this instrument. It is neither selected nor made
    // current.
    if (!group || group->GetInstrument() != this) return;
    groups.push_back(group.release());
    activeGroups.reserve(groups.size()); // selecting on the audio thread never allocates
}

void ZInstrument::RemoveAllGroups()
{
    // The pointers are cleared before the deletes, so none of them can dangle. No delegate
    // notification is sent.
    currentClientGroup = nullptr;
    activeGroups.clear();
    for (ZGroup* group : groups)
        delete group;
    groups.clear();
}

int ZInstrument::GetTotalSampleCount() const
{
    int total = 0;
    for (const ZGroup* group : groups)
        total += group->GetSampleCount();
    return total;
}

ZGroup* ZInstrument::GetActiveGroup(int index) const
{
    if (index < 0 || index >= GetActiveGroupCount()) return nullptr;
    return activeGroups[static_cast<size_t>(index)];
}

bool ZInstrument::IsGroupSelected(ZGroup* group) const
{
    return std::find(activeGroups.begin(), activeGroups.end(), group) != activeGroups.end();
}

void ZInstrument::SelectGroup(ZGroup* group)
{
    // Null and duplicate selections are ignored, so activeGroups keeps each group once, in
    // selection order.
    if (!group || IsGroupSelected(group)) return;
    activeGroups.push_back(group);
    group->SetSelectedFlag(true);
    if (uiDelegate) uiDelegate->GroupSelectionChanged();
}

void ZInstrument::DeselectGroup(ZGroup* group)
{
    const auto found = std::find(activeGroups.begin(), activeGroups.end(), group);
    if (found == activeGroups.end()) return;
    activeGroups.erase(found);
    group->SetSelectedFlag(false);
    if (uiDelegate) uiDelegate->GroupSelectionChanged();
}

// Unlike DeselectGroup, this does not notify the delegate.
void ZInstrument::DeselectAllGroups()
{
    for (ZGroup* group : activeGroups)
        group->SetSelectedFlag(false);
    activeGroups.clear();
}

// Only controller and program modes are decided here; other modes return without changing the
// selection. The controller range is inclusive. For example, with low 0 and high 63, a value of 64
// deselects and 63 selects.
void ZInstrument::UpdateGroupSelection(ZGroup* group)
{
    if (!group) return;
    const tagZUL_GroupRecord& r = group->record;
    bool select;
    if (r.selectionMode == ZUL_SelectController)
    {
        const int value = r.selectController >= 0 && r.selectController < 128
                              ? controllerValue[r.selectController]
                              : -1; // an impossible controller never selects
        select = value >= 0 && r.controllerLow <= value && value <= r.controllerHigh;
    }
    else if (r.selectionMode == ZUL_SelectProgram)
        select = programNumber == r.selectProgram;
    else
        return;
    if (select)
        SelectGroup(group);
    else
        DeselectGroup(group);
}

int ZInstrument::GetCurrentClientGroupIndex() const
{
    return GetGroupIndex(currentClientGroup);
}

// An out-of-range index clears the current group, because GetGroup returns null.
void ZInstrument::SetCurrentClientGroup(int index)
{
    currentClientGroup = GetGroup(index);
}
