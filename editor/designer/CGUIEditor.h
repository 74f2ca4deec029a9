// The player layout editor: on the left a live preview of the instrument's
// player panel (the player's own panel class in editing mode) under a
// transparent overlay that selects, moves, resizes, adds, reorders and
// deletes controls; on the right the property sheet of the panel and the
// selected control. Edits change the preview only; StoreLayout writes it into
// the instrument (the main component does so before saving and exporting).
//
// Owns the preview, the overlay and the property panel; does not own the
// instrument or the dialogs. Message thread only.
#pragma once

#include "designer/CDesignContext.h"
#include "designer/CDesignHistory.h"
#include "designer/CGUIEditorListener.h"
#include "designer/CGUIEditorMask.h"

#include <functional>

class CGUIEditor : public juce::Component, public CGUIEditorListener
{
public:
    static constexpr int propertyWidth = 250;
    static constexpr int minimumHeight = 300;

    CGUIEditor(ZInstrument& instrument, CDialogs& dialogs);
    ~CGUIEditor() override;

    // Rebuilds the preview from the instrument (after loading, creating or
    // importing an instrument) and forgets the selection and the undo history.
    void FullRefresh();

    // Called after every edit in the layout editor (the document is modified).
    std::function<void()> onEdited;

    CPlayerGUI& GetPreview() { return preview; }
    CGUIEditorMask& GetMask() { return mask; }
    juce::PropertyPanel& GetPropertyPanel() { return properties; }
    // The rows of the section titled sectionTitle (for tests).
    juce::Array<juce::PropertyComponent*> RowsOf(const juce::String& sectionTitle);

    void Undo();
    void Redo();
    bool CanUndo() const { return history.CanUndo(); }
    bool CanRedo() const { return history.CanRedo(); }

    // The kind name of a control as the "Selected ..." section shows it.
    static juce::String KindName(const juce::Component& control);

    // ---- CGUIEditorListener ----
    void BoundsChanged() override;
    void PanelSizeChanged() override;
    void SelectionChanged() override;
    void LayoutReplaced() override;
    void StoreLayout() override;
    void EditDone(const juce::String& mergeKey) override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    bool keyPressed(const juce::KeyPress& key) override;

private:
    void Rebuild();
    void FitWindow();
    void RebuildProperties();
    juce::Array<juce::PropertyComponent*> SelectedRows(juce::Component& control);
    CDesignHistory::State CurrentState() const;
    void Restore(const CDesignHistory::State& state);

    ZInstrument& instrument;
    CPlayerGUI preview;
    CGUIEditorMask mask;
    juce::PropertyPanel properties;
    CDesignContext context;
    CDesignHistory history;
    std::map<juce::String, bool> sectionOpen;
};
