// The transparent overlay over the layout editor's preview: it takes every
// mouse and key event, selects controls, moves and resizes them by their
// edges, nudges them with the arrow keys and offers the menus that add,
// reorder and delete controls. The preview's controls never see the input.
//
// Does not own the panel or the listener. Message thread only.
#pragma once

#include "designer/CGUIEditorListener.h"
#include "ui/panel/CPlayerGUI.h"

#include <juce_gui_basics/juce_gui_basics.h>

class CGUIEditorMask : public juce::Component
{
public:
    enum class DragMode
    {
        none,
        leftEdge,
        rightEdge,
        topEdge,
        bottomEdge,
        move
    };

    // Pixels around a control's edge that grab the edge.
    static constexpr int edgeGrip = 2;
    static constexpr int gridSize = 8;

    CGUIEditorMask(CPlayerGUI& panel, CGUIEditorListener& listener);

    // The drag mode that a press at point starts on a control with bounds.
    static DragMode HitTest(juce::Rectangle<int> bounds, juce::Point<int> point);
    // The bounds that a drag step gives: the mouse at mouse, pressed at down,
    // the control's bounds current now and start at the press.
    static juce::Rectangle<int> DragBounds(DragMode mode, juce::Point<int> mouse, juce::Point<int> down,
                                           juce::Rectangle<int> start, juce::Rectangle<int> current);

    juce::Component* GetSelected() const { return selected; }
    // Selects a control of the panel (or nothing), announcing a change.
    void Select(juce::Component* control);
    // Forgets the selection without announcing it (the panel is rebuilt).
    void ForgetSelection() { selected = nullptr; }

    // The menu items, in menu order; their item IDs are the index + 1.
    static juce::PopupMenu AddComponentMenu();
    enum class Action
    {
        bringToFront = 1,
        sendToBack,
        remove
    };
    static juce::PopupMenu ActionMenu();
    // What the menus' items do.
    void AddComponent(CPlayerGUI::NewControl kind, juce::Point<int> at);
    void PerformAction(Action action);

    // Moving snaps the control's top-left corner to an 8-pixel grid (G toggles).
    void SetSnapToGrid(bool on) { snapToGrid = on; }
    bool IsSnappingToGrid() const { return snapToGrid; }

    void paint(juce::Graphics& g) override;
    void mouseMove(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    bool keyPressed(const juce::KeyPress& key) override;

private:
    DragMode HitTestSelected(juce::Point<int> point) const;
    void DeleteSelected();
    void ShowMenu(const juce::MouseEvent& e);

    CPlayerGUI& panel;
    CGUIEditorListener& listener;
    juce::Component* selected = nullptr;
    DragMode dragMode = DragMode::none;
    juce::Point<int> downPoint;
    juce::Rectangle<int> downBounds;
    bool snapToGrid = false;
};
