// The map view: zone geometry, hit tests, drags, keys, lasso, double clicks,
// file drops and painting, on a 1280 x 640 view (10 pixels per key column, 5
// per velocity row).
#include "ViewFixtures.h"

#include "views/CMapping.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
class MapView : public testing::Test
{
protected:
    void SetUp() override { map.setSize(1280, 640); }

    void Click(float x, float y, juce::ModifierKeys modifiers = {})
    {
        map.mouseDown(MouseEventAt(map, {x, y}, modifiers));
        map.mouseUp(MouseEventAt(map, {x, y}, modifiers));
    }

    // Down at from, drag through every point, up at the last.
    void Drag(juce::Point<float> from, std::initializer_list<juce::Point<float>> through)
    {
        map.mouseDown(MouseEventAt(map, from));
        for (const auto point : through)
            map.mouseDrag(MouseEventAt(map, point, {}, 1, from));
        map.mouseUp(MouseEventAt(map, *std::prev(through.end()), {}, 1, from));
    }

    EmptyInstrument instrument;
    RecordingListener listener{instrument};
    ZGroup& group = *instrument.CreateGroup("Strings");
    CMapping map{instrument, listener};
};

std::tuple<int, int, int, int> Zone(const ZSample& s)
{
    return {s.record.keyLow, s.record.keyHigh, s.record.velocityLow, s.record.velocityHigh};
}
} // namespace

TEST_F(MapView, ZoneRectanglesAndPointsFollowTheColumnsAndRows)
{
    const ZSample& sample = *AddTestSample(instrument, group, "a.wav", 10, 20, 32, 95);
    // x = trunc(10 * 10 + 1), y = trunc((127 - 95) * 5), width = trunc(11 * 10 + 1), height = 64 * 5
    EXPECT_EQ(map.ZoneRectangle(sample), juce::Rectangle<int>(101, 160, 111, 320));
    EXPECT_EQ(map.KeyAt(409.9f), 40);
    EXPECT_EQ(map.VelocityAt(0.0f), 127);
    EXPECT_EQ(map.VelocityAt(639.0f), 0); // trunc(127 - 127.8) = 0
    EXPECT_EQ(map.KeyAt(1300.0f), 127);   // outside the view: clamped
    EXPECT_EQ(map.KeyAt(-5.0f), 0);
}

TEST_F(MapView, EdgeTestsOfTheSingleClientSample)
{
    AddTestSample(instrument, group, "a.wav", 10, 20, 32, 95); // rectangle 101, 160, 111 x 320
    const struct
    {
        float x, y;
        CMapping::DragMode mode;
    } cases[] = {
        {150, 300, CMapping::wholeZone}, {150, 159, CMapping::topEdge},   {150, 481, CMapping::bottomEdge},
        {100, 300, CMapping::leftEdge},  {213, 300, CMapping::rightEdge}, {99, 158, CMapping::topEdge},
        {150, 157, CMapping::noDrag},    {215, 300, CMapping::noDrag},
    };
    for (const auto& c : cases)
        EXPECT_EQ(map.EdgeAt({c.x, c.y}), c.mode) << c.x << ", " << c.y;

    group.RemoveAllClientSamples();
    EXPECT_EQ(map.EdgeAt({150, 300}), CMapping::noDrag);
}

TEST_F(MapView, ClickSelectsTheFirstOfOverlappingZonesAndShiftToggles)
{
    ZSample* first = AddTestSample(instrument, group, "first.wav", 10, 30);
    ZSample* second = AddTestSample(instrument, group, "second.wav", 20, 40); // drawn over the first
    group.RemoveAllClientSamples();
    Click(255, 300); // key 25: both zones
    EXPECT_EQ(group.GetSingleClientSample(), first);
    EXPECT_TRUE(listener.Called("SampleSelectionChanged map"));

    Click(355, 300, juce::ModifierKeys::shiftModifier); // key 35: only the second, added
    EXPECT_TRUE(group.IsSampleInClient(first));
    EXPECT_TRUE(group.IsSampleInClient(second));
    Click(155, 300, juce::ModifierKeys::shiftModifier); // the first, toggled off
    EXPECT_FALSE(group.IsSampleInClient(first));
    EXPECT_EQ(group.GetSingleClientSample(), second);
}

TEST_F(MapView, DraggingAWholeZoneStopsAtBothEnds)
{
    ZSample& sample = *AddTestSample(instrument, group, "a.wav", 10, 20, 0, 127);
    // Down inside the zone (key 16), left by 15 columns, then right past 127.
    Drag({165, 300}, {{160, 300}, {15, 300}});
    EXPECT_EQ(Zone(sample), std::make_tuple(0, 10, 0, 127));
    ASSERT_EQ(listener.mappingActions,
              std::vector<juce::String>{"Move Zone"}); // the 5-pixel step moved nothing

    Drag({55, 300}, {{1255, 300}});
    EXPECT_EQ(Zone(sample), std::make_tuple(117, 127, 0, 127));
    EXPECT_EQ(listener.mappingActions.size(), 2u);
}

TEST_F(MapView, DraggingEdgesResizesAndClosesCrossedRanges)
{
    ZSample& sample = *AddTestSample(instrument, group, "a.wav", 10, 20, 32, 95, 15);
    // Each step starts on an edge of the zone as it is then (see ZoneRectangle above).
    const struct
    {
        juce::Point<float> from, to;
        std::tuple<int, int, int, int> zone; // key low, key high, velocity low, velocity high
    } steps[] = {
        {{101, 300}, {55, 300}, {5, 20, 32, 95}},    // left edge (x 101) to key 5
        {{212, 300}, {305, 300}, {5, 30, 32, 95}},   // right edge (x 51 + 161) to key 30
        {{51, 300}, {600, 300}, {30, 30, 32, 95}},   // left edge past the right: low lowered to high
        {{306, 160}, {306, 100}, {30, 30, 32, 107}}, // top edge to trunc(127 - 100 / 5)
        {{306, 480}, {306, 50}, {30, 30, 117, 117}}, // bottom edge above the top: high raised to low
    };
    for (const auto& step : steps)
    {
        Drag(step.from, {step.to});
        EXPECT_EQ(Zone(sample), step.zone) << step.from.x << ", " << step.from.y;
    }
    EXPECT_EQ(listener.mappingActions, std::vector<juce::String>(5, "Resize Zone"));
    EXPECT_EQ(sample.record.rootNote, 15);
}

TEST_F(MapView, ArrowKeysMoveEveryClientSampleAndShrinkAtTheBorders)
{
    ZSample& low = *AddTestSample(instrument, group, "low.wav", 0, 10, 100, 127);
    ZSample& other = *AddTestSample(instrument, group, "other.wav", 50, 60, 20, 40);
    ZSample& unselected = *AddTestSample(instrument, group, "unselected.wav", 70, 80);
    group.SetSingleClientSample(&low);
    group.AddClientSample(&other);

    EXPECT_TRUE(map.keyPressed(juce::KeyPress(juce::KeyPress::leftKey)));
    EXPECT_EQ(Zone(low), std::make_tuple(0, 9, 100, 127));
    EXPECT_EQ(Zone(other), std::make_tuple(49, 59, 20, 40));
    EXPECT_TRUE(map.keyPressed(juce::KeyPress(juce::KeyPress::upKey)));
    EXPECT_EQ(Zone(low), std::make_tuple(0, 9, 101, 127));
    EXPECT_EQ(Zone(other), std::make_tuple(49, 59, 21, 41));
    EXPECT_EQ(Zone(unselected), std::make_tuple(70, 80, 0, 127));
    EXPECT_EQ(listener.mappingActions, (std::vector<juce::String>{"Move Samples", "Move Samples"}));
    EXPECT_EQ(listener.mappingEdits.back().size(), 2u);

    EXPECT_TRUE(map.keyPressed(juce::KeyPress(juce::KeyPress::deleteKey)));
    EXPECT_TRUE(map.keyPressed(juce::KeyPress(juce::KeyPress::backspaceKey)));
    EXPECT_EQ(std::count(listener.calls.begin(), listener.calls.end(), "DeleteClientSamples"), 2);
    EXPECT_FALSE(map.keyPressed(juce::KeyPress('a')));
}

TEST_F(MapView, LassoSelectsTheZonesItTouches)
{
    ZSample* a = AddTestSample(instrument, group, "a.wav", 10, 12, 0, 63);
    ZSample* b = AddTestSample(instrument, group, "b.wav", 20, 22, 0, 63);
    ZSample* c = AddTestSample(instrument, group, "c.wav", 40, 42, 0, 63);
    // From the empty upper half over a's and b's tops (velocity 63 starts at y 320).
    Drag({105, 100}, {{200, 200}, {215, 330}});
    EXPECT_FALSE(map.IsLassoActive());
    EXPECT_TRUE(group.IsSampleInClient(a));
    EXPECT_TRUE(group.IsSampleInClient(b));
    EXPECT_FALSE(group.IsSampleInClient(c));
    EXPECT_EQ(std::count(listener.calls.begin(), listener.calls.end(), "SampleSelectionChanged map"), 2);

    Click(600, 100); // empty space clears the selection
    EXPECT_EQ(group.GetClientSampleCount(), 0);
}

TEST_F(MapView, DoubleClicksAndDropsAddAtTheKeyUnderThePointer)
{
    AddTestSample(instrument, group, "a.wav", 10, 20);
    map.mouseDoubleClick(MouseEventAt(map, {150, 300}, {}, 2));
    map.mouseDoubleClick(MouseEventAt(map, {405, 300}, {}, 2));
    map.fileDragMove({"/x/1.wav"}, 405, 10);
    EXPECT_EQ(map.GetHighlightedColumn(), 40);
    map.fileDragExit({});
    EXPECT_EQ(map.GetHighlightedColumn(), -1);
    map.fileDragMove({"/x/1.wav"}, 405, 10);
    map.filesDropped({"/x/1.wav", "/x/2.wav"}, 1300, 10); // past the right border
    map.filesDropped({"/x/3.wav"}, -20, 10);
    EXPECT_EQ(map.GetHighlightedColumn(), -1);
    EXPECT_EQ(listener.calls,
              (std::vector<std::string>{"SampleSelectionChanged map", "DeleteSample 0 ask", "AddSamples 40 0",
                                        "AddSamples 127 2", "AddSamples 0 1"}));
}

TEST_F(MapView, PaintsZonesOverTheGrid)
{
    ZSample* client = AddTestSample(instrument, group, "a.wav", 10, 20, 64, 127);
    AddTestSample(instrument, group, "b.wav", 30, 40, 64, 127);
    group.SetSingleClientSample(client);
    map.fileDragMove({}, 505, 0); // column 50 highlighted
    // Zone fills at alpha 0.6 over the light grey background: 0.6 x fill + 0.4 x 211.
    EXPECT_TRUE(Near(PixelAt(map, 355, 100), 118, 155, 213)); // blue (56, 117, 215), white key column
    EXPECT_TRUE(Near(PixelAt(map, 145, 100), 84, 84, 161));   // client: navy (0, 0, 128)
    EXPECT_TRUE(Near(PixelAt(map, 505, 100), 128, 128, 128)); // highlighted column
    EXPECT_TRUE(Near(PixelAt(map, 605, 100), 211, 211, 211)); // background
    EXPECT_TRUE(Near(PixelAt(map, 355, 600), 211, 211, 211)); // below the zones
}

TEST_F(MapView, NamesReadUpwardEndingAtTheZonesTop)
{
    const support::TempFolder folder;
    ASSERT_NE(AddSampleFile(instrument, group, folder, "Strings.wav", {10, 20, 127, 0}), nullptr);
    // The zone spans x 101..211 and the whole height; the name is centred across
    // it and runs up from the bottom edge, right-aligned, so it ends at the top.
    const auto image = map.createComponentSnapshot(map.getLocalBounds());
    const auto whitePixelsIn = [&](int top, int bottom)
    {
        int count = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = 110; x < 200; ++x)
                if (const auto c = image.getPixelAt(x, y); c.getRed() > 200 && c.getGreen() > 200) ++count;
        return count;
    };
    EXPECT_GT(whitePixelsIn(2, 80), 20);
    EXPECT_EQ(whitePixelsIn(120, 630), 0);
}

TEST_F(MapView, RepaintsFollowEveryChangeOfWhatIsShown)
{
    // The map keeps its last drawing while nothing shown changes; after each
    // change it must look exactly like a map that draws for the first time.
    ZSample* a = AddTestSample(instrument, group, "a.wav", 10, 20, 0, 63);
    ZSample* b = AddTestSample(instrument, group, "b.wav", 30, 40);
    const auto matchesAFreshMap = [&]
    {
        CMapping fresh(instrument, listener);
        fresh.setSize(map.getWidth(), map.getHeight());
        const auto expected = fresh.createComponentSnapshot(fresh.getLocalBounds());
        const auto actual = map.createComponentSnapshot(map.getLocalBounds());
        for (int y = 0; y < actual.getHeight(); ++y)
            for (int x = 0; x < actual.getWidth(); ++x)
                if (actual.getPixelAt(x, y) != expected.getPixelAt(x, y)) return false;
        return true;
    };
    // b moved; a selected; a highlighted column drawn, then gone; resized; b
    // removed; a edited elsewhere; no current group.
    const std::function<void()> changes[] = {
        [&] {
            Drag({355, 300}, {{455, 250}});
        },
        [&] { group.SetSingleClientSample(a); },
        [&]
        {
            map.fileDragMove({}, 705, 0);
            map.createComponentSnapshot(map.getLocalBounds());
            map.fileDragExit({});
        },
        [&] { map.setSize(1000, 500); },
        [&] { group.RemoveSample(b); },
        [&] { a->record.velocityHigh = 127; },
        [&] { instrument.SetCurrentClientGroup(-1); },
    };
    map.createComponentSnapshot(map.getLocalBounds());
    for (size_t i = 0; i < std::size(changes); ++i)
    {
        changes[i]();
        EXPECT_TRUE(matchesAFreshMap()) << "change " << i;
    }
}

TEST_F(MapView, BusyOrWithoutGroupDrawsNothingAndIgnoresInput)
{
    AddTestSample(instrument, group, "a.wav", 10, 20);
    listener.busy = true;
    EXPECT_TRUE(Near(PixelAt(map, 145, 300), 211, 211, 211));
    map.mouseDoubleClick(MouseEventAt(map, {150, 300}, {}, 2));
    EXPECT_FALSE(map.keyPressed(juce::KeyPress(juce::KeyPress::leftKey)));
    Click(150, 300);
    EXPECT_TRUE(listener.calls.empty());
    EXPECT_TRUE(listener.mappingActions.empty());

    listener.busy = false;
    instrument.SetCurrentClientGroup(5); // no current group
    EXPECT_TRUE(Near(PixelAt(map, 145, 300), 211, 211, 211));
    Drag({150, 300}, {{300, 300}});
    EXPECT_FALSE(map.keyPressed(juce::KeyPress(juce::KeyPress::leftKey)));
    EXPECT_TRUE(listener.mappingActions.empty());
}
