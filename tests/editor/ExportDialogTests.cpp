// The export options box and "Export...": the type rule, the random ID, the
// values it starts from, and the flow through the file chooser, the settings,
// the player copy and the export task.
#include "DocumentFixture.h"

#include "app/EditorCommands.h"

#include "document/CEditorSettings.h"
#include "export/CExportCommand.h"
#include "export/CExportDlg.h"
#include "identity/IdentityMarker.h"

using Kind = ScriptedDialogs::Kind;

// The dialog is 300 by 220, with the generate toggle in a 20-pixel strip on top and the group
// filling y 30 to 200 below it. Inside the group, every control starts at x 110, is 180 by 22, and
// steps down by 30 pixels from y 20 to y 140.
TEST(ExportDialog, ControlsItemsAndTheirPlaces)
{
    CExportDlg dialog;
    EXPECT_EQ(dialog.getBounds(), juce::Rectangle<int>(0, 0, 300, 220));
    EXPECT_EQ(dialog.GetGenerateToggle().getBounds(), juce::Rectangle<int>(0, 0, 300, 20));
    EXPECT_EQ(dialog.GetGroup().getBounds(), juce::Rectangle<int>(0, 30, 300, 170));
    // The controls lie in the group, so that disabling it disables them.
    const std::pair<juce::Component*, juce::Rectangle<int>> inGroup[] = {
        {&dialog.GetTypeCombo(), {110, 20, 180, 22}},  {&dialog.GetArchitectureToggle(), {110, 50, 180, 22}},
        {&dialog.GetNameEditor(), {110, 80, 180, 22}}, {&dialog.GetVendorEditor(), {110, 110, 180, 22}},
        {&dialog.GetIdEditor(), {110, 140, 180, 22}},
    };
    for (const auto& [control, bounds] : inGroup)
    {
        EXPECT_EQ(control->getParentComponent(), &dialog.GetGroup());
        EXPECT_EQ(control->getBounds(), bounds);
    }
    const char* items[] = {"VST for Windows (2&3)", "VST for Mac (2&3)", "Audio Unit for Mac",
                           "VST3 for Linux",        "LV2 for Linux",     "VST2 for Linux"};
    juce::ComboBox& combo = dialog.GetTypeCombo();
    ASSERT_EQ(combo.getNumItems(), 6);
    for (int i = 0; i < 6; ++i)
    {
        // Item IDs are one-based positions in this list, so the default ID 4 is "VST3 for Linux".
        // The same numbers are the type IDs that the command stores under the player type setting.
        EXPECT_EQ(combo.getItemId(i), i + 1);
        EXPECT_EQ(combo.getItemText(i), items[i]);
    }
    EXPECT_EQ(combo.getSelectedId(), 4); // Linux
    // These are the values before any Fill call.
    EXPECT_EQ(dialog.GetNameEditor().getText(), "MySound");
    EXPECT_EQ(dialog.GetVendorEditor().getText(), "Quenlabs");
}

TEST(ExportDialog, ArchitectureFollowsTheType)
{
    CExportDlg dialog;
    juce::ToggleButton& architecture = dialog.GetArchitectureToggle();
    // Starting at ID 1 with the toggle cleared gives the table a known state to begin from.
    dialog.GetTypeCombo().setSelectedId(1, juce::sendNotificationSync);
    architecture.setToggleState(false, juce::dontSendNotification);
    // Each step selects a type, then checks the toggle. Only ID 1 leaves it editable. The Mac
    // types 2 and 3 force it on as "Universal", and the Linux types 4 and 5 force it on as
    // "64bit". Leaving a forced type never clears the tick again.
    const struct
    {
        int id;
        bool enabled;
        const char* text;
        bool on;
    } steps[] = {
        {1, true, "64bit", false},                                // Windows leaves the state as it is
        {3, false, "Universal", true}, {1, true, "64bit", true},  // and back: still ticked
        {2, false, "Universal", true}, {5, false, "64bit", true}, // Linux: fixed at 64 bits
        {4, false, "64bit", true},
    };
    for (const auto& step : steps)
    {
        dialog.GetTypeCombo().setSelectedId(step.id, juce::sendNotificationSync);
        // The type ID is attached to any failure, so the failing step of the table can be told
        // apart.
        SCOPED_TRACE(step.id);
        EXPECT_EQ(architecture.isEnabled(), step.enabled);
        EXPECT_EQ(architecture.getButtonText(), step.text);
        EXPECT_EQ(architecture.getToggleState(), step.on);
    }
}

TEST(ExportDialog, RandomIdIsFourDrawsFromAToLowerZPlacedInReverse)
{
    // The seeds include zero and a large 64-bit value, so the seed reaches juce::Random unchanged.
    for (juce::int64 seed : {0LL, 1LL, 1700000000123LL})
    {
        juce::Random random(seed);
        std::string drawn;
        for (int i = 0; i < 4; ++i)
            drawn += static_cast<char>('A' + random.nextInt(58));
        // RandomId returns the same four draws read from last to first.
        EXPECT_EQ(CExportDlg::RandomId(seed).toStdString(), std::string(drawn.rbegin(), drawn.rend()));
    }
    // The seeded constructor puts RandomId of its seed into the ID editor, which makes the
    // starting ID reproducible.
    EXPECT_EQ(CExportDlg(42).GetIdEditor().getText(), CExportDlg::RandomId(42));
}

TEST(ExportDialog, FillTakesSixteenCharactersTheStoredTypeAndTheToggle)
{
    CExportDlg dialog;
    // Sixteen characters, not bytes: the "é"s are two bytes each.
    dialog.Fill(juce::String::fromUTF8("Caf\xC3\xA9 Caf\xC3\xA9 Caf\xC3\xA9 Keys"), "Valdor Test", 3, false);
    // The name is cut to the first 16 characters. "Café Café Café K" is 4+1+4+1+4+1+1 = 16
    // characters but 19 bytes, so cutting by bytes would give a different string.
    EXPECT_EQ(dialog.GetNameEditor().getText(),
              juce::String::fromUTF8("Caf\xC3\xA9 Caf\xC3\xA9 Caf\xC3\xA9 K"));
    EXPECT_EQ(dialog.GetVendorEditor().getText(), "Valdor Test");
    EXPECT_EQ(dialog.GetTypeCombo().getSelectedId(), 3);
    // Restoring type 3 updates the architecture toggle exactly as choosing it in the box would.
    EXPECT_EQ(dialog.GetArchitectureToggle().getButtonText(), "Universal");
    EXPECT_FALSE(dialog.GetGroup().isEnabled());
    // The ID editor reports disabled because its parent group is disabled; the layout test checked
    // that the group is its parent.
    EXPECT_FALSE(dialog.GetIdEditor().isEnabled());

    dialog.Fill("Piano", "Me", 99, true); // an unknown stored type keeps the selection
    EXPECT_EQ(dialog.GetTypeCombo().getSelectedId(), 3);
    // Passing true for generate re-enables the group, and with it the ID editor.
    EXPECT_TRUE(dialog.GetIdEditor().isEnabled());
    dialog.GetGenerateToggle().triggerClick();
    // triggerClick delivers the click asynchronously, so the message loop must run before the
    // toggle has flipped off and the group has been disabled.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    EXPECT_FALSE(dialog.GetGroup().isEnabled());
}

class ExportCommandFlow : public DocumentFixture
{
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        // The slash in the name lets the first test check that the suggested file name has the
        // separator replaced.
        main->GetInstrument().name = "AC/DC Piano";
        main->GetInstrument().vendor = "Valdor Test";
        out = File("out");
        out.createDirectory();
    }
    // Accepts the options box after setting the toggle and the type.
    void ScriptOptions(bool generate, int typeId)
    {
        // Exactly one options box is scripted, and it is accepted.
        dialogs.options = {true};
        // The lambda copies generate and typeId because it runs later, when the command shows the
        // box, after ScriptOptions has returned.
        dialogs.onOptions = [=](juce::Component& content)
        {
            auto& dialog = dynamic_cast<CExportDlg&>(content);
            // The type is set with synchronous notification, so the architecture toggle is updated
            // before the box is accepted.
            dialog.GetTypeCombo().setSelectedId(typeId, juce::sendNotificationSync);
            dialog.GetGenerateToggle().setToggleState(generate, juce::sendNotificationSync);
            // A fixed ID replaces the random one, so the player copy can be checked byte by byte.
            dialog.GetIdEditor().setText("DKEY");
        };
    }
    juce::File out;
};

TEST_F(ExportCommandFlow, InstrumentAloneIsWrittenByTheTaskAndTheSettingsStored)
{
    ScriptOptions(false, 5);
    // The chooser answers without an extension; the command appends ".zul" itself.
    dialogs.saveFile = {out.getChildFile("Piano")};
    main->PerformCommand(EditorCommand::exportInstrument);
    // The file is written by a background task, so the test waits for it before looking.
    ASSERT_TRUE(WaitForJob());
    EXPECT_TRUE(out.getChildFile("Piano.zul").existsAsFile());
    EXPECT_EQ(dialogs.Messages(), juce::StringArray());
    const auto asked = dialogs.ShownOf(Kind::saveFile);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, "Export Instrument");
    EXPECT_EQ(asked[0].detail, "*.*");
    // No folder stored yet: the home folder, and a name without the path separator.
    EXPECT_EQ(asked[0].start,
              juce::File::getSpecialLocation(juce::File::userHomeDirectory).getChildFile("AC_DC Piano.zul"));
    const auto options = dialogs.ShownOf(Kind::options);
    ASSERT_EQ(options.size(), 1u);
    EXPECT_EQ(options[0].text, "Export Instrument");
    EXPECT_EQ(options[0].detail,
              "Uncheck the player generation below if you just want to add this instrument to "
              "an existing player.");
    auto& settings = main->GetSettings();
    // Accepting stores three values: the folder of the chosen file, type ID 5, and the player
    // flag. The default of true passed to getBoolValue makes the false result prove that false was
    // stored.
    EXPECT_EQ(settings.getValue(SettingsKey::exportFolder), out.getFullPathName());
    EXPECT_EQ(settings.getIntValue(SettingsKey::playerType), 5);
    EXPECT_FALSE(settings.getBoolValue(SettingsKey::includePlayer, true));
}

TEST_F(ExportCommandFlow, AnExistingFileWithTheAppendedExtensionIsAskedAboutAgain)
{
    // An empty "Piano.zul" makes the answer "Piano" collide once ".zul" is appended. The chooser
    // is then shown again, starting at that full name, and the second answer "Other" is written
    // instead.
    ASSERT_TRUE(out.getChildFile("Piano.zul").create());
    ScriptOptions(false, 4);
    dialogs.saveFile = {out.getChildFile("Piano"), out.getChildFile("Other")};
    main->PerformCommand(EditorCommand::exportInstrument);
    ASSERT_TRUE(WaitForJob());
    const auto asked = dialogs.ShownOf(Kind::saveFile);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1].start, out.getChildFile("Piano.zul"));
    EXPECT_EQ(out.getChildFile("Piano.zul").getSize(), 0); // not overwritten
    EXPECT_TRUE(out.getChildFile("Other.zul").existsAsFile());
}

TEST_F(ExportCommandFlow, MissingPlayerIsReportedAndNothingIsWritten)
{
    // The test program's folder holds no shipped players.
    ScriptOptions(true, 4);
    dialogs.saveFile = {out.getChildFile("Piano")};
    main->PerformCommand(EditorCommand::exportInstrument);
    // The result is not checked because no task was started.
    WaitForJob(); // none was started: no task reports a failure
    EXPECT_EQ(dialogs.Messages(), juce::StringArray("Cannot find Valdor Sampler Player"));
    // Zero entries shows that neither the instrument nor any player copy was written.
    EXPECT_EQ(out.getNumberOfChildFiles(juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles),
              0);
    EXPECT_EQ(main->GetSettings().getIntValue(SettingsKey::playerType), 4); // stored all the same
}

TEST_F(ExportCommandFlow, CancellingTheChooserStoresNothing)
{
    // Non-default values set beforehand show that the box's choices (type 6, no player) are
    // dropped when no file is chosen.
    main->GetSettings().setValue(SettingsKey::playerType, 2);
    main->GetSettings().setValue(SettingsKey::includePlayer, true);
    ScriptOptions(false, 6);
    main->PerformCommand(EditorCommand::exportInstrument); // no file scripted: cancelled
    EXPECT_EQ(main->GetSettings().getIntValue(SettingsKey::playerType), 2);
    EXPECT_TRUE(main->GetSettings().getBoolValue(SettingsKey::includePlayer, false));
    // An empty string means no export folder was ever stored.
    EXPECT_EQ(main->GetSettings().getValue(SettingsKey::exportFolder), "");
}

TEST_F(ExportCommandFlow, PlayerCopyCarriesTheDialogsValues)
{
    // A stand-in VST2 module beside a stand-in editor: the marker, then a block.
    const juce::File templates = File("editor");
    templates.createDirectory();
    const uint8_t marker[] = {VALDOR_IDENTITY_MARKER_BYTES};
    juce::MemoryBlock module;
    // Six header bytes come first, so the block starts at offset 6 + sizeof marker.
    module.append("header", 6);
    module.append(marker, sizeof marker);
    // The block is a four-character ID followed by two fields, each space-padded to 17 bytes, then
    // "tail": 4 + 17 + 17 + 4 = 42.
    module.append("VdSPValdor Player    Quenlabs         tail", 42);
    // For type 6 (VST2 for Linux), the command reads this file name from the templates folder.
    ASSERT_TRUE(templates.getChildFile("TAV64.so").replaceWithData(module.getData(), module.getSize()));

    ScriptOptions(true, 6);
    dialogs.saveFile = {out.getChildFile("Demo Keys")};
    // The command is built directly so that it reads from this templates folder rather than from
    // the editor's own.
    CExportCommand command(dialogs, main->GetSettings(), templates);
    const juce::String instrument = command.Run("Demo Keys", "Valdor Test");
    // When a player is generated, the instrument goes into a "<name>.instruments" folder beside
    // the player copy "<name>.so".
    EXPECT_EQ(instrument, out.getChildFile("Demo Keys.instruments/Demo Keys.zul").getFullPathName());
    juce::MemoryBlock copy;
    ASSERT_TRUE(out.getChildFile("Demo Keys.so").loadFileAsData(copy));
    const std::string bytes(static_cast<const char*>(copy.getData()), copy.getSize());
    // The ID becomes "DKEY", and the name and vendor overwrite the two fields at the same 17-byte
    // widths. The bytes before the block and the tail are left untouched.
    EXPECT_EQ(bytes.substr(6 + sizeof marker), "DKEYDemo Keys        Valdor Test      tail");
}
