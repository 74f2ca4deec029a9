// What the layout editor's overlay and property rows report to the editor
// that holds them (CGUIEditor).
//
// Threads: message thread only.
#pragma once

#include <juce_core/juce_core.h>

class CGUIEditorListener
{
public:
    virtual ~CGUIEditorListener() = default;

    // A control was dragged or nudged: refresh the rows, repaint the overlay.
    virtual void BoundsChanged() = 0;
    // The panel's size or background changed: repaint and fit the window.
    virtual void PanelSizeChanged() = 0;
    // Another control (or none) is selected: rebuild the rows.
    virtual void SelectionChanged() = 0;
    // The instrument's layout text was replaced: rebuild everything from it.
    virtual void LayoutReplaced() = 0;
    // Writes the preview's layout text and theme colour into the instrument.
    virtual void StoreLayout() = 0;

    // An edit is complete: one step of the editor's own undo history.
    // Successive edits with the same non-empty mergeKey make one step.
    virtual void EditDone(const juce::String& mergeKey) = 0;
};
