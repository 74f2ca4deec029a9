// Undo and redo in the editor: every data-changing operation done, undone and
// redone on a project with real samples, its saved bytes compared with those
// before and after; the menu texts and states; the history across new, open
// and save, with the modified flag following it; the step limit setting.
#include "DocumentFixture.h"

#include "app/EditorCommands.h"
#include "designer/CGUIEditor.h"
#include "document/CEditorSettings.h"
#include "engine/ExsWriter.h"

#include <fstream>
#include <functional>
#include <iterator>

using Answer = CDialogs::Answer;

// Each test reopens the project written in SetUp, with the samples a.wav and b.wav, so the history
// starts empty and the modified flag starts clear.
class UndoEditor : public DocumentFixture
{
protected:
    juce::File project;

    void SetUp() override
    {
        DocumentFixture::SetUp();
        project = MakeProject("projects/Three.qd2", {MakeWav("samples/a.wav"), MakeWav("samples/b.wav")}, 3);
    }

    void OpenProject()
    {
        // Unsaved changes from the previous case make opening ask whether to save; the scripted No
        // discards them, so every case starts from the file on disk.
        if (main->IsModified()) dialogs.yesNoCancel = {Answer::no}; // the changes made before
        main->Open(project.getFullPathName());
        ASSERT_TRUE(WaitForJob());
        ASSERT_FALSE(main->IsModified());
    }

    // The instrument as the project file it would save.
    std::vector<char> Saved() const
    {
        // Writes to a fixed file and reads it back whole; comparing these bytes checks the entire
        // saved instrument, not only what the views show.
        const juce::File file = File("state/saved.qd2");
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE(main->GetInstrument().Save(file.getFullPathName().toStdString(), false));
        std::ifstream in(file.getFullPathName().toStdString(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // Looks only in group 0, the group shown on tab 0, where the opened project's samples are.
    ZSample* Sample(int index) { return main->GetInstrument().GetGroup(0)->GetSample(index); }

    juce::String Text(int commandId) const { return main->GetCommandText(commandId); }
};

TEST_F(UndoEditor, EveryOperationIsUndoneAndRedoneToTheSameBytes)
{
    const juce::File added = MakeWav("samples/added.wav");
    const juce::File exsSample = MakeWav("exs/Samples/Keys C3.wav");
    fixtures::ExsWriter exs(fixtures::Newer, false);
    exs.groups = {fixtures::GroupDescription{}};
    exs.zones = {{.root = 48, .keyHigh = 59, .end = 63, .group = 0, .sample = 0}};
    exs.samples = {
        {.name = "Keys C3.wav", .folder = exsSample.getParentDirectory().getFullPathName().toStdString()}};
    exs.Write(File("exs/Keys.exs").getFullPathName().toStdString());

    struct Case
    {
        const char* action;
        std::function<void()> perform;
    };
    // Each action name must match the step name the editor records, because the menu texts are
    // checked against "Undo " and "Redo " plus this name.
    const Case cases[] = {
        {"Move Zone",
         [this] {
             main->ChangeSampleMappings({{Sample(0), {10, 20, 100, 5}, 60}}, "Move Zone");
         }},
        {"Delete Sample", [this] { main->DeleteSample(Sample(0), false); }},
        {"Delete Samples",
         [this]
         {
             // Adding Sample(0) to the client selection gives the two selected samples that
             // DeleteClientSamples removes once the scripted OK answers its confirmation.
             CurrentGroup()->AddClientSample(Sample(0));
             main->SampleSelectionChanged(false);
             dialogs.okCancel = {true};
             main->DeleteClientSamples();
         }},
        {"Add Group", [this] { main->PerformCommand(EditorCommand::addGroup); }},
        {"Delete Group",
         [this]
         {
             dialogs.okCancel = {true};
             main->DeleteGroup(main->GetInstrument().GetGroup(0));
         }},
        {"Move Group", [this] { main->MoveGroup(0, 2); }},
        {"Select Group", [this] { main->ToggleGroupSelection(main->GetInstrument().GetGroup(1)); }},
        {"Rename",
         [this]
         {
             main->GetInstrument().GetGroup(1)->name = "Renamed";
             main->NamesChanged();
         }},
        {"Add Samples",
         [this, &added]
         {
             // The scripted true accepts the options box that AddSamples shows; WaitForJob waits
             // for the background load, so the bytes compared include the new sample.
             dialogs.options = {true};
             main->AddSamples(40, {added.getFullPathName()});
             ASSERT_TRUE(WaitForJob());
         }},
        {"Import EXS24",
         [this]
         {
             // The import chooser receives the EXS file written above, with one zone on keys 48 to
             // 59.
             dialogs.openFile = {File("exs/Keys.exs")};
             main->PerformCommand(EditorCommand::importExs);
             ASSERT_TRUE(WaitForJob());
         }},
        {"Set Volume",
         [this]
         {
             main->GetInstrument().record.volume = -6.0f;
             main->InstrumentPropertyChanged("Set Volume");
         }},
        {"Set Gain",
         [this]
         {
             Sample(1)->record.gain = -3.0f;
             main->SamplePropertyChanged(false, "Set Gain");
         }},
        {"Set Loop Start",
         [this]
         {
             Sample(1)->record.loopStart = 4;
             Sample(1)->record.loopEnd = 40;
             main->SampleRangeChanged("Set Loop Start");
         }},
    };

    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.action);
        OpenProject();
        // Tab 0 is selected so the current client group starts at index 0, which the undo check
        // below expects again.
        main->GetTabbar().setCurrentTabIndex(0);
        EXPECT_FALSE(main->IsCommandEnabled(EditorCommand::undo));
        EXPECT_FALSE(main->IsCommandEnabled(EditorCommand::redo));
        EXPECT_EQ(Text(EditorCommand::undo), "Undo");
        const std::vector<char> before = Saved();
        const int groupsBefore = GroupCount();

        c.perform();
        const std::vector<char> after = Saved();
        // An action that left the bytes unchanged would record no step, and the undo and redo
        // checks would then prove nothing.
        ASSERT_NE(after, before);
        // Add Group or Select Group can change the current group, so it is remembered here to
        // check that redo restores it.
        const int currentAfter = main->GetInstrument().GetCurrentClientGroupIndex();
        EXPECT_TRUE(main->IsModified());
        EXPECT_EQ(Text(EditorCommand::undo), juce::String("Undo ") + c.action);
        EXPECT_TRUE(main->IsCommandEnabled(EditorCommand::undo));

        main->PerformCommand(EditorCommand::undo);
        EXPECT_EQ(Saved(), before);
        EXPECT_EQ(main->GetInstrument().GetCurrentClientGroupIndex(), 0);
        EXPECT_EQ(main->GetTabbar().getNumTabs(), groupsBefore);
        EXPECT_FALSE(main->IsModified()); // back at the state opened
        EXPECT_FALSE(main->IsCommandEnabled(EditorCommand::undo));
        EXPECT_EQ(Text(EditorCommand::redo), juce::String("Redo ") + c.action);

        main->PerformCommand(EditorCommand::redo);
        EXPECT_EQ(Saved(), after);
        EXPECT_EQ(main->GetInstrument().GetCurrentClientGroupIndex(), currentAfter);
        // The number of tabs must again match the number of groups, so the tabs are rebuilt after
        // a redo that adds or removes a group.
        EXPECT_EQ(main->GetTabbar().getNumTabs(), GroupCount());
        EXPECT_TRUE(main->IsModified());
        EXPECT_FALSE(main->IsCommandEnabled(EditorCommand::redo));
    }
}

TEST_F(UndoEditor, UndoingADeleteSelectsTheSamplesAgainAndRebuildsTheRows)
{
    OpenProject();
    ZGroup* group = CurrentGroup();
    group->AddClientSample(Sample(0));
    main->SampleSelectionChanged(false);
    ASSERT_EQ(group->GetClientSampleCount(), 2);
    dialogs.okCancel = {true};
    main->DeleteClientSamples();
    ASSERT_EQ(group->GetSampleCount(), 0);

    // The property panel rebuild count is read before the undo to show that undoing the delete
    // rebuilds the panel, and the table must show both rows again.
    const int rebuilds = main->GetPropertyRebuildCount();
    main->PerformCommand(EditorCommand::undo);
    ASSERT_EQ(group->GetSampleCount(), 2);
    EXPECT_EQ(group->GetClientSampleCount(), 2);
    EXPECT_GT(main->GetPropertyRebuildCount(), rebuilds);
    EXPECT_EQ(main->GetTable().getNumRows(), 2);
}

TEST_F(UndoEditor, NewAndOpenClearTheHistorySavingKeepsItAndTheLimitComesFromTheSettings)
{
    OpenProject();
    main->ChangeSampleMappings({{Sample(0), {10, 20, 100, 5}, 60}}, "Move Zone");
    // Saving marks the current step as saved but keeps the history, so the Move Zone step can
    // still be undone.
    main->PerformCommand(EditorCommand::save);
    ASSERT_TRUE(WaitForJob());
    EXPECT_FALSE(main->IsModified());
    EXPECT_EQ(Text(EditorCommand::undo), "Undo Move Zone");
    main->PerformCommand(EditorCommand::undo);
    EXPECT_TRUE(main->IsModified()); // the saved state is the one after the move
    main->PerformCommand(EditorCommand::redo);
    EXPECT_FALSE(main->IsModified());

    OpenProject();
    EXPECT_FALSE(main->IsCommandEnabled(EditorCommand::undo));

    // The limit is set before New, and the fresh history that New starts is expected to hold at
    // most two steps.
    main->GetSettings().setValue(SettingsKey::undoSteps, 2);
    main->PerformCommand(EditorCommand::newInstrument);
    EXPECT_FALSE(main->IsCommandEnabled(EditorCommand::undo));
    for (int i = 0; i < 3; ++i)
        main->PerformCommand(EditorCommand::addGroup);
    // Three additions with a limit of two drop the oldest step; undoing twice removes only the
    // last two groups.
    EXPECT_EQ(main->GetHistory().GetUndoCount(), 2);
    main->PerformCommand(EditorCommand::undo);
    main->PerformCommand(EditorCommand::undo);
    EXPECT_EQ(GroupCount(), 2); // the first group added stays: its step went
    EXPECT_FALSE(main->IsCommandEnabled(EditorCommand::undo));
    // The document stays modified because the first added group, whose step was dropped, is still
    // there.
    EXPECT_TRUE(main->IsModified());
}

TEST_F(UndoEditor, ALayoutEditKeepsTheDocumentModifiedWhenUndoReachesTheSavedStep)
{
    OpenProject();
    // The layout edit is not in the undo history, so undoing Move Zone back to the opened step
    // does not clear the modified flag; only saving clears it.
    main->GetGuiEditor().EditDone("title"); // the player GUI editor changed the layout
    main->ChangeSampleMappings({{Sample(0), {10, 20, 100, 5}, 60}}, "Move Zone");
    main->PerformCommand(EditorCommand::undo);
    EXPECT_TRUE(main->IsModified()); // the layout edit is still unsaved

    main->PerformCommand(EditorCommand::save);
    ASSERT_TRUE(WaitForJob());
    EXPECT_FALSE(main->IsModified());
}
