/*
 * Turns input over the preview into edits. A press either grabs the selected control's body or an
 * edge, as HitTest decides, or selects the control under the point. A drag rewrites the bounds
 * through DragBounds, optional snapping and the design limits. Everything goes through the
 * listener: BoundsChanged while dragging, SelectionChanged from Select, and EditDone once per
 * completed edit.
 */
#include "designer/CGUIEditorMask.h"

#include "designer/DesignLimits.h"

namespace
{

const juce::Colour selectionColour{0xffff8c00};

const char* const addMenuItems[] = {"Knob",  "Custom Knob", "Fader",     "Button",     "Image Button",
                                    "Label", "Keyboard",    "Combo Box", "Level Meter"};

int Snapped(int value)
{
    const int grid = CGUIEditorMask::gridSize;
    // Rounds to the nearest grid line, with halves going up, and floor keeps negatives right: with
    // grid 8, 11 gives 8, 12 gives 16 and -5 gives -8.
    return static_cast<int>(std::floor((value + grid / 2.0) / grid)) * grid;
}

} // namespace

CGUIEditorMask::CGUIEditorMask(CPlayerGUI& panelToEdit, CGUIEditorListener& listenerToTell)
    : panel(panelToEdit), listener(listenerToTell)
{
    setWantsKeyboardFocus(true);
}

CGUIEditorMask::DragMode CGUIEditorMask::HitTest(juce::Rectangle<int> b, juce::Point<int> p)
{
    // With bounds x 10 to 50, grip 2 and y mid-height, x 8 to 11 grabs the left edge, 12 to 47
    // moves the control and 48 to 51 grabs the right edge.
    if (!b.expanded(edgeGrip).contains(p)) return DragMode::none;
    if (b.reduced(edgeGrip).contains(p)) return DragMode::move;
    // At a corner the top or bottom edge wins.
    if (std::abs(p.y - b.getY()) <= edgeGrip) return DragMode::topEdge;
    if (std::abs(p.y - b.getBottom()) <= edgeGrip) return DragMode::bottomEdge;
    if (std::abs(p.x - b.getX()) <= edgeGrip) return DragMode::leftEdge;
    if (std::abs(p.x - b.getRight()) <= edgeGrip) return DragMode::rightEdge;
    return DragMode::none;
}

juce::Rectangle<int> CGUIEditorMask::DragBounds(DragMode mode, juce::Point<int> m, juce::Point<int> d,
                                                juce::Rectangle<int> start, juce::Rectangle<int> current)
{
    // An edge dragged across the opposite one gives the absolute size; the
    // position comes from the mouse (left and top edges) or stays.
    switch (mode)
    {
    case DragMode::leftEdge:
        // Left and top drags measure from the press-time right or bottom edge: with start x 10,
        // width 40, the mouse at 30 gives x 30, width 20, and the mouse at 60 gives x 60, width
        // 10.
        return {m.x, start.getY(), std::abs(start.getRight() - m.x), start.getHeight()};
    case DragMode::rightEdge:
        // Right and bottom drags keep the current position and take the absolute distance as the
        // size: with x 10 and the mouse at 4, the width is 6.
        return current.withWidth(std::abs(m.x - current.getX()));
    case DragMode::topEdge:
        return {start.getX(), m.y, start.getWidth(), std::abs(start.getBottom() - m.y)};
    case DragMode::bottomEdge:
        return current.withHeight(std::abs(m.y - current.getY()));
    case DragMode::move:
        return start + (m - d);
    case DragMode::none:
        break;
    }
    return current;
}

CGUIEditorMask::DragMode CGUIEditorMask::HitTestSelected(juce::Point<int> point) const
{
    return selected ? HitTest(selected->getBounds(), point) : DragMode::none;
}

void CGUIEditorMask::Select(juce::Component* control)
{
    // A component that is not one of the panel's controls is treated as null; selecting the
    // current control again announces nothing.
    if (control != nullptr && !panel.IsControl(control)) control = nullptr;
    if (control == selected) return;
    selected = control;
    repaint();
    listener.SelectionChanged();
}

juce::PopupMenu CGUIEditorMask::AddComponentMenu()
{
    juce::PopupMenu menu;
    menu.addSectionHeader("Add Component");
    int id = 1;
    // IDs start at 1 because a dismissed menu reports 0; ShowMenu subtracts 1 to get a NewControl,
    // so this order must match that enum.
    for (const char* item : addMenuItems)
        menu.addItem(id++, item);
    return menu;
}

juce::PopupMenu CGUIEditorMask::ActionMenu()
{
    juce::PopupMenu menu;
    menu.addSectionHeader("Action List");
    menu.addItem(static_cast<int>(Action::bringToFront), "Bring to the front");
    menu.addItem(static_cast<int>(Action::sendToBack), "Send to the back");
    menu.addItem(static_cast<int>(Action::remove), "Delete");
    return menu;
}

void CGUIEditorMask::AddComponent(CPlayerGUI::NewControl kind, juce::Point<int> at)
{
    Select(panel.AddControl(kind, at));
    listener.EditDone({});
}

void CGUIEditorMask::PerformAction(Action action)
{
    if (selected == nullptr) return;
    if (action == Action::remove)
    {
        DeleteSelected();
        return;
    }
    panel.MoveControl(selected, action == Action::bringToFront);
    repaint();
    listener.EditDone({});
}

void CGUIEditorMask::DeleteSelected()
{
    // The selection is cleared first, so the rows that reference the control are rebuilt before it
    // is removed.
    juce::Component* control = selected;
    Select(nullptr);
    panel.RemoveControl(control);
    listener.EditDone({});
}

void CGUIEditorMask::ShowMenu(const juce::MouseEvent& e)
{
    // The menus are asynchronous; the safe pointer makes the callback do nothing if the mask is
    // deleted while a menu is open.
    juce::Component::SafePointer<CGUIEditorMask> self(this);
    const auto options = juce::PopupMenu::Options().withTargetComponent(this).withTargetScreenArea(
        juce::Rectangle<int>(e.getScreenX(), e.getScreenY(), 1, 1));
    if (selected != nullptr)
    {
        ActionMenu().showMenuAsync(options,
                                   [self](int result)
                                   {
                                       if (self != nullptr && result > 0)
                                           self->PerformAction(static_cast<Action>(result));
                                   });
        return;
    }
    // The press position is copied now because the event no longer exists when the callback runs.
    const juce::Point<int> at = e.getPosition();
    AddComponentMenu().showMenuAsync(options,
                                     [self, at](int result)
                                     {
                                         if (self != nullptr && result > 0)
                                             self->AddComponent(
                                                 static_cast<CPlayerGUI::NewControl>(result - 1), at);
                                     });
}

void CGUIEditorMask::paint(juce::Graphics& g)
{
    if (selected == nullptr) return;
    g.setColour(selectionColour);
    g.drawRect(selected->getBounds(), 2);
}

void CGUIEditorMask::mouseMove(const juce::MouseEvent& e)
{
    if (dragMode != DragMode::none) return;
    switch (HitTestSelected(e.getPosition()))
    {
    case DragMode::move:
        setMouseCursor(juce::MouseCursor::UpDownLeftRightResizeCursor);
        break;
    case DragMode::topEdge:
    case DragMode::bottomEdge:
        setMouseCursor(juce::MouseCursor::UpDownResizeCursor);
        break;
    case DragMode::leftEdge:
    case DragMode::rightEdge:
        setMouseCursor(juce::MouseCursor::LeftRightResizeCursor);
        break;
    case DragMode::none:
        setMouseCursor(juce::MouseCursor::NormalCursor);
        break;
    }
}

void CGUIEditorMask::mouseDown(const juce::MouseEvent& e)
{
    grabKeyboardFocus();
    dragMode = HitTestSelected(e.getPosition());
    if (dragMode != DragMode::none)
    {
        downPoint = e.getPosition();
        downBounds = selected->getBounds();
    }
    else
    {
        // A press outside the selected control's grip clears the selection, then selects the
        // control under the point, if there is one.
        Select(nullptr);
        Select(panel.ControlAt(e.getPosition()));
    }
    if (e.mods.isPopupMenu()) ShowMenu(e);
}

void CGUIEditorMask::mouseDrag(const juce::MouseEvent& e)
{
    if (dragMode == DragMode::none || selected == nullptr) return;
    juce::Rectangle<int> bounds =
        DragBounds(dragMode, e.getPosition(), downPoint, downBounds, selected->getBounds());
    // Only moves snap, and snapping comes before clamping, so the design limits have the last
    // word.
    if (snapToGrid && dragMode == DragMode::move)
        bounds.setPosition(Snapped(bounds.getX()), Snapped(bounds.getY()));
    selected->setBounds(DesignLimits::ClampControlBounds(bounds));
    repaint();
    listener.BoundsChanged();
}

void CGUIEditorMask::mouseUp(const juce::MouseEvent&)
{
    // A drag records one step only if the bounds differ from those at the press; a click without
    // movement records nothing.
    const bool moved =
        dragMode != DragMode::none && selected != nullptr && selected->getBounds() != downBounds;
    dragMode = DragMode::none;
    if (moved) listener.EditDone({});
}

bool CGUIEditorMask::keyPressed(const juce::KeyPress& key)
{
    const juce::ModifierKeys mods = key.getModifiers();
    // G with no modifier held toggles snapping, even when nothing is selected.
    if (juce::CharacterFunctions::toUpperCase(static_cast<juce::juce_wchar>(key.getKeyCode())) == 'G' &&
        !mods.isAnyModifierKeyDown())
    {
        snapToGrid = !snapToGrid;
        return true;
    }
    if (selected == nullptr || mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown() ||
        mods.isCommandDown())
        return false;
    const int code = key.getKeyCode();
    if (code == juce::KeyPress::deleteKey)
    {
        DeleteSelected();
    }
    else
    {
        juce::Point<int> step;
        if (code == juce::KeyPress::leftKey)
            step = {-1, 0};
        else if (code == juce::KeyPress::rightKey)
            step = {1, 0};
        else if (code == juce::KeyPress::upKey)
            step = {0, -1};
        else if (code == juce::KeyPress::downKey)
            step = {0, 1};
        else
            return false;
        selected->setBounds(DesignLimits::ClampControlBounds(selected->getBounds() + step));
        // Every nudge carries the merge key "nudge", so a run of arrow presses becomes one undo
        // step.
        listener.EditDone("nudge");
    }
    repaint();
    listener.BoundsChanged();
    return true;
}
