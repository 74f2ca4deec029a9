// The about box: its text for several engine versions, and the command.
#include "DocumentFixture.h"
#include "app/EditorCommands.h"
#include "prefs/AboutText.h"

// Each case pairs an engine version number with the text shown for it, the number over 100 with
// two decimals: 255 gives "2.55", 7 gives "0.07", 1001 gives "10.01" and 0 gives "0.00".
TEST(AboutText, ShowsBothVersionsThenTheCredits)
{
    const struct
    {
        int engine;
        const char* shown;
    } cases[] = {{255, "2.55"}, {300, "3.00"}, {7, "0.07"}, {1001, "10.01"}, {0, "0.00"}};
    for (const auto& c : cases)
    {
        const juce::String text = AboutText(c.engine);
        const juce::String versions =
            juce::String("\nEngine Version: ") + c.shown + "\nEditor Version: 2.55\n";
        EXPECT_TRUE(text.startsWith(versions)) << c.engine << ": " << text;
        // Only the presence of non-blank credits after the two version lines is checked, not their
        // wording.
        EXPECT_TRUE(text.fromFirstOccurrenceOf(versions, false, false).containsNonWhitespaceChars()) << text;
    }
}

class AboutCommand : public DocumentFixture
{
};

TEST_F(AboutCommand, ShowsTheEngineVersionInAnInformationBox)
{
    // The scripted dialogs record the box rather than showing it, so exactly one information box
    // must have been asked for, carrying the fixture's engine version 2.55.
    main->PerformCommand(EditorCommand::about);
    const auto shown = dialogs.ShownOf(ScriptedDialogs::Kind::information);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].text.startsWith("\nEngine Version: 2.55\nEditor Version: 2.55\n")) << shown[0].text;
}
