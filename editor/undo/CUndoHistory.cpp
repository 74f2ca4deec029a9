/*
 * Keeps a deque of steps, each holding a snapshot, the action that led to it and its gesture.
 * current is the step the instrument is in, and saved is the step saved last. Record captures
 * after a change and then appends a step, merges into the last step of the same gesture, or only
 * refreshes the view. Undo and redo restore another step's snapshot under a bypass. Objects that
 * leave the instrument go into kept, and DropUnused destroys those that no step references.
 */
#include "undo/CUndoHistory.h"

#include <algorithm>

namespace
{

// Bypasses the instrument for its lifetime unless it is already bypassed.
class BypassScope
{
public:
    explicit BypassScope(ZInstrument& instrumentToBypass)
        : instrument(instrumentToBypass), owned(!instrumentToBypass.IsBypassed())
    {
        // owned is true only when this scope turned the bypass on. A nested scope therefore never
        // ends a bypass it did not start.
        if (owned) instrument.SetBypass(true);
    }
    ~BypassScope()
    {
        if (owned) instrument.SetBypass(false);
    }
    BypassScope(const BypassScope&) = delete;
    BypassScope& operator=(const BypassScope&) = delete;

private:
    ZInstrument& instrument;
    const bool owned;
};

} // namespace

CUndoHistory::CUndoHistory(ZInstrument& instrumentToFollow, int stepLimit)
    : instrument(instrumentToFollow), limit(std::max(1, stepLimit))
{
    // The first step has an empty name and gesture 0. At current 0 there is nothing to undo, so it
    // is never merged into.
    steps.push_back({{}, 0, CInstrumentSnapshot::Capture(instrument, nullptr)});
}

CUndoHistory::~CUndoHistory()
{
    const BypassScope bypass(instrument);
    // A null set drops every kept object, because no step will restore them.
    kept.Drop(instrument, nullptr);
}

void CUndoHistory::Reset()
{
    steps.clear();
    steps.push_back({{}, 0, CInstrumentSnapshot::Capture(instrument, nullptr)});
    current = 0;
    saved = 0;
    const BypassScope bypass(instrument);
    kept.Drop(instrument, nullptr);
}

bool CUndoHistory::Record(const std::string& actionName, int gesture)
{
    if (ContinuesLastStep(actionName, gesture))
    {
        // The step now leads from the state before it to this one.
        CInstrumentSnapshot state = CInstrumentSnapshot::Capture(instrument, &steps[current].state);
        // The data is unchanged, so there is no step to change.
        if (state.SameData(steps[current].state)) return false;
        if (saved == static_cast<long>(current)) saved = -1;
        steps.pop_back();
        --current;
        // This is the state before the gesture began, so the drag came back to where it started.
        // The step vanishes and the earlier step takes the new view.
        if (state.SameData(steps[current].state))
        {
            steps[current].state = std::move(state);
            DropUnused();
            return true;
        }
        steps.push_back({actionName, gesture, std::move(state)});
        ++current;
        return true;
    }
    CInstrumentSnapshot state = CInstrumentSnapshot::Capture(instrument, &steps[current].state);
    if (state.SameData(steps[current].state))
    {
        steps[current].state = std::move(state); // the view as it is now
        return false;
    }
    const bool redoDropped = CanRedo();
    steps.erase(steps.begin() + static_cast<long>(current) + 1, steps.end());
    // saved pointed at a redo step that has just been erased, so no kept step is the saved one.
    if (saved > static_cast<long>(current)) saved = -1;
    steps.push_back({actionName, gesture, std::move(state)});
    ++current;
    const size_t before = steps.size();
    TrimToLimit();
    // Kept objects can only become unused when steps were dropped, so DropUnused is skipped
    // otherwise.
    if (redoDropped || steps.size() != before) DropUnused();
    return true;
}

bool CUndoHistory::ContinuesLastStep(const std::string& actionName, int gesture) const
{
    return gesture != 0 && CanUndo() && !CanRedo() && steps[current].gesture == gesture &&
           steps[current].actionName == actionName;
}

void CUndoHistory::UpdateView()
{
    // Views report the current group while an edit is under way (a group
    // added becomes current): that view belongs to the step the edit records.
    CInstrumentSnapshot now = CInstrumentSnapshot::Capture(instrument, &steps[current].state);
    if (now.SameData(steps[current].state)) steps[current].state = std::move(now);
}

std::string CUndoHistory::GetUndoName() const
{
    return CanUndo() ? steps[current].actionName : std::string();
}

std::string CUndoHistory::GetRedoName() const
{
    return CanRedo() ? steps[current + 1].actionName : std::string();
}

bool CUndoHistory::Undo()
{
    return CanUndo() && MoveTo(current - 1);
}

bool CUndoHistory::Redo()
{
    return CanRedo() && MoveTo(current + 1);
}

bool CUndoHistory::MoveTo(size_t index)
{
    UpdateView();
    bool complete;
    {
        const BypassScope bypass(instrument);
        // The bypass ends before Reset, which opens its own.
        complete = steps[index].state.Restore(instrument, kept);
    }
    current = index;
    // An object the step held was destroyed behind the history's back: what
    // the instrument holds now is all that can be trusted.
    if (complete) return true;
    Reset();
    // Reset marks the new state as saved. Clearing saved again makes the document count as
    // modified.
    saved = -1;
    return false;
}

void CUndoHistory::MarkSaved()
{
    saved = static_cast<long>(current);
}

void CUndoHistory::SetLimit(int stepLimit)
{
    limit = std::max(1, stepLimit);
    const size_t before = steps.size();
    TrimToLimit();
    if (steps.size() != before) DropUnused();
}

void CUndoHistory::TrimToLimit()
{
    // At most limit steps stay undoable, that is, limit + 1 steps in all. For example, with limit
    // 200 and current 201, one front step goes and current becomes 200. A saved value of 0 becomes
    // -1, and -1 falls to -2 and is clamped back to -1.
    while (current > static_cast<size_t>(limit))
    {
        steps.pop_front();
        --current;
        --saved; // -1 once the saved step has gone
        if (saved < -1) saved = -1;
    }
}

void CUndoHistory::DropUnused()
{
    // When nothing is kept, this returns before collecting from every step.
    if (!kept.AnyOutside(nullptr)) return;
    std::unordered_set<const void*> held, visited;
    for (const Step& step : steps)
        step.state.CollectObjects(held, visited);
    // The check is repeated with the collected set so that the instrument is bypassed only when
    // something will really be destroyed.
    if (!kept.AnyOutside(&held)) return;
    const BypassScope bypass(instrument);
    kept.Drop(instrument, &held);
}

void CUndoHistory::RemoveSample(ZGroup& group, ZSample* sample)
{
    const BypassScope bypass(instrument);
    // The released sample is kept under the bypass so that it can return on undo.
    kept.Keep(group.ReleaseSample(sample));
}

void CUndoHistory::RemoveGroup(ZGroup* group)
{
    const BypassScope bypass(instrument);
    kept.Keep(instrument.ReleaseGroup(group));
}
