// The jobs on the task thread: EXS24 import, missing-sample questions, the busy
// state while a job runs, closing during a job, and adding samples.
#include "DocumentFixture.h"

#include "app/EditorCommands.h"
#include "document/CEditorSettings.h"
#include "document/CMissingSampleLocator.h"
#include "engine/ExsWriter.h"
#include "ui/widgets/CLoadingComponent.h"
#include "views/CSampleMapping.h"

using Kind = ScriptedDialogs::Kind;

// Zones compare field by field (found by lookup in the global namespace, where the type lives).
static bool operator==(const tagZUL_Rect& a, const tagZUL_Rect& b)
{
    return a.keyLow == b.keyLow && a.keyHigh == b.keyHigh && a.velocityHigh == b.velocityHigh &&
           a.velocityLow == b.velocityLow;
}

namespace
{

// Fields are pushed in the aggregate's order (keyLow, keyHigh, velocityHigh, velocityLow), so an
// expected zone spanning keys 0..24 at full velocity reads {0, 24, 127, 0}.
std::vector<tagZUL_Rect> ZonesOf(const ZGroup& group)
{
    std::vector<tagZUL_Rect> zones;
    for (int i = 0; i < group.GetSampleCount(); ++i)
    {
        const auto& r = group.GetSample(i)->record;
        zones.push_back({r.keyLow, r.keyHigh, r.velocityHigh, r.velocityLow});
    }
    return zones;
}

std::vector<int> RootsOf(const ZGroup& group)
{
    std::vector<int> roots;
    for (int i = 0; i < group.GetSampleCount(); ++i)
        roots.push_back(group.GetSample(i)->record.rootNote);
    return roots;
}

} // namespace

class DocumentTask : public DocumentFixture
{
protected:
    // A project whose samples were moved from "samples" to "moved" after saving.
    juce::File ProjectWithMovedSamples(const juce::StringArray& names)
    {
        juce::Array<juce::File> samples;
        for (const auto& name : names)
            samples.add(MakeWav("samples/" + name));
        const juce::File project = MakeProject("projects/Moved.qd2", samples);
        EXPECT_TRUE(File("samples").moveFileTo(File("moved")));
        return project;
    }
};

TEST_F(DocumentTask, ExsImportAppendsGroupsAndMarksTheDocumentModified)
{
    const juce::File wav = MakeWav("exs/Samples/Keys C3.wav");
    fixtures::ExsWriter exs(fixtures::Newer, false);
    exs.groups = {fixtures::GroupDescription{}};
    exs.zones = {{.root = 48, .keyHigh = 59, .end = 63, .group = 0, .sample = 0}};
    exs.samples = {
        {.name = "Keys C3.wav", .folder = wav.getParentDirectory().getFullPathName().toStdString()}};
    exs.Write(File("exs/Keys.exs").getFullPathName().toStdString());

    dialogs.openFile = {File("exs/Keys.exs")};
    main->PerformCommand(EditorCommand::importExs);
    ASSERT_TRUE(WaitForJob());
    const auto asked = dialogs.ShownOf(Kind::openFile);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, "Append EXS24 into current instrument");
    EXPECT_EQ(asked[0].detail, "*.exs;*.EXS");
    // The new instrument's own group plus the imported one, each with its own tab.
    EXPECT_EQ(GroupCount(), 2);
    EXPECT_EQ(main->GetTabbar().getNumTabs(), 2);
    EXPECT_EQ(main->GetInstrument().GetGroup(1)->GetSampleCount(), 1);
    EXPECT_TRUE(main->IsModified());
    EXPECT_TRUE(dialogs.Messages().isEmpty());
    // The folder of the chosen file is remembered for the next import.
    EXPECT_EQ(main->GetSettings().getValue(SettingsKey::exsFolder), File("exs").getFullPathName());

    // A file that is no EXS24 instrument: reported, the document left as it was.
    main->PerformCommand(EditorCommand::newInstrument); // unsaved changes: cancel keeps them
    ASSERT_TRUE(File("exs/Broken.exs").replaceWithText("nothing of the kind"));
    // Answering no to the save question drops the imported groups, so the broken import starts
    // from an unmodified instrument with one group.
    dialogs.yesNoCancel = {CDialogs::Answer::no};
    main->PerformCommand(EditorCommand::newInstrument);
    dialogs.openFile = {File("exs/Broken.exs")};
    main->PerformCommand(EditorCommand::importExs);
    ASSERT_TRUE(WaitForJob());
    ASSERT_EQ(dialogs.Messages().size(), 1);
    // The engine's reason follows on a line of its own.
    EXPECT_TRUE(dialogs.Messages()[0].startsWith("Unable to load this EXS24 sampler file\n"))
        << dialogs.Messages()[0];
    // A failed import changes nothing: still unmodified and one group.
    EXPECT_FALSE(main->IsModified());
    EXPECT_EQ(GroupCount(), 1);
}

// Only a.wav is asked for; b.wav is then found in the same chosen folder without a second
// question.
TEST_F(DocumentTask, AMovedSampleIsAskedForOnceAndItsNeighboursFoundInTheChosenFolder)
{
    const juce::File project = ProjectWithMovedSamples({"a.wav", "b.wav"});
    dialogs.folder = {File("moved")};
    main->Open(project.getFullPathName());
    ASSERT_TRUE(WaitForJob());

    const auto asked = dialogs.ShownOf(Kind::folder);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, "Locate Sample Folder for a.wav");
    // The chosen folder is stored so that later jobs search it first.
    EXPECT_EQ(main->GetSettings().getValue(SettingsKey::missingFolder), File("moved").getFullPathName());
    ASSERT_NE(CurrentGroup(), nullptr);
    EXPECT_EQ(CurrentGroup()->GetSampleCount(), 2);
    EXPECT_TRUE(dialogs.Messages().isEmpty());

    // Next time the remembered folder answers without a dialog.
    dialogs.Clear();
    main->Open(project.getFullPathName());
    ASSERT_TRUE(WaitForJob());
    EXPECT_EQ(dialogs.CountOf(Kind::folder), 0u);
    EXPECT_EQ(CurrentGroup()->GetSampleCount(), 2);
}

TEST_F(DocumentTask, AfterACancelledQuestionTheJobAsksNoMore)
{
    const juce::File project = ProjectWithMovedSamples({"a.wav", "b.wav", "c.wav"});
    // No folder answer is scripted, so the dialog is cancelled; after that the job asks about
    // neither b.wav nor c.wav.
    main->Open(project.getFullPathName()); // the folder question is cancelled
    ASSERT_TRUE(WaitForJob());
    EXPECT_EQ(dialogs.CountOf(Kind::folder), 1u);

    // The next job asks again.
    main->Open(project.getFullPathName());
    ASSERT_TRUE(WaitForJob());
    EXPECT_EQ(dialogs.CountOf(Kind::folder), 2u);
}

TEST_F(DocumentTask, LocatorMatchesNamesLiterallyAndRefusesAnswersTooLongForTheEngine)
{
    CMissingSampleLocator locator(main->GetSettings(), dialogs);
    MakeWav("library/take1.wav");
    main->GetSettings().setValue(SettingsKey::missingFolder, File("library").getFullPathName());
    dialogs.folder = {File("library")};
    // "take?.wav" is a name, not a pattern: take1.wav is not it.
    EXPECT_EQ(locator.Locate("/elsewhere/take?.wav"), "");
    // The name matches here despite differing in case: only the pattern reading of "?" is refused.
    EXPECT_EQ(locator.Locate("/elsewhere/TAKE1.WAV"), File("library/take1.wav").getFullPathName());

    // An empty question asks for the folder of all samples.
    dialogs.folder = {File("library")};
    // An empty path returns the chosen folder itself.
    EXPECT_EQ(locator.Locate(""), File("library").getFullPathName());
    EXPECT_EQ(dialogs.ShownOf(Kind::folder).back().text, "Locate sample files folder");
    // No folder answer is left, so this dialog cancels, and from then on every Locate answers
    // empty until StartJob, even for a name that exists in the remembered folder.
    EXPECT_EQ(locator.Locate(""), ""); // cancelled: the rest of the job is answered empty
    EXPECT_EQ(locator.Locate("/elsewhere/take1.wav"), "");
    // StartJob clears the cancelled state so the long-path check below can search again.
    locator.StartJob();

    // A path of 512 bytes or more would be cut into another path by the engine's buffer.
    juce::String deep = "library";
    for (int i = 0; i < 3; ++i)
        deep << "/" << juce::String::repeatedString("d", 200);
    MakeWav(deep + "/far.wav");
    ASSERT_GE(File(deep + "/far.wav").getFullPathName().getNumBytesAsUTF8(), 512u);
    // The count is taken first so an unchanged count shows no dialog followed the refused match.
    const size_t questions = dialogs.CountOf(Kind::folder);
    EXPECT_EQ(locator.Locate("/elsewhere/far.wav"), "");
    EXPECT_EQ(dialogs.CountOf(Kind::folder), questions); // found, but not answered
}

TEST_F(DocumentTask, WhileAJobRunsCommandsTouchingTheInstrumentAreRefusedAndQuitWaits)
{
    const juce::File project = ProjectWithMovedSamples({"a.wav"});
    int quits = 0;
    main->onQuitReady = [&quits] { ++quits; };
    struct Seen
    {
        bool busy = false, saveEnabled = true, addSamplesEnabled = true, toggleEnabled = false,
             quitNow = true;
        int jobsStarted = 0;
    } seen;
    // The hook runs while the job waits for its folder answer, so everything it sees is the state
    // in the middle of a job.
    dialogs.onShow = [this, &seen](const ScriptedDialogs::Shown& shown)
    {
        if (shown.kind != Kind::folder) return;
        seen.busy = main->IsInstrumentBusy();
        seen.saveEnabled = main->IsCommandEnabled(EditorCommand::save);
        seen.addSamplesEnabled = main->IsCommandEnabled(EditorCommand::addSamples);
        // Switching views does not touch the instrument, so it stays enabled during a job.
        seen.toggleEnabled = main->IsCommandEnabled(EditorCommand::toggleView);
        // A second job is refused: no open dialog, no load.
        main->PerformCommand(EditorCommand::open);
        main->Open(shown.start.getFullPathName());
        main->AddSamples(-1, {});
        // The quit is not carried out now but put off until the job ends.
        seen.quitNow = main->RequestQuit();
    };
    main->Open(project.getFullPathName());
    ASSERT_TRUE(WaitForJob());
    // Cleared so that later dialogs do not run the hook again.
    dialogs.onShow = nullptr;

    EXPECT_TRUE(seen.busy);
    EXPECT_FALSE(seen.saveEnabled);
    EXPECT_FALSE(seen.addSamplesEnabled);
    EXPECT_TRUE(seen.toggleEnabled);
    EXPECT_FALSE(seen.quitNow);
    EXPECT_EQ(dialogs.CountOf(Kind::openFile), 0u);
    EXPECT_EQ(dialogs.CountOf(Kind::openFiles), 0u);
    // The Open tried inside the hook was refused, so the project path is unchanged.
    EXPECT_EQ(main->GetProjectPath(), project.getFullPathName());
    // The quit asked for during the job is carried out at its end.
    EXPECT_EQ(quits, 1);
    EXPECT_FALSE(main->IsInstrumentBusy());
    EXPECT_TRUE(main->IsCommandEnabled(EditorCommand::save));
}

TEST_F(DocumentTask, ClosingTheEditorDuringAJobEndsTheJobFirst)
{
    const juce::File project = ProjectWithMovedSamples({"a.wav", "b.wav"});
    main->Open(project.getFullPathName());
    ASSERT_TRUE(main->IsInstrumentBusy());
    // The job's question to the message thread cannot be answered while it closes the editor.
    juce::Thread::sleep(300);
    Stop();
    // Pumping messages for a while lets any question still queued show, so a count of zero means
    // none was shown.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(100);
    EXPECT_EQ(dialogs.CountOf(Kind::folder), 0u);
}

class DocumentAddSamples : public DocumentFixture
{
protected:
    // The files are named s0.wav, s1.wav and so on, in the "samples" folder.
    juce::StringArray MakeWavs(int count)
    {
        juce::StringArray paths;
        for (int i = 0; i < count; ++i)
            paths.add(MakeWav("samples/s" + juce::String(i) + ".wav").getFullPathName());
        return paths;
    }
};

TEST_F(DocumentAddSamples, FilesChosenInTheDialogAreSpreadOverTheKeysAndTheLastIsSelected)
{
    juce::Array<juce::File> chosen;
    for (const auto& path : MakeWavs(5))
        chosen.add(juce::File(path));
    dialogs.openFiles = {chosen};
    // Accepts the "Sample Mapping" box with its default: spread evenly over the keys.
    dialogs.options = {true};
    main->PerformCommand(EditorCommand::addSamples);
    ASSERT_TRUE(WaitForJob());

    const auto asked = dialogs.ShownOf(Kind::openFiles);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, "Add Samples");
    EXPECT_TRUE(asked[0].detail.contains("*.wav") && asked[0].detail.contains("*.WAV"));
    const auto options = dialogs.ShownOf(Kind::options);
    ASSERT_EQ(options.size(), 1u);
    EXPECT_EQ(options[0].text, "Sample Mapping");
    EXPECT_EQ(options[0].detail, "How do you want to arrange the samples?");

    ZGroup* group = CurrentGroup();
    ASSERT_EQ(group->GetSampleCount(), 5);
    // The 128 keys split five ways give 128 / 5 = 25 keys per file, rounded down, so keys 125..127
    // stay unmapped. Each root is (keyLow + keyHigh) / 2, rounded down: (0 + 24) / 2 = 12 and (25
    // + 49) / 2 = 37.
    const std::vector<tagZUL_Rect> expected{
        {0, 24, 127, 0}, {25, 49, 127, 0}, {50, 74, 127, 0}, {75, 99, 127, 0}, {100, 124, 127, 0}};
    EXPECT_TRUE(ZonesOf(*group) == expected);
    EXPECT_EQ(RootsOf(*group), (std::vector<int>{12, 37, 62, 87, 112}));
    // The last added sample becomes the group's selected sample and its table row, row 4.
    EXPECT_EQ(group->GetSingleClientSample(), group->GetSample(4));
    EXPECT_EQ(main->GetTable().getSelectedRow(), 4);
    EXPECT_TRUE(main->IsModified());
    EXPECT_EQ(main->GetSettings().getValue(SettingsKey::sampleFolder), File("samples").getFullPathName());

    // The next dialog starts in that folder.
    main->PerformCommand(EditorCommand::addSamples);
    EXPECT_EQ(dialogs.ShownOf(Kind::openFiles).back().start, File("samples"));
}

TEST_F(DocumentAddSamples, ADroppedFileTakesTheKeyAndItsSampleChunkRoot)
{
    // The second argument is the root written in the file's sample chunk.
    const juce::File wav = MakeWav("samples/chunk.wav", uint8_t{57});
    dialogs.options = {true};
    main->AddSamples(40, {wav.getFullPathName()});
    ASSERT_TRUE(WaitForJob());
    EXPECT_EQ(dialogs.CountOf(Kind::openFiles), 0u);
    ZGroup* group = CurrentGroup();
    ASSERT_EQ(group->GetSampleCount(), 1);
    // A file dropped on key 40 gets only that key, yet its root is the chunk's 57, not the key.
    EXPECT_TRUE((ZonesOf(*group) == std::vector<tagZUL_Rect>{{40, 40, 127, 0}}));
    EXPECT_EQ(RootsOf(*group), std::vector<int>{57});
}

TEST_F(DocumentAddSamples, CancellingTheOptionsAddsNothing)
{
    dialogs.options = {false};
    main->AddSamples(-1, MakeWavs(2));
    // Cancelling the mapping box starts no job, so nothing is busy and no wait is needed.
    EXPECT_FALSE(main->IsInstrumentBusy());
    EXPECT_EQ(CurrentGroup()->GetSampleCount(), 0);
    EXPECT_FALSE(main->IsModified());
}

TEST_F(DocumentAddSamples, FilesThatFailAreListedInOneMessage)
{
    juce::StringArray paths = MakeWavs(1);
    for (const char* name : {"samples/bad1.wav", "samples/bad2.wav"})
    {
        // Text in a .wav file fails to load as a sample.
        ASSERT_TRUE(File(name).replaceWithText("no sound here"));
        paths.add(File(name).getFullPathName());
    }
    dialogs.options = {true};
    main->AddSamples(-1, paths);
    ASSERT_TRUE(WaitForJob());
    EXPECT_EQ(CurrentGroup()->GetSampleCount(), 1);
    // Both failures, in the order given, are listed in one message with one path per line, while
    // the good file is still added.
    EXPECT_EQ(dialogs.Messages(), juce::StringArray("Unable to load sample:\n" + paths[1] + "\n" + paths[2]));
    EXPECT_EQ(main->GetSettings().getValue(SettingsKey::sampleFolder), File("samples").getFullPathName());
}

TEST_F(DocumentAddSamples, ManyFilesShowProgressAndCanBeCancelled)
{
    // 500 files keep the job running long enough to cancel it partway.
    const juce::StringArray paths = MakeWavs(500);
    dialogs.options = {true};
    main->AddSamples(-1, paths);
    ASSERT_TRUE(main->IsInstrumentBusy());
    // The loading overlay is attached to the main component only while the job runs.
    EXPECT_EQ(main->GetLoadingOverlay().getParentComponent(), main);
    main->CancelAddingSamples();
    ASSERT_TRUE(WaitForJob());
    EXPECT_EQ(main->GetLoadingOverlay().getParentComponent(), nullptr);
    const int added = CurrentGroup()->GetSampleCount();
    EXPECT_LT(added, 500);
    // The document is modified only if some samples were added before the cancel took effect.
    EXPECT_EQ(main->IsModified(), added > 0);
    EXPECT_TRUE(dialogs.Messages().isEmpty());

    // The next add runs to its end.
    dialogs.options = {true};
    // The cancel does not carry over: this run adds all 500 on top of those already added.
    main->AddSamples(-1, paths);
    ASSERT_TRUE(WaitForJob());
    EXPECT_EQ(CurrentGroup()->GetSampleCount(), added + 500);
}
