// The on-screen keyboard: key columns shared with the map, labels, tints, key
// switches and the right-click root key, on a 1280-pixel keyboard (b = 10).
#include "ViewFixtures.h"

#include "views/CKeyboard.h"

#include <gtest/gtest.h>

namespace
{
class Keyboard : public testing::Test
{
protected:
    void SetUp() override
    {
        keyboard.setSize(1280, 60);
        keyboard.addToDesktop(0); // a window of its own, so that points can be hit-tested
        keyboard.setVisible(true);
    }

    EmptyInstrument instrument;
    RecordingListener listener{instrument};
    ZGroup& group = *instrument.CreateGroup("Piano");
    juce::MidiKeyboardState state;
    CKeyboard keyboard{state, instrument, listener};
};
} // namespace

TEST_F(Keyboard, EveryNoteOwnsItsMapColumn)
{
    const struct
    {
        int note;
        float x, width;
    } cases[] = {
        {60, 600, 16},  // C: its column and half of C#'s, plus one
        {61, 611, 11},  // C#: its column moved right by one
        {62, 615, 21},  // D: from the middle of C# to the middle of D#
        {64, 635, 16},  // E: from the middle of D#
        {127, 1265, 21} // G
    };
    for (const auto& c : cases)
    {
        const auto key = keyboard.getRectangleForKey(c.note);
        EXPECT_EQ(key.getX(), c.x) << c.note;
        EXPECT_EQ(key.getWidth(), c.width) << c.note;
    }
    EXPECT_EQ(keyboard.getNoteAndVelocityAtPosition({605, 55}).note, 60);
    EXPECT_EQ(keyboard.getNoteAndVelocityAtPosition({616, 10}).note, 61);
}

TEST_F(Keyboard, NarrowKeyboardsShowOctaveNumbersOnCKeysOnly)
{
    keyboard.setSize(1000, 60);
    EXPECT_EQ(keyboard.getWhiteNoteText(60), "3");
    EXPECT_EQ(keyboard.getWhiteNoteText(0), "-2");
    EXPECT_EQ(keyboard.getWhiteNoteText(62), "");
    keyboard.setSize(1400, 60);
    EXPECT_EQ(keyboard.getWhiteNoteText(60), "C3");
    EXPECT_EQ(keyboard.getWhiteNoteText(62), "");
}

TEST_F(Keyboard, RightClickSetsTheRootKeyOfTheSingleClientSample)
{
    ZSample& sample = *AddTestSample(instrument, group, "a.wav", 50, 70, 10, 100, 60);
    const auto right = juce::ModifierKeys::rightButtonModifier;
    EXPECT_TRUE(keyboard.mouseDownOnKey(62, MouseEventAt(keyboard, {620, 50}))); // a left click plays
    EXPECT_TRUE(listener.mappingActions.empty());
    EXPECT_FALSE(keyboard.mouseDownOnKey(62, MouseEventAt(keyboard, {620, 50}, right)));
    EXPECT_EQ(listener.mappingActions, std::vector<juce::String>{"Set Root Note"});
    EXPECT_EQ(sample.record.rootNote, 62);
    EXPECT_EQ(std::make_tuple(sample.record.keyLow, sample.record.keyHigh, sample.record.velocityLow,
                              sample.record.velocityHigh),
              std::make_tuple(50, 70, 10, 100));

    group.RemoveAllClientSamples();
    EXPECT_FALSE(keyboard.mouseDownOnKey(64, MouseEventAt(keyboard, {640, 50}, right)));
    EXPECT_EQ(listener.mappingActions.size(), 1u);
}

TEST_F(Keyboard, TintsTheClientRangeAndMarksKeySwitches)
{
    AddTestSample(instrument, group, "a.wav", 50, 70, 0, 127, 60);
    ZGroup& soft = *instrument.CreateGroup("Soft");
    soft.record.selectionMode = ZUL_SelectKeySwitch;
    soft.record.keySwitchNote = 24;
    ZGroup& hard = *instrument.CreateGroup("Hard");
    hard.record.selectionMode = ZUL_SelectKeySwitch;
    hard.record.keySwitchNote = 25;
    ZGroup& ignored = *instrument.CreateGroup("Always");
    ignored.record.keySwitchNote = 36; // not selected by key switch
    instrument.SetCurrentClientGroup(0);

    const auto image = keyboard.createComponentSnapshot(keyboard.getLocalBounds());
    EXPECT_TRUE(Near(image.getPixelAt(575, 55), 135, 206, 235)); // A (57) in the range: sky blue
    EXPECT_TRUE(Near(image.getPixelAt(605, 55), 255, 0, 0));     // the root 60: red
    EXPECT_TRUE(Near(image.getPixelAt(245, 55), 255, 140, 0));   // key switch C1 (24): orange
    EXPECT_TRUE(Near(image.getPixelAt(256, 39), 255, 140, 0));   // key switch C#1 (25), black key
    EXPECT_FALSE(Near(image.getPixelAt(365, 55), 255, 140, 0));  // 36 switches nothing
    EXPECT_TRUE(keyboard.IsKeySwitch(25));
    EXPECT_FALSE(keyboard.IsKeySwitch(36));
}
