/*
 * Turns pixels into key and velocity values and back, and drives every mouse, key and file-drop
 * interaction on the map. mouseDown asks EdgeAt whether the pointer grabs the single client
 * sample's zone. If so, mouseDrag sends each step to DragZone, which works from the position and
 * zone stored at mouse-down. If not, a click selects a sample, or empty space clears the selection
 * and starts a lasso that mouseUp applies. dragMode, mouseDownPosition, zoneAtMouseDown, lasso and
 * lassoActive carry this state between calls. Zone edits go out as ChangeSampleMappings calls, and
 * selection changes as SampleSelectionChanged.
 */
#include "views/CMapping.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int highestValue = CMapping::keyCount - 1;
// How many pixels either side of a zone edge still count as grabbing that edge.
constexpr float edgeTolerance = 2.0f;

int ClampValue(int value)
{
    return std::clamp(value, 0, highestValue);
}

// The fields go in the order key low, key high, velocity high, velocity low, as every tagZUL_Rect
// literal here expects.
tagZUL_Rect ZoneOf(const ZSample& sample)
{
    const auto& r = sample.record;
    return {r.keyLow, r.keyHigh, r.velocityHigh, r.velocityLow};
}

bool SameZone(const tagZUL_Rect& a, const tagZUL_Rect& b)
{
    return a.keyLow == b.keyLow && a.keyHigh == b.keyHigh && a.velocityHigh == b.velocityHigh &&
           a.velocityLow == b.velocityLow;
}

// Every value into 0..127 on its own (a zone pushed against a border shrinks),
// then crossed pairs closed: key low down to key high, velocity high up to low.
tagZUL_Rect Normalised(tagZUL_Rect zone)
{
    zone.keyLow = ClampValue(zone.keyLow);
    zone.keyHigh = ClampValue(zone.keyHigh);
    zone.velocityHigh = ClampValue(zone.velocityHigh);
    zone.velocityLow = ClampValue(zone.velocityLow);
    if (zone.keyHigh < zone.keyLow) zone.keyLow = zone.keyHigh;
    if (zone.velocityHigh < zone.velocityLow) zone.velocityHigh = zone.velocityLow;
    return zone;
}

// Moves [low, high] by delta, keeping its width inside 0..127.
void Shift(int32_t& low, int32_t& high, int delta)
{
    // The width is kept: low 120, high 125 and delta 5 gives 122..127. Low 2, high 5 and delta -5
    // gives 0..3.
    const int width = high - low;
    if (low + delta < 0)
    {
        low = 0;
        high = width;
    }
    else if (high + delta <= highestValue)
    {
        low += delta;
        high += delta;
    }
    else
    {
        high = highestValue;
        low = highestValue - width;
    }
}
} // namespace

CMapping::CMapping(ZInstrument& instrumentToShow, CUIListener& uiListener)
    : instrument(instrumentToShow), listener(uiListener)
{
    setOpaque(true);
    // Focus is needed for keyPressed to receive the arrow, Delete and Backspace keys.
    setWantsKeyboardFocus(true);
}

ZGroup* CMapping::CurrentGroup() const
{
    // Null while busy, so every handler that checks it does nothing then.
    return listener.IsInstrumentBusy() ? nullptr : instrument.GetCurrentClientGroup();
}

float CMapping::ColumnWidth() const
{
    return static_cast<float>(getWidth()) / keyCount;
}
float CMapping::RowHeight() const
{
    return static_cast<float>(getHeight()) / keyCount;
}

juce::Rectangle<int> CMapping::ZoneRectangle(const ZSample& sample) const
{
    const float cw = ColumnWidth();
    const float rh = RowHeight();
    const auto& r = sample.record;
    // Width 1280 and height 640 give cw = 10 and rh = 5. Keys 60..64 with velocities 0..127 give x
    // 601, y 0, width 51 and height 640. y grows as velocity falls.
    return {static_cast<int>(static_cast<float>(r.keyLow) * cw + 1.0f),
            static_cast<int>(static_cast<float>(highestValue - r.velocityHigh) * rh),
            static_cast<int>(static_cast<float>(r.keyHigh - r.keyLow + 1) * cw + 1.0f),
            static_cast<int>(static_cast<float>(r.velocityHigh - r.velocityLow + 1) * rh)};
}

int CMapping::KeyAt(float x) const
{
    const float cw = ColumnWidth();
    // x = 605 gives key 60. A negative x truncates toward zero and clamps to 0. A zero width
    // returns 0 instead of dividing by zero.
    return cw > 0.0f ? ClampValue(static_cast<int>(x / cw)) : 0;
}

int CMapping::VelocityAt(float y) const
{
    const float rh = RowHeight();
    // With rh = 5, y = 0 gives 127, y = 5 gives 126, and y = 639 gives -0.8, which truncates and
    // clamps to 0.
    return rh > 0.0f ? ClampValue(static_cast<int>(static_cast<float>(highestValue) - y / rh)) : 0;
}

ZSample* CMapping::SelectSampleAt(juce::Point<float> point, bool shift)
{
    ZGroup* group = CurrentGroup();
    if (group == nullptr) return nullptr;
    const int key = KeyAt(point.x);
    const int velocity = VelocityAt(point.y);
    for (int i = 0; i < group->GetSampleCount(); ++i)
    {
        ZSample* sample = group->GetSample(i);
        const auto& r = sample->record;
        // Samples are tested in group order, and the first zone that holds the point wins, even
        // where zones overlap.
        if (key < r.keyLow || key > r.keyHigh || velocity < r.velocityLow || velocity > r.velocityHigh)
            continue;
        // Without shift, the sample becomes the only selection; with shift, its membership is
        // toggled.
        if (!shift)
            group->SetSingleClientSample(sample);
        else if (group->IsSampleInClient(sample))
            group->RemoveClientSample(sample);
        else
            group->AddClientSample(sample);
        repaint();
        listener.SampleSelectionChanged(false);
        return sample;
    }
    return nullptr;
}

CMapping::DragMode CMapping::EdgeAt(juce::Point<float> point)
{
    DragMode mode = noDrag;
    const ZGroup* group = CurrentGroup();
    const ZSample* single = group != nullptr ? group->GetSingleClientSample() : nullptr;
    if (single != nullptr)
    {
        const auto zone = ZoneRectangle(*single).toFloat();
        const auto near = [](float a, float b) { return std::abs(a - b) <= edgeTolerance; };
        // The tests run in this order, so a point near a corner resizes velocity, not key. A zone
        // under 4 pixels wide or tall has an empty inner rectangle, so only its edges can be
        // grabbed.
        if (!zone.expanded(edgeTolerance).contains(point))
            mode = noDrag;
        else if (zone.reduced(edgeTolerance).contains(point))
            mode = wholeZone;
        else if (near(point.y, zone.getY()))
            mode = topEdge;
        else if (near(point.y, zone.getBottom()))
            mode = bottomEdge;
        else if (near(point.x, zone.getX()))
            mode = leftEdge;
        else if (near(point.x, zone.getRight()))
            mode = rightEdge;
    }
    // The cursor is set on every call, so leaving a zone restores the normal cursor.
    switch (mode)
    {
    case wholeZone:
        setMouseCursor(juce::MouseCursor::UpDownLeftRightResizeCursor);
        break;
    case topEdge:
    case bottomEdge:
        setMouseCursor(juce::MouseCursor::UpDownResizeCursor);
        break;
    case leftEdge:
    case rightEdge:
        setMouseCursor(juce::MouseCursor::LeftRightResizeCursor);
        break;
    case noDrag:
        setMouseCursor(juce::MouseCursor::NormalCursor);
        break;
    }
    return mode;
}

void CMapping::mouseMove(const juce::MouseEvent& e)
{
    // During a drag the cursor stays as it was set at mouse-down.
    if (dragMode == noDrag) EdgeAt(e.position);
}

void CMapping::mouseDown(const juce::MouseEvent& e)
{
    ZGroup* group = CurrentGroup();
    if (group == nullptr) return;
    dragMode = EdgeAt(e.position);
    if (dragMode != noDrag)
    {
        mouseDownPosition = e.position;
        // EdgeAt returns noDrag when there is no single client sample, so this dereference has a
        // sample. The snapshot lets whole-zone moves restart from it on every drag step.
        zoneAtMouseDown = ZoneOf(*group->GetSingleClientSample());
        return;
    }
    if (SelectSampleAt(e.position, e.mods.isShiftDown()) != nullptr) return;
    // A click on empty space clears the selection and starts an empty lasso.
    group->RemoveAllClientSamples();
    lasso = {};
    listener.SampleSelectionChanged(false);
    mouseDownPosition = e.position;
    lassoActive = true;
    repaint();
}

void CMapping::mouseDrag(const juce::MouseEvent& e)
{
    if (CurrentGroup() == nullptr) return;
    if (dragMode != noDrag)
        DragZone(e.position);
    else if (lassoActive)
    {
        // The rectangle is built from its two corners, so dragging up or left still gives a
        // positive size.
        lasso = juce::Rectangle<float>(mouseDownPosition, e.position).toNearestInt();
        repaint();
    }
}

void CMapping::DragZone(juce::Point<float> point)
{
    // mouseDrag has already checked that the group is not null.
    ZSample* sample = CurrentGroup()->GetSingleClientSample();
    if (sample == nullptr) return;
    const tagZUL_Rect current = ZoneOf(*sample);
    tagZUL_Rect zone = current;
    switch (dragMode)
    {
    case leftEdge:
        zone.keyLow = KeyAt(point.x);
        break;
    case rightEdge:
        zone.keyHigh = KeyAt(point.x);
        break;
    case topEdge:
        zone.velocityHigh = VelocityAt(point.y);
        break;
    case bottomEdge:
        zone.velocityLow = VelocityAt(point.y);
        break;
    case wholeZone:
    {
        // Whole columns and rows from the mouse-down point; moving up raises velocities.
        const int keys = static_cast<int>((point.x - mouseDownPosition.x) / ColumnWidth());
        // Truncation toward zero means a move shorter than one column or row does nothing. With cw
        // = 10, a 25-pixel move to the right shifts the zone by 2 keys.
        const int velocities = static_cast<int>((mouseDownPosition.y - point.y) / RowHeight());
        zone = zoneAtMouseDown;
        Shift(zone.keyLow, zone.keyHigh, keys);
        Shift(zone.velocityLow, zone.velocityHigh, velocities);
        break;
    }
    case noDrag:
        return;
    }
    // Dragging the left edge past the right one leaves key low equal to key high instead of
    // crossing them.
    zone = Normalised(zone);
    // Pointer moves that stay within one column or row make no listener call.
    if (SameZone(zone, current)) return;
    listener.ChangeSampleMappings({{sample, zone, sample->record.rootNote}},
                                  dragMode == wholeZone ? "Move Zone" : "Resize Zone");
}

void CMapping::mouseUp(const juce::MouseEvent&)
{
    // Every mouse-up ends a drag; the lasso part runs only if mouseDown started one.
    dragMode = noDrag;
    if (!lassoActive) return;
    lassoActive = false;
    if (ZGroup* group = CurrentGroup(); group != nullptr && !lasso.isEmpty())
    {
        for (int i = 0; i < group->GetSampleCount(); ++i)
        {
            ZSample* sample = group->GetSample(i);
            const auto zone = ZoneRectangle(*sample);
            // The lasso adds to the selection and never removes from it. A click with no drag
            // leaves an empty lasso that adds nothing, but the repaint still clears its outline.
            if (!zone.isEmpty() && zone.intersects(lasso) && !group->IsSampleInClient(sample))
                group->AddClientSample(sample);
        }
        listener.SampleSelectionChanged(false);
    }
    repaint();
}

void CMapping::mouseDoubleClick(const juce::MouseEvent& e)
{
    if (listener.IsInstrumentBusy()) return;
    // A double click on a zone selects it and then deletes it. On empty space it passes the key
    // under the pointer and an empty file list.
    if (ZSample* sample = SelectSampleAt(e.position, e.mods.isShiftDown()))
        listener.DeleteSample(sample, true);
    else
        listener.AddSamples(KeyAt(e.position.x), {});
}

bool CMapping::keyPressed(const juce::KeyPress& key)
{
    // Unhandled keys, and all keys while busy or without a group, return false so that other
    // components get them.
    if (CurrentGroup() == nullptr) return false;
    const int code = key.getKeyCode();
    if (code == juce::KeyPress::deleteKey || code == juce::KeyPress::backspaceKey)
        listener.DeleteClientSamples();
    else if (code == juce::KeyPress::leftKey)
        NudgeClientSamples(-1, 0);
    else if (code == juce::KeyPress::rightKey)
        NudgeClientSamples(1, 0);
    else if (code == juce::KeyPress::upKey)
        NudgeClientSamples(0, 1);
    else if (code == juce::KeyPress::downKey)
        NudgeClientSamples(0, -1);
    else
        return false;
    return true;
}

void CMapping::NudgeClientSamples(int keyStep, int velocityStep)
{
    // keyPressed has already checked that the group is not null.
    const ZGroup* group = CurrentGroup();
    std::vector<CSampleMappingEdit> edits;
    for (int i = 0; i < group->GetClientSampleCount(); ++i)
    {
        ZSample* sample = group->GetClientSample(i);
        tagZUL_Rect zone = ZoneOf(*sample);
        zone.keyLow += keyStep;
        zone.keyHigh += keyStep;
        zone.velocityHigh += velocityStep;
        zone.velocityLow += velocityStep;
        // Each value is clamped on its own, so keys 0..5 nudged left become 0..4 rather than
        // stopping.
        edits.push_back({sample, Normalised(zone), sample->record.rootNote});
    }
    // All client samples move in a single call, labelled "Move Samples".
    if (!edits.empty()) listener.ChangeSampleMappings(edits, "Move Samples");
}

bool CMapping::isInterestedInFileDrag(const juce::StringArray&)
{
    // Every drag is accepted, whatever its files.
    return true;
}

void CMapping::fileDragEnter(const juce::StringArray&, int, int) {}

void CMapping::fileDragMove(const juce::StringArray&, int x, int)
{
    SetHighlightedColumn(KeyAt(static_cast<float>(x)));
}

void CMapping::fileDragExit(const juce::StringArray&)
{
    SetHighlightedColumn(-1);
}

void CMapping::filesDropped(const juce::StringArray& files, int x, int)
{
    // The highlight is cleared before the busy check, so it never stays after a drop.
    SetHighlightedColumn(-1);
    if (listener.IsInstrumentBusy()) return;
    listener.AddSamples(KeyAt(static_cast<float>(x)), files);
}

void CMapping::SetHighlightedColumn(int column)
{
    // -1 means no column. Only the old and new columns are repainted, and their width cw + 1
    // covers the fraction that truncating x drops.
    if (column == highlightedColumn) return;
    const float cw = ColumnWidth();
    const auto columnArea = [&](int key)
    {
        return juce::Rectangle<int>(static_cast<int>(static_cast<float>(key) * cw), 0,
                                    static_cast<int>(cw) + 1, getHeight());
    };
    if (highlightedColumn >= 0) repaint(columnArea(highlightedColumn));
    highlightedColumn = column;
    if (highlightedColumn >= 0) repaint(columnArea(highlightedColumn));
}
