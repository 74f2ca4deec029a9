// The layout editor's overlay: hit testing and drag geometry, selection order
// of overlapping controls, keys, adding, deleting and reordering with the
// image bookkeeping, undo and the grid.
#include "DesignerFixture.h"

#include "designer/CBoundProperty.h"
#include "designer/CFileProperty.h"
#include "layout/LayoutDescription.h"
#include "support/ReferenceImage.h"

namespace
{

using Mode = CGUIEditorMask::DragMode;
using Kind = CPlayerGUI::NewControl;

const juce::Rectangle<int> control{10, 10, 40, 20}; // edges x 10 and 50, y 10 and 30

// Sums the images listed by every entry that ReadLayout finds in the layout text.
int ImageCount(const std::string& layout)
{
    const auto read = PlayerLayout::ReadLayout(layout);
    int count = 0;
    for (const auto& entry : read.item.entries)
        count += static_cast<int>(entry.images.size());
    return count;
}

} // namespace

TEST(CGUIEditorMask, HitTestGrabsEdgesWithinTwoPixels)
{
    struct Case
    {
        juce::Point<int> point;
        Mode expected;
    };
    const Case cases[] = {
        {{30, 20}, Mode::move},       {{12, 12}, Mode::move},       // inside the bounds shrunk by 2
        {{30, 8}, Mode::topEdge},     {{30, 11}, Mode::topEdge},    // 2 outside, 1 inside
        {{30, 31}, Mode::bottomEdge}, {{8, 20}, Mode::leftEdge},    //
        {{11, 20}, Mode::leftEdge},   {{51, 20}, Mode::rightEdge},  //
        {{9, 9}, Mode::topEdge},      {{51, 31}, Mode::bottomEdge}, // corners: top or bottom wins
        {{7, 20}, Mode::none},        {{30, 7}, Mode::none},        // 3 outside
        {{100, 100}, Mode::none},
    };
    // HitTest is static and takes the bounds and point directly, so the rule is checked without
    // any component.
    for (const Case& c : cases)
        EXPECT_EQ(CGUIEditorMask::HitTest(control, c.point), c.expected) << c.point.toString();
}

TEST(CGUIEditorMask, DragStepsFollowTheTableAndNeverGoNegative)
{
    struct Case
    {
        Mode mode;
        juce::Point<int> mouse;
        juce::Rectangle<int> expected;
    };
    const juce::Point<int> down{30, 20};
    // The dragged edge takes the mouse coordinate and the size becomes the distance to the
    // opposite edge: left edge to x 60 gives x 60 and width 60 - 50 = 10, right edge to x 4 keeps
    // x 10 with width 10 - 4 = 6; a move adds the mouse's offset from the press, (35, 18) - (30,
    // 20) = (5, -2), giving 15, 8. The other coordinate of the mouse never matters.
    const Case cases[] = {
        {Mode::leftEdge, {0, 99}, {0, 10, 50, 20}},
        {Mode::leftEdge, {60, 0}, {60, 10, 10, 20}}, // across the right edge
        {Mode::rightEdge, {70, 0}, {10, 10, 60, 20}},
        {Mode::rightEdge, {4, 0}, {10, 10, 6, 20}},
        {Mode::topEdge, {99, 0}, {10, 0, 40, 30}},
        {Mode::topEdge, {0, 40}, {10, 40, 40, 10}},
        {Mode::bottomEdge, {0, 50}, {10, 10, 40, 40}},
        {Mode::bottomEdge, {0, 4}, {10, 10, 40, 6}},
        {Mode::move, {35, 18}, {15, 8, 40, 20}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CGUIEditorMask::DragBounds(c.mode, c.mouse, down, control, control), c.expected)
            << static_cast<int>(c.mode) << " " << c.mouse.toString();
}

TEST_F(DesignerFixture, ClicksSelectTheBackMostControlAndEdgesAreGrabbedJustOutside)
{
    Start();
    juce::Component* back = Add(Kind::Knob, {10, 10});  // 10..50
    juce::Component* front = Add(Kind::Knob, {30, 30}); // 30..70, overlapping 30..50
    EXPECT_EQ(Preview().GetControlOrder(), (std::vector<juce::Component*>{back, front}));

    Click({200, 150});
    EXPECT_EQ(Mask().GetSelected(), nullptr);
    // (40, 40) lies inside both knobs, and the control first in the order, back, is chosen.
    Click({40, 40});
    EXPECT_EQ(Mask().GetSelected(), back);

    // Bringing back to the front moves it to the end of the order; clicks still pick the first
    // control in the order containing the point, so the overlap now picks front.
    Mask().PerformAction(CGUIEditorMask::Action::bringToFront);
    EXPECT_EQ(Preview().GetControlOrder(), (std::vector<juce::Component*>{front, back}));
    Click({200, 150});
    Click({40, 40});
    EXPECT_EQ(Mask().GetSelected(), front) << "the overlap selects the control now further back";

    // One pixel right of the selected control's right edge grabs the edge.
    Click({200, 150});
    // (60, 60) lies only inside front, which spans 30 to 70.
    Click({60, 60});
    ASSERT_EQ(Mask().GetSelected(), front);
    Drag({71, 50}, {91, 50});
    // The right edge at 70 follows the mouse from 71 to 91, so the width becomes 91 - 30 = 61.
    EXPECT_EQ(front->getBounds(), juce::Rectangle<int>(30, 30, 61, 40));
    EXPECT_EQ(Mask().GetSelected(), front);

    // front is already first in the order, so sending it to the back changes nothing until back is
    // sent there.
    Mask().PerformAction(CGUIEditorMask::Action::sendToBack);
    EXPECT_EQ(Preview().GetControlOrder(), (std::vector<juce::Component*>{front, back}));
    Mask().Select(back);
    Mask().PerformAction(CGUIEditorMask::Action::sendToBack);
    EXPECT_EQ(Preview().GetControlOrder(), (std::vector<juce::Component*>{back, front}));
    // The child order of the panel follows the control order, so back is also drawn first.
    EXPECT_EQ(Preview().getIndexOfChildComponent(back) < Preview().getIndexOfChildComponent(front), true);
}

TEST_F(DesignerFixture, ArrowKeysNudgeOnlyWithoutModifiersAndDeleteRemoves)
{
    Start();
    juce::Component* knob = Add(Kind::Knob, {20, 20});
    struct Case
    {
        juce::KeyPress key;
        juce::Point<int> expected;
    };
    using K = juce::KeyPress;
    // Each plain arrow moves the knob one pixel, and the cases run in sequence on the same knob,
    // so left then right returns to 20; each arrow with a modifier leaves it where it is.
    const Case cases[] = {
        {K(K::leftKey), {19, 20}},
        {K(K::rightKey), {20, 20}},
        {K(K::upKey), {20, 19}},
        {K(K::downKey), {20, 20}},
        {K(K::leftKey, juce::ModifierKeys::shiftModifier, 0), {20, 20}},
        {K(K::leftKey, juce::ModifierKeys::ctrlModifier, 0), {20, 20}},
        {K(K::leftKey, juce::ModifierKeys::altModifier, 0), {20, 20}},
    };
    for (const Case& c : cases)
    {
        Mask().keyPressed(c.key);
        EXPECT_EQ(knob->getPosition(), c.expected) << c.key.getTextDescription();
    }
    // The knob is still selected, so Delete takes it out of the order and the knob list and clears
    // the selection.
    Mask().keyPressed(K(K::deleteKey));
    EXPECT_EQ(Mask().GetSelected(), nullptr);
    EXPECT_TRUE(Preview().GetControlOrder().empty());
    EXPECT_TRUE(Preview().GetKnobs().empty());
}

TEST_F(DesignerFixture, NewControlsTakeTheirKindsPlacesAndSizes)
{
    Start();
    struct Case
    {
        Kind kind;
        const char* kindName;
        juce::Rectangle<int> bounds;
    };
    // Every kind starts at the click point with 40 by 40, except the level meter.
    const Case cases[] = {
        {Kind::Knob, "Knob", {5, 6, 40, 40}},
        {Kind::CustomKnob, "Custom Knob", {5, 6, 40, 40}},
        {Kind::Fader, "Fader", {5, 6, 40, 40}},
        {Kind::Button, "Button", {5, 6, 40, 40}},
        {Kind::ImageButton, "Image Button", {5, 6, 40, 40}},
        {Kind::Label, "Label", {5, 6, 40, 40}},
        {Kind::Keyboard, "Keyboard", {5, 6, 40, 40}},
        {Kind::ComboBox, "Combo Box", {5, 6, 40, 40}},
        {Kind::LevelMeter, "Level Meter", {5, 6, 2, 14}}, // the built-in meter image's size
    };
    for (const Case& c : cases)
    {
        juce::Component* added = Add(c.kind, {5, 6});
        ASSERT_NE(added, nullptr);
        EXPECT_EQ(CGUIEditor::KindName(*added), c.kindName);
        EXPECT_EQ(added->getBounds(), c.bounds) << c.kindName;
        EXPECT_EQ(Preview().GetControlOrder().back(), added);
        // Section 1 of the property panel names the selected control's kind, so the panel follows
        // each new control.
        EXPECT_EQ(editor->GetPropertyPanel().getSectionNames()[1], juce::String("Selected ") + c.kindName);
    }
    // Knob and Custom Knob both land in the knob list, making 2.
    EXPECT_EQ(Preview().GetKnobs().size(), 2u);
    EXPECT_EQ(Preview().GetMeters().size(), 1u);
    EXPECT_EQ(CPlayerGUI::CodeOf(*Preview().GetMeters()[0]), 1);
    // The menu offers the kinds in this order.
    const juce::PopupMenu menu = CGUIEditorMask::AddComponentMenu();
    juce::StringArray items;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
        if (!it.getItem().isSectionHeader) items.add(it.getItem().text);
    EXPECT_EQ(items.joinIntoString(","),
              "Knob,Custom Knob,Fader,Button,Image Button,Label,Keyboard,Combo Box,Level Meter");
}

TEST_F(DesignerFixture, NewImageControlsKeepTheirKindThroughSaveAndReload)
{
    // Fault: a new fader, custom knob or image button was written without its
    // image attribute; the fader vanished and the others became plain controls.
    Start();
    Add(Kind::Fader, {10, 10});
    Add(Kind::CustomKnob, {60, 10});
    Add(Kind::ImageButton, {110, 10});
    // The panel is rebuilt from the saved layout, so the checks are on the types the loader makes,
    // in the order the controls were added.
    const auto reloaded = SaveAndReload();
    const auto& order = reloaded->panel->GetControlOrder();
    ASSERT_EQ(order.size(), 3u);
    EXPECT_NE(dynamic_cast<RFader*>(order[0]), nullptr);
    EXPECT_NE(dynamic_cast<CKnob*>(order[1]), nullptr);
    EXPECT_NE(dynamic_cast<juce::ImageButton*>(order[2]), nullptr);
}

TEST_F(DesignerFixture, DeletingKeepsAnImageWhileAnotherControlUsesIt)
{
    Start();
    const juce::File strip = PngFile("strip.png", juce::Image(juce::Image::RGB, 40, 120, true));
    juce::Component* first = Add(Kind::CustomKnob, {10, 10});
    ASSERT_TRUE(RowAs<CImageProperty>("Selected Custom Knob", "image")->UseImageFile(strip));
    juce::Component* second = Add(Kind::CustomKnob, {60, 10});
    ASSERT_TRUE(RowAs<CImageProperty>("Selected Custom Knob", "image")->UseImageFile(strip));

    // The same file is stored once, under the hash of its path, for both.
    const int key = strip.getFullPathName().hashCode();
    EXPECT_EQ(Preview().GetImages().size(), 1u);
    EXPECT_EQ(first->getProperties()["1"].toString(), juce::String(key));
    EXPECT_EQ(second->getProperties()["1"].toString(), juce::String(key));
    // The written layout lists the shared image once too.
    EXPECT_EQ(ImageCount(Preview().WriteLayoutText()), 1);
    EXPECT_EQ(first->getWidth(), 40) << "a film-strip knob takes its frame's size";

    Mask().Select(first);
    // The first delete keeps the image because the second knob still refers to it; deleting the
    // second, by key this time, drops the last reference, and the image leaves both the panel and
    // the written layout.
    Mask().PerformAction(CGUIEditorMask::Action::remove);
    EXPECT_EQ(Preview().GetImages().size(), 1u);
    Mask().Select(second);
    Mask().keyPressed(juce::KeyPress(juce::KeyPress::deleteKey));
    EXPECT_TRUE(Preview().GetImages().empty());
    EXPECT_EQ(ImageCount(Preview().WriteLayoutText()), 0);
}

TEST_F(DesignerFixture, OnlyControlsAreHitNeverThePanelsOtherChildren)
{
    // Fault: the panel's tooltip window, a child like the controls, could be
    // selected and deleted.
    Start();
    // Every child, control or not, is stretched over the whole panel, so each one lies under the
    // click at (100, 100).
    for (juce::Component* child : Preview().getChildren())
        child->setBounds(Preview().getLocalBounds());
    Click({100, 100});
    EXPECT_EQ(Mask().GetSelected(), nullptr);
    Mask().keyPressed(juce::KeyPress(juce::KeyPress::deleteKey));
    // No child is removed by Delete, since nothing was selected.
    EXPECT_GE(Preview().getNumChildComponents(), 1);
}

TEST_F(DesignerFixture, UndoAndRedoWalkEveryEdit)
{
    Start();
    juce::Component* knob = Add(Kind::Label, {20, 20});
    for (int i = 0; i < 3; ++i)
        Mask().keyPressed(juce::KeyPress(juce::KeyPress::rightKey)); // one step together
    RowAs<CTitleProperty>("Selected Label", "title")->setText("Volume");
    // The theme colour change is its own undo step.
    RowAs<ColourProperty>("Player", "theme color")->SetColour(juce::Colour(0xff204060));
    Mask().keyPressed(juce::KeyPress(juce::KeyPress::deleteKey));

    struct Step
    {
        size_t controls;
        juce::Point<int> position;
        const char* text;
        juce::uint32 theme;
    };
    const juce::uint32 grey = 0xffd3d3d3;
    // Listed newest first, the order undo walks them; the three nudges moved x from 20 to 23 and
    // come back as one step.
    const Step back[] = {
        {1, {23, 20}, "Volume", 0xff204060}, // before the delete
        {1, {23, 20}, "Volume", grey},       // before the theme colour
        {1, {23, 20}, "", grey},             // before the title
        {1, {20, 20}, "", grey},             // before the nudges
        {0, {}, "", grey},                   // before the add
    };
    auto check = [&](const Step& s)
    {
        ASSERT_EQ(Preview().GetControlOrder().size(), s.controls);
        EXPECT_EQ(Preview().findColour(CPlayerGUI::panelColourId).getARGB(), s.theme);
        if (s.controls == 0) return;
        auto* label = dynamic_cast<juce::Label*>(Preview().GetControlOrder()[0]);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->getPosition(), s.position);
        EXPECT_EQ(label->getText(), s.text);
    };
    for (const Step& s : back)
    {
        editor->Undo();
        check(s);
    }
    EXPECT_FALSE(editor->CanUndo());
    // Redo through Cmd+Shift+Z on the editor's key handling replays back[3] down to back[0]; the
    // last redo after the loop repeats the delete.
    for (int i = 3; i >= 0; --i)
    {
        editor->keyPressed(
            juce::KeyPress('Z', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier, 0));
        check(back[i]);
    }
    editor->Redo();
    EXPECT_TRUE(Preview().GetControlOrder().empty());
    EXPECT_FALSE(editor->CanRedo());
    (void)knob;
}

TEST_F(DesignerFixture, MovingSnapsToTheGridWhenSwitchedOn)
{
    Start();
    juce::Component* knob = Add(Kind::Knob, {20, 20});
    // The g key switches snapping to the grid on.
    Mask().keyPressed(juce::KeyPress('g'));
    ASSERT_TRUE(Mask().IsSnappingToGrid());
    Drag({40, 40}, {51, 42}); // to (31, 22): the nearest grid point is (32, 24)
    EXPECT_EQ(knob->getPosition(), juce::Point<int>(32, 24));
    Mask().SetSnapToGrid(false);
    // With snapping off the drag's offset (3, 1) is added as it is: 32, 24 becomes 35, 25.
    Drag({52, 44}, {55, 45});
    EXPECT_EQ(knob->getPosition(), juce::Point<int>(35, 25));
}

TEST_F(DesignerFixture, ThePlayersPanelShowsWhatTheEditorShows)
{
    // One control of every kind, with images, a skin and a theme colour, built
    // through the editor's operations; the saved instrument's panel, built as
    // the player builds it, draws the same pixels.
    Start();
    const juce::File strip = PngFile("strip.png",
                                     []
                                     {
                                         juce::Image image(juce::Image::ARGB, 30, 90, true);
                                         juce::Graphics g(image);
                                         g.setColour(juce::Colours::red);
                                         g.fillEllipse(2.0f, 2.0f, 26.0f, 26.0f);
                                         return image;
                                     }());
    juce::Image skin(juce::Image::RGB, 360, 220, true);
    juce::Graphics(skin).fillCheckerBoard(skin.getBounds().toFloat(), 20.0f, 20.0f, juce::Colours::darkblue,
                                          juce::Colours::darkgrey);
    ASSERT_TRUE(RowAs<CFileProperty>("Player", "background")->UseSkinFile(PngFile("skin.png", skin)));
    RowAs<ColourProperty>("Player", "theme color")->SetColour(juce::Colour(0xff445566));

    Add(Kind::Knob, {10, 10});
    Add(Kind::CustomKnob, {60, 10});
    ASSERT_TRUE(RowAs<CImageProperty>("Selected Custom Knob", "image")->UseImageFile(strip));
    Add(Kind::Fader, {110, 10});
    ASSERT_TRUE(RowAs<CImageProperty>("Selected Fader", "thumb image")->UseImageFile(strip));
    RowAs<CBoundProperty>("Selected Fader", "bounds")->setText("110,10,30,120");
    Add(Kind::Button, {160, 10});
    RowAs<CTitleProperty>("Selected Button", "title")->setText("Go");
    Add(Kind::ImageButton, {210, 10});
    Add(Kind::Label, {250, 10});
    RowAs<CTitleProperty>("Selected Label", "title")->setText("Hello");
    RowAs<ColourProperty>("Selected Label", "text color")->SetColour(juce::Colours::yellow);
    Add(Kind::Keyboard, {10, 150});
    RowAs<CBoundProperty>("Selected Keyboard", "bounds")->setText("10,150,300,60");
    Add(Kind::ComboBox, {160, 60});
    Add(Kind::LevelMeter, {330, 20});
    Mask().Select(nullptr);

    const auto reloaded = SaveAndReload();
    // The theme colour set above comes back as the same ARGB value.
    EXPECT_EQ(reloaded->instrument.record.themeColour, 0xff445566u);
    ASSERT_EQ(reloaded->panel->GetControlOrder().size(), 9u);
    // The reloaded panel gets the preview's size, so both snapshots cover the same area.
    reloaded->panel->setBounds(Preview().getLocalBounds());
    const juce::Image shown = Preview().createComponentSnapshot(Preview().getLocalBounds());
    const juce::Image played = reloaded->panel->createComponentSnapshot(reloaded->panel->getLocalBounds());
    // The share of differing pixels reported by DifferingFraction with the argument 8 must stay
    // below 0.001.
    EXPECT_LT(support::DifferingFraction(shown, played, 8), 0.001);
}
