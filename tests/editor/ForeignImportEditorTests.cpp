// The File menu's SFZ, SF2 and DecentSampler import: the file chooser and its
// folder memory, the groups appended, what was not imported shown once, and a
// refused file reported with the engine's reason.
#include "DocumentFixture.h"

#include "app/EditorCommands.h"
#include "document/CEditorSettings.h"

using Kind = ScriptedDialogs::Kind;

TEST_F(DocumentFixture, ForeignImportAppendsGroupsAndShowsWhatWasNotImportedOnce)
{
    MakeWav("sfz/a.wav");
    ASSERT_TRUE(File("sfz/kit.sfz")
                    .replaceWithText("<region> sample=a.wav key=60 ampeg_hold=1\n"
                                     "<region> sample=a.wav key=61 ampeg_hold=1\n"));
    dialogs.openFile = {File("sfz/kit.sfz")};
    main->PerformCommand(EditorCommand::importForeign);
    ASSERT_TRUE(WaitForJob());
    const auto asked = dialogs.ShownOf(Kind::openFile);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, "Append SFZ, SF2 or DecentSampler file into current instrument");
    EXPECT_EQ(asked[0].detail, "*.sfz;*.sf2;*.dspreset;*.SFZ;*.SF2");
    EXPECT_EQ(GroupCount(), 2);
    EXPECT_EQ(main->GetInstrument().GetGroup(1)->GetSampleCount(), 2);
    EXPECT_TRUE(main->IsModified());
    EXPECT_EQ(main->GetSettings().getValue(SettingsKey::exsFolder), File("sfz").getFullPathName());
    const auto told = dialogs.ShownOf(Kind::information);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].text, "Imported, except:\n2 regions use `ampeg_hold`, not imported");

    // Text that is no instrument: reported with the reason, nothing appended.
    ASSERT_TRUE(File("sfz/notes.sfz").replaceWithText("/* never closed"));
    dialogs.openFile = {File("sfz/notes.sfz")};
    main->PerformCommand(EditorCommand::importForeign);
    ASSERT_TRUE(WaitForJob());
    ASSERT_EQ(dialogs.Messages().size(), 1);
    EXPECT_TRUE(dialogs.Messages()[0].startsWith("Unable to import this file\na comment is never closed"))
        << dialogs.Messages()[0];
    EXPECT_EQ(GroupCount(), 2);
}
