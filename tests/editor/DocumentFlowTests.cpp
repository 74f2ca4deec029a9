// New, open, save and save as, the save prompt and quitting, failed loads and
// saves, recent projects: the main component's document flows, with scripted
// dialogs.
#include "DocumentFixture.h"

#include "app/EditorCommands.h"
#include "document/CEditorSettings.h"
#include "ui/widgets/CLoadingComponent.h"

using Kind = ScriptedDialogs::Kind;
using Answer = CDialogs::Answer;

namespace
{
// The exact question that New and quitting ask while the document is modified.
const char* const SavePrompt = "Do you want to save current instrument?";
// The fixed start of a load-failure message. The reason follows after a newline.
const char* const LoadFailed =
    "Unable to load this qd2 file. Maybe created by a newer version of Valdor Sampler";
} // namespace

class DocumentFlow : public DocumentFixture
{
protected:
    // Marks the document modified through a data-changing operation.
    void Modify() { main->PerformCommand(EditorCommand::addGroup); }

    // Opens the path directly, without the open dialog, and pumps until the load job has finished.
    void OpenAndWait(const juce::File& project)
    {
        main->Open(project.getFullPathName());
        ASSERT_TRUE(WaitForJob());
    }
};

TEST_F(DocumentFlow, StartsUntitledAndUnmodifiedWithOneGroup)
{
    EXPECT_EQ(Title(), "Untitled - Valdor Sampler Editor");
    EXPECT_FALSE(main->IsModified());
    EXPECT_EQ(GroupCount(), 1);
    EXPECT_TRUE(main->IsMapViewShowing());
    // The property panel starts with these three sections, in this order.
    EXPECT_EQ(main->GetPropertyPanel().getSectionNames(),
              juce::StringArray({"Instrument Properties", "Group Properties", "Sample Properties"}));
}

TEST_F(DocumentFlow, NewAsksOnlyWhenModifiedAndFollowsTheAnswer)
{
    main->PerformCommand(EditorCommand::newInstrument);
    // An unmodified document is replaced without any question.
    EXPECT_EQ(dialogs.CountOf(Kind::yesNoCancel), 0u);

    Modify();
    ASSERT_EQ(GroupCount(), 2);
    // Cancel keeps both the added group and the modified flag.
    dialogs.yesNoCancel = {Answer::cancel};
    main->PerformCommand(EditorCommand::newInstrument);
    EXPECT_EQ(GroupCount(), 2);
    EXPECT_TRUE(main->IsModified());

    // "Yes" on a never-saved instrument asks for a name; cancelling it keeps everything.
    dialogs.yesNoCancel = {Answer::yes};
    main->PerformCommand(EditorCommand::newInstrument);
    // The save dialog appears once. With it cancelled, no save job starts, so the editor is not
    // busy and nothing is replaced.
    EXPECT_EQ(dialogs.CountOf(Kind::saveFile), 1u);
    EXPECT_EQ(GroupCount(), 2);
    EXPECT_FALSE(main->IsInstrumentBusy());

    dialogs.yesNoCancel = {Answer::no};
    main->PerformCommand(EditorCommand::newInstrument);
    // "no" discards the changes: a fresh instrument with one group and a clear flag. Three
    // questions in total means each of the three New commands on the modified document asked once.
    EXPECT_EQ(GroupCount(), 1);
    EXPECT_FALSE(main->IsModified());
    EXPECT_EQ(dialogs.CountOf(Kind::yesNoCancel), 3u);
    EXPECT_EQ(dialogs.ShownOf(Kind::yesNoCancel).front().text, SavePrompt);
}

TEST_F(DocumentFlow, SaveAsksForANameAppendsTheExtensionAndAdoptsThePathOnSuccess)
{
    Modify();
    // The typed name has no extension; the saved file becomes Piano.qd2.
    dialogs.saveFile = {File("projects/Piano")};
    // Only the file is written, so its folder has to exist already. A missing folder makes the
    // save fail, as a later test shows.
    File("projects").createDirectory();
    main->PerformCommand(EditorCommand::save);
    ASSERT_TRUE(WaitForJob());

    const auto asked = dialogs.ShownOf(Kind::saveFile);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, "Save Instrument");
    // The detail holds the file filter, which accepts the extension in both cases.
    EXPECT_EQ(asked[0].detail, "*.qd2;*.QD2");
    // A never-saved document offers "Untitled.qd2" as the starting file.
    EXPECT_EQ(asked[0].start.getFileName(), "Untitled.qd2");
    EXPECT_TRUE(File("projects/Piano.qd2").existsAsFile());
    EXPECT_EQ(main->GetProjectPath(), File("projects/Piano.qd2").getFullPathName());
    EXPECT_EQ(Title(), "Piano - Valdor Sampler Editor");
    EXPECT_FALSE(main->IsModified());
    // The saved file's folder is remembered as the project folder.
    EXPECT_EQ(main->GetSettings().getValue(SettingsKey::projectFolder), File("projects").getFullPathName());

    // Save again: no dialog; Save As: a dialog with its own title, the name kept as typed.
    main->PerformCommand(EditorCommand::save);
    ASSERT_TRUE(WaitForJob());
    EXPECT_EQ(dialogs.CountOf(Kind::saveFile), 1u);
    // ".QD2" in upper case already counts as the extension, so nothing is appended.
    dialogs.saveFile = {File("projects/Upper.QD2")};
    main->PerformCommand(EditorCommand::saveAs);
    ASSERT_TRUE(WaitForJob());
    EXPECT_EQ(dialogs.ShownOf(Kind::saveFile).back().text, "Save Instrument As");
    // Save As starts in the remembered project folder with "Untitled.qd2", not with the current
    // file's name.
    EXPECT_EQ(dialogs.ShownOf(Kind::saveFile).back().start, File("projects/Untitled.qd2"));
    EXPECT_TRUE(File("projects/Upper.QD2").existsAsFile());
    EXPECT_FALSE(File("projects/Upper.QD2.qd2").exists());
    EXPECT_EQ(Title(), "Upper - Valdor Sampler Editor");
}

TEST_F(DocumentFlow, ANameWhoseCompletedFileExistsIsAskedForAgain)
{
    File("projects").createDirectory();
    ASSERT_TRUE(File("projects/Piano.qd2").replaceWithText("earlier project"));
    // The answers are used in order. "Piano" completes to the existing Piano.qd2, so the name is
    // asked for again, starting at the completed path, and the second answer is taken and written
    // over the file.
    dialogs.saveFile = {File("projects/Piano"), File("projects/Piano.qd2")};
    main->PerformCommand(EditorCommand::saveAs);
    ASSERT_TRUE(WaitForJob());

    const auto asked = dialogs.ShownOf(Kind::saveFile);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1].start, File("projects/Piano.qd2"));
    EXPECT_NE(File("projects/Piano.qd2").loadFileAsString(), "earlier project");

    // Cancelling the second question saves nothing.
    ASSERT_TRUE(File("projects/Organ.qd2").replaceWithText("earlier project"));
    // Only one answer is scripted, so the repeated question is cancelled. No job starts and the
    // existing file keeps its text.
    dialogs.saveFile = {File("projects/Organ")};
    main->PerformCommand(EditorCommand::saveAs);
    EXPECT_FALSE(main->IsInstrumentBusy());
    EXPECT_EQ(File("projects/Organ.qd2").loadFileAsString(), "earlier project");
}

TEST_F(DocumentFlow, AFailedSaveReportsAndKeepsTheDocumentAsItWas)
{
    Modify();
    // The folder does not exist, so the save job fails. The message starts with the fixed text,
    // and the path, title and flag stay as they were.
    dialogs.saveFile = {File("no such folder/Piano.qd2")};
    main->PerformCommand(EditorCommand::save);
    ASSERT_TRUE(WaitForJob());

    const auto messages = dialogs.Messages();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("Unable to save project file")) << messages[0];
    EXPECT_EQ(main->GetProjectPath(), "");
    EXPECT_EQ(Title(), "Untitled - Valdor Sampler Editor");
    EXPECT_TRUE(main->IsModified());
}

TEST_F(DocumentFlow, AFailedExportWriteIsReportedAndLeavesTheModifiedFlag)
{
    Modify();
    // true only means the export job started; the write itself fails later, inside the job.
    ASSERT_TRUE(main->StartExportWrite(File("no such folder/Piano").getFullPathName()));
    ASSERT_TRUE(WaitForJob());
    ASSERT_EQ(dialogs.Messages().size(), 1);
    EXPECT_TRUE(dialogs.Messages()[0].startsWith("Unable to export instrument file"))
        << dialogs.Messages()[0];
    EXPECT_TRUE(main->IsModified());

    // Export appends ".zul" to the bare name. A successful export adds no message and leaves the
    // modified flag set, because exporting does not save the project.
    ASSERT_TRUE(main->StartExportWrite(File("Piano").getFullPathName()));
    ASSERT_TRUE(WaitForJob());
    EXPECT_TRUE(File("Piano.zul").existsAsFile());
    EXPECT_EQ(dialogs.Messages().size(), 1);
    EXPECT_TRUE(main->IsModified());
}

TEST_F(DocumentFlow, OpenLoadsTheProjectAndAFailedLoadStartsAfresh)
{
    const juce::File project = MakeProject("projects/Strings.qd2", {MakeWav("samples/a.wav")}, 3);
    // Opening must rebuild the property rows, which shows as a larger count.
    const int rebuildsBefore = main->GetPropertyRebuildCount();
    dialogs.openFile = {project};
    main->PerformCommand(EditorCommand::open);
    ASSERT_TRUE(WaitForJob());

    EXPECT_EQ(dialogs.ShownOf(Kind::openFile).front().text, "Open Instrument");
    EXPECT_EQ(GroupCount(), 3);
    EXPECT_EQ(main->GetTabbar().getNumTabs(), 3);
    EXPECT_EQ(main->GetProjectPath(), project.getFullPathName());
    EXPECT_EQ(Title(), "Strings - Valdor Sampler Editor");
    EXPECT_FALSE(main->IsModified());
    EXPECT_GT(main->GetPropertyRebuildCount(), rebuildsBefore);
    EXPECT_EQ(main->GetSettings().getValue(SettingsKey::projectFolder), File("projects").getFullPathName());

    // A file that is no instrument: a fresh instrument, no project path, every view
    // following, the reason under the message (Ctrl+S must not write over the old project).
    const juce::File broken = File("projects/Broken.qd2");
    // Text that cannot parse as an instrument makes the load job fail.
    ASSERT_TRUE(broken.replaceWithText("not an instrument at all"));
    OpenAndWait(broken);
    const auto messages = dialogs.Messages();
    ASSERT_EQ(messages.size(), 1);
    // The message is the fixed text, a newline, and then a non-empty reason.
    EXPECT_TRUE(messages[0].startsWith(juce::String(LoadFailed) + "\n")) << messages[0];
    EXPECT_GT(messages[0].fromFirstOccurrenceOf("\n", false, false).length(), 0);
    EXPECT_EQ(GroupCount(), 1);
    EXPECT_EQ(main->GetTabbar().getNumTabs(), 1);
    EXPECT_NE(CurrentGroup(), nullptr);
    EXPECT_EQ(main->GetProjectPath(), "");
    EXPECT_EQ(Title(), "Untitled - Valdor Sampler Editor");
    EXPECT_FALSE(main->IsModified());
}

TEST_F(DocumentFlow, OpenWithAMissingPathSaysSoAndChangesNothing)
{
    // The missing file is caught before any job starts; the message names the full path and the
    // document is left untouched.
    main->Open(File("projects/Gone.qd2").getFullPathName());
    EXPECT_FALSE(main->IsInstrumentBusy());
    const auto messages = dialogs.Messages();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(File("projects/Gone.qd2").getFullPathName()));
    EXPECT_EQ(Title(), "Untitled - Valdor Sampler Editor");
}

TEST_F(DocumentFlow, RecentProjectsKeepTheLastThreeAndTheMenuOpensExactlyItsEntry)
{
    juce::Array<juce::File> projects;
    // Projects with no samples, one group each.
    for (const char* name : {"A", "B", "C", "D"})
        projects.add(MakeProject(juce::String("projects/") + name + ".qd2", {}));
    for (const auto& project : projects)
        OpenAndWait(project);
    // After opening A, B, C, D and then B again, the list is B, D, C: newest first, at most three
    // entries, and a reopened path moves to the top without being duplicated, so A drops out.
    OpenAndWait(projects[1]); // B again moves to the top
    const juce::StringArray expected{projects[1].getFullPathName(), projects[3].getFullPathName(),
                                     projects[2].getFullPathName()};
    EXPECT_EQ(main->GetRecentFiles(), expected);

    // Restart writes the list on destruction and reads it back, so the menu and the stored
    // settings must agree.
    Restart();
    EXPECT_EQ(main->GetMenuRecentFiles(), expected);
    EXPECT_EQ(CEditorSettings::ReadRecentFiles(main->GetSettings()), expected);

    // D (slot 1) disappears: its command says so and opens neither C nor anything else.
    ASSERT_TRUE(projects[3].deleteFile());
    // recentFile0 + i opens slot i, and slot 1 holds D. Its missing file gives a message naming D,
    // no job, and no path.
    main->PerformCommand(EditorCommand::recentFile0 + 1);
    EXPECT_FALSE(main->IsInstrumentBusy());
    ASSERT_EQ(dialogs.Messages().size(), 1);
    EXPECT_TRUE(dialogs.Messages()[0].contains(projects[3].getFullPathName()));
    EXPECT_EQ(main->GetProjectPath(), "");

    // Slot 2 holds C, which opens normally.
    main->PerformCommand(EditorCommand::recentFile0 + 2);
    ASSERT_TRUE(WaitForJob());
    EXPECT_EQ(main->GetProjectPath(), projects[2].getFullPathName());
    // A slot beyond the list does nothing.
    main->PerformCommand(EditorCommand::recentFile0 + 2);
    ASSERT_TRUE(WaitForJob());
    EXPECT_EQ(main->GetProjectPath(), projects[2].getFullPathName());
}

TEST_F(DocumentFlow, QuitPromptAnswers)
{
    // An unmodified document quits at once, without a question.
    EXPECT_TRUE(main->RequestQuit());
    EXPECT_EQ(dialogs.CountOf(Kind::yesNoCancel), 0u);

    Modify();
    // Cancel keeps the editor open. "no" then quits and discards the changes.
    dialogs.yesNoCancel = {Answer::cancel, Answer::no};
    EXPECT_FALSE(main->RequestQuit());
    EXPECT_TRUE(main->RequestQuit());
}

TEST_F(DocumentFlow, QuitWithSaveQuitsOnlyAfterASuccessfulSave)
{
    int quits = 0;
    // Counts the signal sent when a save-then-quit has finished successfully.
    main->onQuitReady = [&quits] { ++quits; };
    Modify();

    // "Yes", then the save dialog cancelled: the editor stays, and later saves do not quit it.
    dialogs.yesNoCancel = {Answer::yes};
    // "yes" on a never-saved document asks for a name. With the name dialog cancelled, no job
    // starts and the pending quit is dropped, so the plain save below writes Kept.qd2 without
    // quitting.
    EXPECT_FALSE(main->RequestQuit());
    EXPECT_FALSE(main->IsInstrumentBusy());
    dialogs.saveFile = {File("Kept.qd2")};
    main->PerformCommand(EditorCommand::save);
    ASSERT_TRUE(WaitForJob());
    EXPECT_EQ(quits, 0);

    // A failed save for quitting reports and stays open.
    ASSERT_TRUE(File("Kept.qd2").deleteFile());
    // A folder at the project path makes writing the file fail.
    ASSERT_TRUE(File("Kept.qd2").createDirectory()); // saving over a folder fails
    Modify();
    dialogs.yesNoCancel = {Answer::yes};
    EXPECT_FALSE(main->RequestQuit());
    ASSERT_TRUE(WaitForJob());
    // The earlier save gave the document its path, so "yes" saves straight to it.
    EXPECT_EQ(dialogs.CountOf(Kind::saveFile), 2u); // the project has a path now: no third dialog
    EXPECT_EQ(quits, 0);
    ASSERT_FALSE(dialogs.Messages().isEmpty());
    EXPECT_TRUE(dialogs.Messages()[0].startsWith("Unable to save project file"));
    EXPECT_TRUE(main->IsModified());

    // A successful one quits, without covering the window meanwhile.
    ASSERT_TRUE(File("Kept.qd2").deleteRecursively());
    dialogs.yesNoCancel = {Answer::yes};
    EXPECT_FALSE(main->RequestQuit());
    // RequestQuit returns false while the save job runs, and the quit is signalled once the job
    // ends. The loading overlay is not attached during this save.
    EXPECT_TRUE(main->IsInstrumentBusy());
    EXPECT_EQ(main->GetLoadingOverlay().getParentComponent(), nullptr);
    ASSERT_TRUE(WaitForJob());
    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(File("Kept.qd2").existsAsFile());
}
