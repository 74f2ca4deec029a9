// The editor's undo history: a snapshot of the instrument after every change
// of its data, and undo and redo as the restore of the snapshot before or after
// the present one. Groups and samples that leave the instrument (deleted, or
// taken out by an undo) are kept while a snapshot holds them, with their sample
// data; the oldest steps go beyond the limit.
//
// The history also knows which state was saved last: the document is modified
// whenever the present state is another one.
//
// Threads: message thread. Undo, redo and everything that takes objects out of
// the instrument or destroys kept ones bypass the instrument meanwhile (unless
// the caller already has), so the audio thread may render throughout.
#pragma once

#include "undo/CDetachedObjects.h"
#include "undo/CInstrumentSnapshot.h"

#include <ZUL/ZUL.h>

#include <deque>
#include <string>

class CUndoHistory
{
public:
    static constexpr int DefaultLimit = 200;

    explicit CUndoHistory(ZInstrument& instrument, int limit = DefaultLimit);
    ~CUndoHistory();
    CUndoHistory(const CUndoHistory&) = delete;
    CUndoHistory& operator=(const CUndoHistory&) = delete;

    // Forgets every step: the instrument as it is now (new or just loaded) is
    // the one, saved state. Kept objects are destroyed.
    void Reset();
    // After a change of the instrument's data: a step named actionName ("Move
    // Zone"). Steps that could be redone are dropped. False when the data is
    // what it was (no step). Changes of one gesture (a mouse drag: the same
    // non-zero gesture number) with the same name make one step; one that
    // returns to the state before the step takes the step away.
    bool Record(const std::string& actionName, int gesture = 0);
    // The current group or the sample selection changed: an undo back to the
    // present state shows them as they are now. Ignored while the data differs
    // from the present state (an edit not recorded yet).
    void UpdateView();

    bool CanUndo() const { return current > 0; }
    bool CanRedo() const { return current + 1 < steps.size(); }
    // The action an undo or a redo would take back or do again; empty when none.
    std::string GetUndoName() const;
    std::string GetRedoName() const;
    // False when there is nothing to undo or redo. The instrument then holds the
    // records, groups, samples (in order), group selection and current group of
    // the state before or after.
    bool Undo();
    bool Redo();

    // The present state has been saved.
    void MarkSaved();
    // The present state is not the one saved last.
    bool IsModified() const { return saved != static_cast<long>(current); }

    // Steps that can be undone at most (at least 1); the oldest go first.
    void SetLimit(int steps);
    int GetLimit() const { return limit; }
    int GetUndoCount() const { return static_cast<int>(current); }
    const CDetachedObjects& GetKeptObjects() const { return kept; }

    // Deletions that undo can bring back: the object leaves the instrument and
    // is kept here (destroyed once no step holds it).
    void RemoveSample(ZGroup& group, ZSample* sample);
    void RemoveGroup(ZGroup* group);

private:
    struct Step
    {
        std::string actionName; // the action that led to this state
        int gesture = 0;        // the gesture it was made in, 0 for none
        CInstrumentSnapshot state;
    };
    bool MoveTo(size_t index);
    bool ContinuesLastStep(const std::string& actionName, int gesture) const;
    void TrimToLimit();
    // Destroys kept objects that no step holds.
    void DropUnused();

    ZInstrument& instrument;
    int limit;
    std::deque<Step> steps; // oldest first; never empty
    size_t current = 0;     // the step the instrument is in
    long saved = 0;         // the step saved last; -1: none of those kept
    CDetachedObjects kept;
};
