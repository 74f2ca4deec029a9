// The main component as CUIListener: every change of instrument data the views
// report, the structural edits with the instrument bypassed, and the refreshes
// of the views that follow.
#include "document/CMainComponent.h"

#include "dialogs/CDialogs.h"
#include "views/CKeyboard.h"
#include "views/CMapping.h"
#include "views/CTabbar.h"
#include "views/CTableModel.h"

#include <algorithm>

// Bypasses the instrument for exactly the run of edit, synchronously on the calling thread; unlike
// a CTask job there is no settle pause, and callers refresh the views only after the bypass is
// lifted.
void CMainComponent::EditStructure(const std::function<void()>& edit)
{
    instrument.SetBypass(true);
    edit();
    instrument.SetBypass(false);
}

// Used after edits that can add, remove or reorder groups: the tabs are filled anew and the
// property rows rebuilt before the sample views follow.
void CMainComponent::RefreshAllViews()
{
    tabbar->Fill();
    RebuildProperties();
    RefreshSampleViews();
}

void CMainComponent::RefreshSampleViews()
{
    // The table model reloads first so the row selection and the repaints below see the edited
    // sample list.
    tableModel->UpdateContent();
    tableModel->SelectRowOfSingleClientSample();
    table->repaint();
    mapping->repaint();
    keyboard->repaint();
}

bool CMainComponent::IsSampleInCurrentGroup(const ZSample* sample) const
{
    // A linear scan of the current client group; false for a null sample or when no group is
    // current, which guards against a view's sample pointer from another group.
    const ZGroup* group = instrument.GetCurrentClientGroup();
    if (sample == nullptr || group == nullptr) return false;
    for (int i = 0; i < group->GetSampleCount(); ++i)
        if (group->GetSample(i) == sample) return true;
    return false;
}

void CMainComponent::DeleteSample(ZSample* sample, bool ask)
{
    if (IsInstrumentBusy() || !IsSampleInCurrentGroup(sample)) return;
    if (ask)
    {
        ZSoundFile* file = sample->GetSoundFile();
        const juce::String name =
            file != nullptr ? juce::String::fromUTF8(file->GetFilenameShort().c_str()) : "";
        if (!dialogs.AskOkCancel("Are you sure to delete sample " + name + " ?")) return;
    }
    ZGroup* group = instrument.GetCurrentClientGroup();
    // The removal goes through the history so it can be undone; the rows are rebuilt after it
    // because rows made before may point at the removed sample.
    EditStructure([this, group, sample] { history.RemoveSample(*group, sample); });
    RebuildProperties();
    RefreshSampleViews();
    DataChanged("Delete Sample");
}

void CMainComponent::DeleteClientSamples()
{
    ZGroup* group = instrument.GetCurrentClientGroup();
    if (IsInstrumentBusy() || group == nullptr || group->GetClientSampleCount() == 0) return;
    if (!dialogs.AskOkCancel("Are you sure to remove the selected samples?")) return;
    // The client samples are copied out first so the removals never walk a client list that they
    // may change themselves.
    std::vector<ZSample*> doomed;
    for (int i = 0; i < group->GetClientSampleCount(); ++i)
        doomed.push_back(group->GetClientSample(i));
    EditStructure(
        [this, group, &doomed]
        {
            for (ZSample* sample : doomed)
                history.RemoveSample(*group, sample);
        });
    RebuildProperties();
    RefreshSampleViews();
    DataChanged("Delete Samples");
}

void CMainComponent::DeleteGroup(ZGroup* group)
{
    if (IsInstrumentBusy() || group == nullptr || instrument.GetGroupIndex(group) < 0) return;
    // Deleting the last group is refused with a message, so the instrument keeps at least one
    // group.
    if (instrument.GetGroupCount() <= 1)
    {
        dialogs.ShowMessage("An instrument needs at least one group.");
        return;
    }
    const juce::String name = juce::String::fromUTF8(group->name.c_str());
    if (!dialogs.AskOkCancel("Are you sure to delete group " + name +
                             " ?\nAll samples in it will be deleted too."))
        return;
    EditStructure([this, group] { history.RemoveGroup(group); });
    RefreshAllViews();
    DataChanged("Delete Group");
}

void CMainComponent::ToggleGroupSelection(ZGroup* group)
{
    if (IsInstrumentBusy() || group == nullptr || instrument.GetGroupIndex(group) < 0) return;
    EditStructure(
        [this, group]
        {
            if (instrument.IsGroupSelected(group))
                instrument.DeselectGroup(group);
            else
                instrument.SelectGroup(group);
        });
    // The selection is saved with the instrument; the tabs follow through GroupSelectionChanged.
    DataChanged("Select Group");
}

void CMainComponent::MoveGroup(int from, int to)
{
    const int count = instrument.GetGroupCount();
    // With three groups, from 1 and to 3 is refused because 3 is not below the count; equal
    // indices record no step.
    if (IsInstrumentBusy() || from == to || !juce::isPositiveAndBelow(from, count) ||
        !juce::isPositiveAndBelow(to, count))
        return;
    EditStructure([this, from, to] { instrument.MoveGroup(from, to); });
    instrument.SetCurrentClientGroup(to);
    RefreshAllViews();
    DataChanged("Move Group");
}

void CMainComponent::NamesChanged()
{
    if (IsInstrumentBusy()) return;
    // Only the title and the tab labels show names, so no rows are rebuilt, yet the rename still
    // becomes an undo step.
    UpdateTitle();
    tabbar->Update();
    DataChanged("Rename");
}

void CMainComponent::CurrentGroupChanged()
{
    if (IsInstrumentBusy()) return;
    // Looking at another group changes no data.
    RememberView();
    // The rows are rebuilt, not refreshed, because they belong to the group shown before.
    RebuildProperties();
    RefreshSampleViews();
}

void CMainComponent::SampleSelectionChanged(bool fromTable)
{
    if (IsInstrumentBusy()) return;
    RememberView();
    // From the table only the mapping needs a repaint; from anywhere else the table row is made to
    // follow the single selected client sample.
    if (fromTable)
        mapping->repaint();
    else
        tableModel->SelectRowOfSingleClientSample();
    RebuildProperties();
    keyboard->repaint();
}

void CMainComponent::SampleMappingChanged(bool remap, const juce::String& actionName)
{
    if (IsInstrumentBusy()) return;
    MappingChanged(remap, actionName);
}

// Has no busy check of its own; both callers make it. With remap false only the rows, table and
// keyboard follow; with remap true the mapping view is repainted and the group's mapping rebuilt.
void CMainComponent::MappingChanged(bool remap, const juce::String& actionName)
{
    RefreshPropertyComponents();
    tableModel->UpdateContent();
    table->repaint();
    keyboard->repaint();
    if (remap)
    {
        mapping->repaint();
        if (ZGroup* group = instrument.GetCurrentClientGroup()) group->UpdateSampleMapping();
    }
    DataChanged(actionName);
}

void CMainComponent::ChangeSampleMappings(const std::vector<CSampleMappingEdit>& edits,
                                          const juce::String& actionName)
{
    if (IsInstrumentBusy()) return;
    bool changed = false;
    for (const auto& edit : edits)
    {
        if (!IsSampleInCurrentGroup(edit.sample)) continue;
        auto& record = edit.sample->record;
        // Each value is clamped to 0 to 127, so a key of -3 is stored as 0 and 131 as 127; edits
        // for samples outside the current group are skipped, and if none is left no step is
        // recorded.
        record.keyLow = juce::jlimit(0, 127, edit.zone.keyLow);
        record.keyHigh = juce::jlimit(0, 127, edit.zone.keyHigh);
        record.velocityHigh = juce::jlimit(0, 127, edit.zone.velocityHigh);
        record.velocityLow = juce::jlimit(0, 127, edit.zone.velocityLow);
        record.rootNote = juce::jlimit(0, 127, edit.rootNote);
        changed = true;
    }
    if (changed) MappingChanged(true, actionName);
}

void CMainComponent::SamplePropertyChanged(bool wholeGroup, const juce::String& actionName)
{
    ZGroup* group = instrument.GetCurrentClientGroup();
    if (IsInstrumentBusy() || group == nullptr) return;
    // With wholeGroup every sample of the group is updated, otherwise only the client samples; the
    // instrument's own properties follow in both cases.
    if (wholeGroup)
        group->UpdateAllSampleProperty();
    else
        for (int i = 0; i < group->GetClientSampleCount(); ++i)
            group->GetClientSample(i)->UpdateProperty();
    instrument.UpdateProperty();
    DataChanged(actionName);
}

void CMainComponent::SampleRangeChanged(const juce::String& actionName)
{
    ZGroup* group = instrument.GetCurrentClientGroup();
    if (IsInstrumentBusy() || group == nullptr) return;
    for (int i = 0; i < group->GetClientSampleCount(); ++i)
        group->GetClientSample(i)->UpdateSampleRange();
    // Range edits destroy no row, so the existing rows are only refreshed.
    RefreshPropertyComponents();
    DataChanged(actionName);
}
