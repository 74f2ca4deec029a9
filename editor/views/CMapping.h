// The key-by-velocity map of the current group: one column per key (0..127,
// left to right), velocity growing upward, each sample drawn as its zone.
// Zones are selected by clicking or with a lasso, moved and resized by
// dragging, nudged with the arrow keys; double-clicking empty space or
// dropping files adds samples at the key under the pointer.
//
// Holds the instrument and the listener, both not owned. Every mapping change
// goes to the listener as one ChangeSampleMappings call; the view changes only
// the selection itself. Message thread.
#pragma once

#include "document/CUIListener.h"
#include "views/ZoneNameCache.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>
#include <vector>

class CMapping : public juce::Component, public juce::FileDragAndDropTarget
{
public:
    enum DragMode
    {
        noDrag = 0,
        leftEdge = 1,
        rightEdge = 2,
        topEdge = 3,
        bottomEdge = 4,
        wholeZone = 5
    };

    static constexpr int keyCount = 128;

    CMapping(ZInstrument& instrument, CUIListener& listener);

    // Geometry at the view's current size.
    juce::Rectangle<int> ZoneRectangle(const ZSample& sample) const;
    int KeyAt(float x) const;      // 0..127
    int VelocityAt(float y) const; // 0..127
    // The first sample of the current group whose zone holds the point; also
    // selects it (alone, or toggled with shift) and reports the selection.
    ZSample* SelectSampleAt(juce::Point<float> point, bool shift);
    // Which part of the single client sample's zone is at the point; sets the cursor.
    DragMode EdgeAt(juce::Point<float> point);

    int GetHighlightedColumn() const { return highlightedColumn; }
    bool IsLassoActive() const { return lassoActive; }
    juce::Rectangle<int> GetLasso() const { return lasso; }

    void paint(juce::Graphics& g) override;
    void mouseMove(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    bool keyPressed(const juce::KeyPress& key) override;

    bool isInterestedInFileDrag(const juce::StringArray& files) override;
    void fileDragEnter(const juce::StringArray& files, int x, int y) override;
    void fileDragMove(const juce::StringArray& files, int x, int y) override;
    void fileDragExit(const juce::StringArray& files) override;
    void filesDropped(const juce::StringArray& files, int x, int y) override;

private:
    ZGroup* CurrentGroup() const;
    float ColumnWidth() const;
    float RowHeight() const;
    size_t LayerStructure(const ZGroup* group, float scale) const;
    void PaintLayer(juce::Graphics& g);
    void PaintEmptyGroupHint(juce::Graphics& g) const;
    void PaintGrid(juce::Graphics& g) const;
    void PaintZones(juce::Graphics& g, const ZGroup& group);
    bool IsBuried(size_t index) const;
    void PaintZoneName(juce::Graphics& g, const ZSample& sample, juce::Rectangle<int> zone);
    void DragZone(juce::Point<float> point);
    void NudgeClientSamples(int keyStep, int velocityStep);
    void SetHighlightedColumn(int column);

    ZInstrument& instrument;
    CUIListener& listener;
    DragMode dragMode = noDrag;
    juce::Point<float> mouseDownPosition;
    tagZUL_Rect zoneAtMouseDown{};
    bool lassoActive = false;
    juce::Rectangle<int> lasso;
    int highlightedColumn = -1;
    // Reused by every paint, so that painting allocates nothing once grown.
    std::vector<const ZSample*> sortedClients;
    std::vector<juce::Rectangle<int>> zoneRectangles;
    ZoneNameCache nameImages;
    // The grid and zones as last drawn: what they showed and where the zones were.
    juce::Image layer;
    std::optional<size_t> layerStructure;
    std::vector<juce::Rectangle<int>> layerRectangles;
};
