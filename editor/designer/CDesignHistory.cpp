/*
 * Keeps a vector of snapshots and a position into it. Record drops any redo tail before it appends
 * or merges. Undo and Redo only move the position and return a pointer into the vector, which
 * stays valid until the next Record or Reset.
 */
#include "designer/CDesignHistory.h"

bool CDesignHistory::State::SameContent(const State& other) const
{
    // Skins compare by pointer first, then by bytes, so two null skins are equal while a null skin
    // and a non-null skin differ.
    const bool sameSkin = skin == other.skin || (skin && other.skin && *skin == *other.skin);
    return layout == other.layout && themeColour == other.themeColour && skinName == other.skinName &&
           sameSkin;
}

void CDesignHistory::Reset(State state)
{
    states.clear();
    states.push_back(std::move(state));
    position = 0;
}

void CDesignHistory::Record(State state)
{
    if (states.empty())
    {
        Reset(std::move(state));
        return;
    }
    State& current = states[position];
    if (state.SameContent(current))
    {
        current.selected = state.selected;
        return;
    }
    states.resize(position + 1);
    // A merge replaces the current step only when it is not the starting state, so the state set
    // by Reset is never overwritten; three arrow nudges in a row leave one step.
    if (state.mergeKey.isNotEmpty() && state.mergeKey == current.mergeKey && position > 0)
    {
        current = std::move(state);
        return;
    }
    states.push_back(std::move(state));
    if (states.size() > maxSteps) states.erase(states.begin());
    position = states.size() - 1;
}

const CDesignHistory::State* CDesignHistory::Undo()
{
    if (!CanUndo()) return nullptr;
    return &states[--position];
}

const CDesignHistory::State* CDesignHistory::Redo()
{
    if (!CanRedo()) return nullptr;
    return &states[++position];
}
