// What the editor's views and property rows report to the main component.
//
// Every change of instrument data goes through one of these operations, so the
// main component is the one place that marks the document modified, refreshes
// the other views and (later) records undo steps. Views may change the editor's
// selection state (current group, client samples) themselves and report it.
//
// Threads: message thread only.
#pragma once

#include <juce_core/juce_core.h>

#include <ZUL/ZUL.h>

#include <vector>

// The new mapping of one sample, as a zone edit on the map, a table cell or the
// keyboard's root-key click produces it.
struct CSampleMappingEdit
{
    ZSample* sample = nullptr;
    tagZUL_Rect zone{}; // key low, key high, velocity high, velocity low
    int rootNote = 60;
};

class CUIListener
{
public:
    virtual ~CUIListener() = default;

    // ---- the operations the views call ----

    // The add-samples flow: key -1 for none; an empty list asks with a file dialog.
    virtual void AddSamples(int key, const juce::StringArray& files) = 0;
    // Removes one sample of the current group; ask: confirm first.
    virtual void DeleteSample(ZSample* sample, bool ask) = 0;
    virtual void DeleteGroup(ZGroup* group) = 0;
    // Selects or deselects a group (a saved field: marks the document modified).
    virtual void ToggleGroupSelection(ZGroup* group) = 0;
    // A name was edited: window title, tab names.
    virtual void NamesChanged() = 0;
    // The current group changed (tab click): rebuild rows, refresh table, map, keyboard.
    virtual void CurrentGroupChanged() = 0;
    // The client samples changed; fromTable: the table reported it (else the map view).
    virtual void SampleSelectionChanged(bool fromTable) = 0;
    // The reports below end one user action each (a drag let go, a typed entry,
    // a wheel step, a click); actionName names it ("Set Volume").
    // Mapping fields of client samples were written; remap: rebuild the group's sample map.
    virtual void SampleMappingChanged(bool remap, const juce::String& actionName) = 0;
    // Sample record fields were written; wholeGroup: every sample of the current group.
    virtual void SamplePropertyChanged(bool wholeGroup, const juce::String& actionName) = 0;
    // Sample start, end or loop changed: the sample buffers are refilled.
    virtual void SampleRangeChanged(const juce::String& actionName) = 0;
    // Instrument record fields were written: its gain, pan, LFO and filter are
    // recomputed (also without any group).
    virtual void InstrumentPropertyChanged(const juce::String& actionName) = 0;

    // ---- data-changing operations beyond the ten above, one path each ----

    // Writes the given mappings (one user action, e.g. "Move Zone", "Set Root
    // Note") and reports SampleMappingChanged(true). Entries whose sample is
    // null or no longer in the current group are ignored.
    virtual void ChangeSampleMappings(const std::vector<CSampleMappingEdit>& edits,
                                      const juce::String& actionName) = 0;
    // Moves the group at index from to index to (out of range: nothing happens)
    // and makes the moved group current.
    virtual void MoveGroup(int from, int to) = 0;
    // Asks "Are you sure to remove the selected samples?" and removes every
    // client sample of the current group on OK.
    virtual void DeleteClientSamples() = 0;

    // ---- state the views read ----

    // True while a background job rebuilds the instrument: views must not read
    // it (paint nothing but their background) and must not change anything.
    virtual bool IsInstrumentBusy() const = 0;
};
