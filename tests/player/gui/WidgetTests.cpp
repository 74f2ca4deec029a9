// The skinned widgets: film-strip knob frames, fader arithmetic and mouse
// handling, meter drawing and decay, combo drawing, spinner and overlay.
#include "GuiFixtures.h"
#include "ui/ui.h"

#include <gtest/gtest.h>

namespace
{

// Builds a synthetic mouse event on the component. Position is where the mouse is now and downAt
// is where the button went down, so a fader sees the drag distance as their difference. Both times
// are now, and the event and originator are the same component.
juce::MouseEvent MouseAt(juce::Component& component, juce::Point<float> position, juce::Point<float> downAt,
                         int clicks = 1)
{
    const juce::MouseInputSource source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(source, position, juce::ModifierKeys(), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &component,
                            &component, now, downAt, now, clicks, false);
}

// Records the finished flag of every change notice, in order, so tests can tell jumps and releases
// (true) from drag steps (false).
struct FaderListener : RFaderDelegate
{
    void FaderValueChanged(RFader*, bool finished) override { calls.push_back(finished); }
    std::vector<bool> calls;
};

} // namespace

TEST(CKnob, FramesFollowTheStripAndTheValue)
{
    struct Case
    {
        int frames, size;
        bool horizontal;
        double value;
        int expectedFrame;
    };
    // The expected frames fit max(0, floor(value × frames) − 1): 0.41 × 5 = 2.05 gives 1, 0.39 × 5
    // = 1.95 gives 0, and 0.55 × 4 = 2.2 gives 1. A one-frame strip shows frame 0 at any value.
    const Case cases[] = {
        {5, 40, true, 0.3, 0},  {5, 40, true, 1.0, 4},   {5, 40, true, 0.0, 0},
        {5, 40, true, 0.39, 0}, {5, 40, true, 0.41, 1},  {5, 40, true, 0.65, 2},
        {4, 24, false, 1.0, 3}, {4, 24, false, 0.55, 1}, {1, 30, false, 1.0, 0},
    };
    for (const Case& c : cases)
    {
        CKnob knob;
        knob.setTopLeftPosition(7, 9);
        knob.SetImage(GuiFixtures::FilmStrip(c.frames, c.size, c.horizontal));
        EXPECT_EQ(knob.GetFrameCount(), c.frames);
        EXPECT_EQ(knob.GetFrameSize(), c.size);
        // Setting the image resizes the knob to one square frame while keeping its top-left
        // corner.
        EXPECT_EQ(knob.getBounds(), juce::Rectangle<int>(7, 9, c.size, c.size)); // resized at its position
        knob.setValue(c.value, juce::dontSendNotification);
        EXPECT_EQ(knob.FrameIndexFor(c.value), c.expectedFrame) << c.frames << " " << c.value;

        // The painted frame is the strip's frame, unscaled.
        const juce::Image shown = GuiFixtures::Render(knob);
        const juce::Image strip = knob.GetImage();
        // Frames lie side by side along the strip's axis, so frame n starts n frame sizes in:
        // along x for a horizontal strip, along y for a vertical one.
        const int offset = c.expectedFrame * c.size;
        EXPECT_EQ(shown.getPixelAt(c.size / 2, c.size / 2),
                  strip.getPixelAt((c.horizontal ? offset : 0) + c.size / 2,
                                   (c.horizontal ? 0 : offset) + c.size / 2));
    }
    // Without an image the knob paints a flat fill, the same colour the look-and-feel gives scroll
    // bar thumbs.
    CKnob bare;
    bare.setSize(10, 10);
    EXPECT_EQ(GuiFixtures::Render(bare).getPixelAt(5, 5), juce::Colour(0xffd3d3d3));
}

TEST(RFader, ThumbPositionClicksDragsWheelAndDoubleClick)
{
    RFader fader;
    FaderListener listener;
    fader.SetDelegate(&listener);
    // Travel is the fader length less the thumb, 120 − 20 = 100 pixels. A new fader is at full
    // value with the thumb at the top.
    fader.setSize(20, 120);
    fader.SetThumbImage(GuiFixtures::SolidImage(20, 20, juce::Colours::orange));
    EXPECT_EQ(fader.GetTravel(), 100);
    EXPECT_EQ(fader.GetValue(), 1.0f);
    EXPECT_EQ(fader.GetThumbPosition(), 0);

    // A click on the track away from the thumb jumps there when released.
    fader.mouseDown(MouseAt(fader, {10, 75}, {10, 75}));
    EXPECT_EQ(fader.GetValue(), 1.0f);
    fader.mouseUp(MouseAt(fader, {10, 75}, {10, 75}));
    EXPECT_FLOAT_EQ(fader.GetValue(), 0.25f);
    EXPECT_EQ(fader.GetThumbPosition(), 75);
    ASSERT_EQ(listener.calls, std::vector<bool>{true});

    // Dragging the thumb moves it by the mouse distance; release does not jump.
    fader.mouseDown(MouseAt(fader, {10, 80}, {10, 80}));
    // Moving 40 pixels up from the press puts the thumb at 75 − 40 = 35, value 1 − 35/100 = 0.65.
    // The far drag then clamps the thumb at the top.
    fader.mouseDrag(MouseAt(fader, {10, 40}, {10, 80}));
    EXPECT_FLOAT_EQ(fader.GetValue(), 0.65f);
    fader.mouseDrag(MouseAt(fader, {10, -500}, {10, 80}));
    EXPECT_FLOAT_EQ(fader.GetValue(), 1.0f);
    fader.mouseUp(MouseAt(fader, {10, -500}, {10, 80}));
    EXPECT_FLOAT_EQ(fader.GetValue(), 1.0f);
    // Each drag step reports unfinished, and the release after a drag adds no notice.
    EXPECT_EQ(listener.calls, (std::vector<bool>{true, false, false}));

    // A release with no press before it is a jump: position 150 clamps to the full travel of 100,
    // giving value 0.
    fader.mouseUp(MouseAt(fader, {10, 150}, {10, 150})); // below the travel clamps
    EXPECT_FLOAT_EQ(fader.GetValue(), 0.0f);

    // A double click sets the value back to full.
    fader.mouseDoubleClick(MouseAt(fader, {10, 50}, {10, 50}, 2));
    EXPECT_FLOAT_EQ(fader.GetValue(), 1.0f);

    juce::MouseWheelDetails wheel{};
    // The wheel adds its vertical delta to the value: 1.0 − 0.3 = 0.7, and 0.7 + 5 is clamped to
    // 1.
    wheel.deltaY = -0.3f;
    fader.mouseWheelMove(MouseAt(fader, {10, 50}, {10, 50}), wheel);
    EXPECT_FLOAT_EQ(fader.GetValue(), 0.7f);
    wheel.deltaY = 5.0f;
    fader.mouseWheelMove(MouseAt(fader, {10, 50}, {10, 50}), wheel);
    EXPECT_FLOAT_EQ(fader.GetValue(), 1.0f);

    // Horizontal faders grow to the right.
    RFader across;
    across.SetVertical(false);
    // Travel is again 110 − 10 = 100, but here the value rises with the position: 25/100 = 0.25.
    across.setSize(110, 10);
    across.SetThumbImage(GuiFixtures::SolidImage(10, 10, juce::Colours::red));
    across.mouseUp(MouseAt(across, {25, 5}, {25, 5}));
    EXPECT_FLOAT_EQ(across.GetValue(), 0.25f);
    EXPECT_EQ(across.GetThumbPosition(), 25);

    // Nothing is drawn while disabled; a thumb as large as the fader stays put.
    fader.setEnabled(false);
    // The fader is at full value, so its thumb would cover the top 20 rows; while disabled, those
    // rows stay undrawn.
    const juce::Image disabled = GuiFixtures::Render(fader);
    EXPECT_NE(disabled.getPixelAt(10, 5), juce::Colours::orange);
    RFader stuck;
    stuck.setSize(20, 20);
    // The thumb is longer than the fader, which leaves no positive travel, and the release leaves
    // the value at 1.
    stuck.SetThumbImage(GuiFixtures::SolidImage(20, 40, juce::Colours::red));
    stuck.mouseUp(MouseAt(stuck, {5, 5}, {5, 5}));
    EXPECT_FLOAT_EQ(stuck.GetValue(), 1.0f);
}

TEST(RLevelMeter, RowsAlphaAndDecay)
{
    const juce::Image image = GuiFixtures::SolidImage(4, 14, juce::Colours::lime);
    // The meter takes its size from the image, here 4 by 14.
    RLevelMeter meter(image);
    EXPECT_EQ(meter.getWidth(), 4);
    EXPECT_EQ(meter.getHeight(), 14);
    EXPECT_EQ(meter.GetLevel(), 0.0f);

    // Counts the rows whose middle column shows the image's colour, that is, how many rows are
    // lit.
    auto litRows = [&]
    {
        const juce::Image shown = GuiFixtures::Render(meter);
        int lit = 0;
        for (int y = 0; y < 14; ++y)
            lit += shown.getPixelAt(1, y) == juce::Colours::lime ? 1 : 0;
        return lit;
    };
    EXPECT_EQ(litRows(), 14);
    // The lit rows fit a 30 dB linear range filled from the bottom, 14 × (1 + level/30). So −15 dB
    // lights 7 rows including the bottom one, −30 dB and below light none, and anything above 0 dB
    // lights all 14.
    meter.SetLevel(-15.0f); // the lower half
    EXPECT_EQ(litRows(), 7);
    EXPECT_EQ(GuiFixtures::Render(meter).getPixelAt(1, 13), juce::Colours::lime);
    meter.SetLevel(-30.0f);
    EXPECT_EQ(litRows(), 0);
    meter.SetLevel(-100.0f);
    EXPECT_EQ(litRows(), 0);
    meter.SetLevel(6.0f); // above 0 dB stays full
    EXPECT_EQ(litRows(), 14);

    // In alpha mode the whole image is drawn with an opacity set by the level instead, about half
    // (128 of 255) at −15 dB.
    meter.SetAlphaMode(true);
    meter.SetLevel(-15.0f);
    const juce::Colour half = GuiFixtures::Render(meter).getPixelAt(1, 1);
    EXPECT_NEAR(half.getAlpha(), 128, 3);

    // The shared driver lets a meter fall 1 dB per tick to just below the floor.
    RLevelMeterDriver& driver = RLevelMeterDriver::Instance();
    EXPECT_TRUE(driver.IsRunning());
    meter.SetLevel(0.0f);
    // Each tick lowers the level by 1 dB: 30 ticks take it from 0 to −30, one more to −31, where
    // it then stays.
    for (int tick = 0; tick < 30; ++tick)
        driver.Tick();
    EXPECT_FLOAT_EQ(meter.GetLevel(), -30.0f); // 1.5 s at 50 ms per tick
    driver.Tick();
    EXPECT_FLOAT_EQ(meter.GetLevel(), -31.0f);
    driver.Tick();
    EXPECT_FLOAT_EQ(meter.GetLevel(), -31.0f);
}

// The driver runs while any meter exists. Once both meters are destroyed at the end of the block
// it stops, which also shows the earlier test's meter is gone.
TEST(RLevelMeter, DriverStopsWithTheLastMeter)
{
    {
        RLevelMeter a(BuiltInImages::Meter());
        RLevelMeter b(BuiltInImages::Meter());
        EXPECT_TRUE(RLevelMeterDriver::Instance().IsRunning());
    }
    EXPECT_FALSE(RLevelMeterDriver::Instance().IsRunning());
}

TEST(CLookAndFeel, ColoursAndComboDrawing)
{
    // A fresh look-and-feel sets these colours itself, whatever default the test runner installed.
    CLookAndFeel lookAndFeel;
    EXPECT_EQ(lookAndFeel.findColour(juce::TextButton::buttonColourId), juce::Colour(0xfffffafa));
    EXPECT_EQ(lookAndFeel.findColour(juce::ScrollBar::thumbColourId), juce::Colour(0xffd3d3d3));
    EXPECT_EQ(lookAndFeel.findColour(juce::ProgressBar::backgroundColourId), juce::Colour(0xff00ffff));
    EXPECT_EQ(lookAndFeel.findColour(juce::ProgressBar::foregroundColourId), juce::Colour(0xff87ceeb));

    // Draws a 100 by 20 combo straight through the look-and-feel, with the button area at x 80, 20
    // pixels square. Background, outline and arrows get distinct colours so each pixel can be told
    // apart.
    auto drawCombo = [&](juce::Colour buttonColour)
    {
        juce::ComboBox box;
        box.setLookAndFeel(&lookAndFeel);
        box.setColour(juce::ComboBox::backgroundColourId, juce::Colours::white);
        box.setColour(juce::ComboBox::outlineColourId, juce::Colours::black);
        box.setColour(juce::ComboBox::buttonColourId, buttonColour);
        box.setColour(juce::ComboBox::arrowColourId, juce::Colours::red);
        juce::Image image(juce::Image::RGB, 100, 20, true);
        juce::Graphics g(image);
        lookAndFeel.drawComboBox(g, 100, 20, false, 80, 0, 20, 20, box);
        box.setLookAndFeel(nullptr);
        return image;
    };
    // Without a button colour only the arrows are drawn over the background.
    const juce::Image plain = drawCombo(juce::Colours::transparentBlack);
    std::set<juce::uint32> seen;
    // The scan skips the outermost pixel on each side of the button area, where the outline is
    // drawn.
    for (int y = 1; y < 19; ++y)
        for (int x = 81; x < 99; ++x)
            seen.insert(plain.getPixelAt(x, y).getARGB());
    EXPECT_TRUE(seen.count(juce::Colours::white.getARGB()));
    EXPECT_TRUE(seen.count(juce::Colours::red.getARGB()));
    for (juce::uint32 argb : seen)
    {
        const juce::Colour c(argb);
        // White and red both have full red and equal green and blue, and any blend of the two
        // keeps that. Any other colour means something else was drawn in the button area.
        EXPECT_TRUE(c.getRed() == 255 && c.getGreen() == c.getBlue())
            << c.toString(); // white, red or their blend
    }
    EXPECT_EQ(plain.getPixelAt(0, 10), juce::Colours::black); // outline
    EXPECT_EQ(plain.getPixelAt(90, 2), juce::Colours::white); // above the arrows
    EXPECT_EQ(plain.getPixelAt(90, 7), juce::Colours::red);   // upper arrow
    EXPECT_EQ(plain.getPixelAt(90, 13), juce::Colours::red);  // lower arrow

    // With a button colour the lozenge covers the button area.
    const juce::Image withButton = drawCombo(juce::Colours::blue);
    EXPECT_NE(withButton.getPixelAt(82, 10), juce::Colours::white);
    EXPECT_EQ(withButton.getPixelAt(40, 10), juce::Colours::white);
}

TEST(CSpinnerAndOverlay, AnglesPetalsAndLayout)
{
    CSpinner spinner;
    spinner.setSize(50, 50);
    // There are thirteen angles for twelve petals, and the second is one twelfth of a turn.
    ASSERT_EQ(spinner.GetAngles().size(), 13u);
    EXPECT_FLOAT_EQ(spinner.GetAngles()[1], 0.0833f);
    // The highlighted petal steps from 1 to 12, and the thirteenth advance wraps back to 1.
    for (int step = 1; step <= 13; ++step)
    {
        spinner.Advance();
        EXPECT_EQ(spinner.GetPetalIndex(), step <= 12 ? step : 1);
        EXPECT_EQ(spinner.getNumChildComponents(), 0); // each highlight is handed to the animator at once
    }

    CLoadingComponent overlay;
    // The layout centres a 50-pixel spinner at x = (600 − 50)/2 = 275, then stacks the hint and
    // the bar below it with 10 pixels between: 62 + 50 + 10 = 122 and 122 + 50 + 10 = 182. The bar
    // is inset 50 pixels on each side, 600 − 100 = 500 wide.
    overlay.setSize(600, 250);
    EXPECT_EQ(overlay.GetSpinner().getBounds(), juce::Rectangle<int>(275, 62, 50, 50));
    EXPECT_EQ(overlay.GetHint().getBounds(), juce::Rectangle<int>(0, 122, 600, 50));
    EXPECT_EQ(overlay.GetHint().getText(), "Please wait...");
    EXPECT_EQ(overlay.GetHint().getName(), "Hint");
    EXPECT_EQ(overlay.GetProgressBar().getBounds(), juce::Rectangle<int>(50, 182, 500, 25));
    // The overlay starts with progress −1 and a light grey colour.
    EXPECT_EQ(overlay.progress, -1.0);
    EXPECT_EQ(overlay.GetColour(), juce::Colour(0xffd3d3d3));
    const juce::Colour theme(0xff204060);
    // One theme colour sets the background and derives the hint text and the bar fill as
    // contrasting shades of it.
    overlay.SetColour(theme);
    EXPECT_EQ(overlay.GetHint().findColour(juce::Label::textColourId), theme.contrasting(0.7f));
    EXPECT_EQ(overlay.GetProgressBar().findColour(juce::ProgressBar::foregroundColourId),
              theme.contrasting(0.5f));
    EXPECT_EQ(overlay.GetProgressBar().findColour(juce::ProgressBar::backgroundColourId), theme);
    EXPECT_EQ(GuiFixtures::Render(overlay).getPixelAt(5, 5), theme);
}

TEST(CPlayerKeyboard, LabelsFollowTheFlag)
{
    juce::MidiKeyboardState state;
    CPlayerKeyboard keyboard(state);
    // Labels are on by default, with middle C (note 60) named in octave 3; turning them off leaves
    // the white keys blank.
    EXPECT_TRUE(keyboard.GetShowLabels());
    EXPECT_EQ(keyboard.getWhiteNoteText(60), juce::MidiMessage::getMidiNoteName(60, true, true, 3));
    keyboard.SetShowLabels(false);
    EXPECT_EQ(keyboard.getWhiteNoteText(60), "");
    EXPECT_EQ(keyboard.getOrientation(), juce::MidiKeyboardComponent::horizontalKeyboard);
}
