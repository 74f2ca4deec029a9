// The layout editor's own undo history: a list of states of the preview (its
// layout text, theme colour and the instrument's skin) and the selection,
// one per completed edit. The main editor's undo does not cover the layout
// editor, whose edits reach the instrument only when they are stored.
//
// Threads: message thread only.
#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CDesignHistory
{
public:
    struct State
    {
        std::string layout;
        uint32_t themeColour = 0;
        std::string skinName;
        std::shared_ptr<const juce::MemoryBlock> skin;
        int selected = -1; // index in the control order
        juce::String mergeKey;

        bool SameContent(const State& other) const;
    };

    static constexpr size_t maxSteps = 200;

    // Forgets everything; state is the new starting point.
    void Reset(State state);
    // A completed edit. Nothing when the content did not change; replaces the
    // last step when both carry the same non-empty merge key.
    void Record(State state);
    bool CanUndo() const { return position > 0; }
    bool CanRedo() const { return position + 1 < states.size(); }
    // The state to return to; null when there is none.
    const State* Undo();
    const State* Redo();
    size_t StepCount() const { return states.size(); }

private:
    std::vector<State> states;
    size_t position = 0;
};
