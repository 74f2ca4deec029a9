// The edits the views report: which of them mark the document modified,
// deleting, moving and selecting groups, the group-selection refresh from
// other threads, and structural edits while the audio thread plays.
#include "DocumentFixture.h"

#include "app/EditorCommands.h"
#include "document/CEditorSettings.h"
#include "document/CToolWindow.h"
#include "prefs/CPrefWindow.h"
#include "views/CMapping.h"

#include <atomic>
#include <thread>

using Kind = ScriptedDialogs::Kind;

namespace
{
// The background that a selected group's tab carries. The default document shows it on tab 0, and
// tests compare against it with exact equality.
const juce::Colour SelectedTab{135, 206, 235};
} // namespace

// Adds a three-group project opener and an ordered snapshot of group pointers to the common
// fixture.
class DocumentEdit : public DocumentFixture
{
protected:
    // Three groups; the first holds two samples.
    void OpenThreeGroups()
    {
        // Three groups saved by the engine. Both WAVs go into the first group, so group 0 holds
        // a.wav and b.wav at indexes 0 and 1, and groups 1 and 2 are empty.
        const juce::File project =
            MakeProject("projects/Three.qd2", {MakeWav("samples/a.wav"), MakeWav("samples/b.wav")}, 3);
        // Open loads as a job, and WaitForJob pumps messages until the job and its completion on
        // the message thread are done. A failed ASSERT inside this void helper returns only from
        // the helper.
        main->Open(project.getFullPathName());
        ASSERT_TRUE(WaitForJob());
        ASSERT_EQ(GroupCount(), 3);
        // Tests that follow rely on a freshly opened project counting as unmodified before their
        // first edit.
        ASSERT_FALSE(main->IsModified());
    }

    // Collects the pointers in index order, so two snapshots compare by group identity and show a
    // reorder even between groups that share a name.
    std::vector<ZGroup*> Groups()
    {
        std::vector<ZGroup*> groups;
        for (int i = 0; i < GroupCount(); ++i)
            groups.push_back(main->GetInstrument().GetGroup(i));
        return groups;
    }
};

// Changing the tab, the current-group notification and sample selection must leave the modified
// flag clear. Toggling a group's selection must set it.
TEST_F(DocumentEdit, LookingAndSelectingChangeNoDataButAGroupSelectionToggleDoes)
{
    OpenThreeGroups();
    // The tabbar drives the instrument: selecting tab 2 makes index 2 the current client group.
    main->GetTabbar().setCurrentTabIndex(2);
    EXPECT_EQ(main->GetInstrument().GetCurrentClientGroupIndex(), 2);
    // These are the notifications the views send when the user only looks and selects, so none of
    // them may count as a change.
    main->CurrentGroupChanged();
    main->SampleSelectionChanged(true);
    main->SampleSelectionChanged(false);
    EXPECT_FALSE(main->IsModified());

    ZGroup* group = main->GetInstrument().GetGroup(2);
    const bool wasSelected = main->GetInstrument().IsGroupSelected(group);
    // A toggle flips whatever state the group had, so the check does not depend on how a freshly
    // opened group starts.
    main->ToggleGroupSelection(group);
    EXPECT_NE(main->GetInstrument().IsGroupSelected(group), wasSelected);
    EXPECT_TRUE(main->IsModified());
}

TEST_F(DocumentEdit, GroupSelectionChangesFromOtherThreadsNeverWaitForTheMessageThread)
{
    // The default document's single group is current and selected, and its tab, index 0, shows the
    // selected colour.
    ZGroup* group = CurrentGroup();
    ASSERT_TRUE(main->GetInstrument().IsGroupSelected(group));
    ASSERT_EQ(main->GetTabbar().getTabBackgroundColour(0), SelectedTab);

    // As a key switch on the audio thread would, while the message thread waits for that thread.
    std::atomic<bool> returned{false};
    // DeselectGroup runs off the message thread while the main thread is not pumping messages. In
    // that situation a call that handed work to the message thread synchronously would block.
    std::thread audio(
        [this, group, &returned]
        {
            main->GetInstrument().DeselectGroup(group);
            returned = true;
        });
    // Polls for up to 2000 ms with plain sleeps and no dispatch loop, so a callback that waits for
    // the message thread cannot return during this window.
    const auto deadline = juce::Time::getMillisecondCounter() + 2000;
    while (!returned && juce::Time::getMillisecondCounter() < deadline)
        juce::Thread::sleep(5);
    // The value is captured before any messages are pumped. Once RunUntil runs, a blocked call
    // would be released too, so only this value shows whether the call returned on its own.
    const bool returnedWhileBlocked = returned;
    // If the call did block, pumping lets it finish so that join cannot hang, and the expectation
    // below then reports the wait.
    RunUntil([&returned] { return returned.load(); }); // frees a callback that did wait
    audio.join();
    EXPECT_TRUE(returnedWhileBlocked) << "the callback waited for the message thread";

    // The tabs follow on the message thread.
    EXPECT_TRUE(
        RunUntil([this] { return main->GetTabbar().getTabBackgroundColour(0) != SelectedTab; }, 2000));
}

TEST_F(DocumentEdit, DeletingTheOnlyGroupIsExplainedWithoutAQuestion)
{
    // With a single group, the delete is refused with an explanation instead of an OK/Cancel
    // question. The count stays 1 and the flag stays clear.
    main->DeleteGroup(CurrentGroup());
    EXPECT_EQ(dialogs.CountOf(Kind::okCancel), 0u);
    EXPECT_EQ(dialogs.Messages(), juce::StringArray("An instrument needs at least one group."));
    EXPECT_EQ(GroupCount(), 1);
    EXPECT_FALSE(main->IsModified());
}

TEST_F(DocumentEdit, DeletingGroupsAndSamplesAsksFirstAndRebuildsTheRows)
{
    OpenThreeGroups();
    ZGroup* second = main->GetInstrument().GetGroup(1);
    // Scripted answers are used in order. The first DeleteGroup gets false (cancel) and changes
    // nothing; the second gets true and removes the group.
    dialogs.okCancel = {false, true};
    main->DeleteGroup(second);
    EXPECT_EQ(GroupCount(), 3);
    EXPECT_FALSE(main->IsModified());
    // The pointer is still valid, because the cancelled delete left the group in place.
    main->DeleteGroup(second);
    EXPECT_EQ(GroupCount(), 2);
    EXPECT_EQ(main->GetTabbar().getNumTabs(), 2);
    // The question names the group by its own name. MakeProject named index 1 "Group " + (1 + 1),
    // which gives "Group 2".
    EXPECT_EQ(dialogs.ShownOf(Kind::okCancel)[0].text,
              "Are you sure to delete group Group 2 ?\nAll samples in it will be deleted too.");
    EXPECT_TRUE(main->IsModified());

    main->GetTabbar().setCurrentTabIndex(0);
    ZGroup* first = CurrentGroup();
    ASSERT_EQ(first->GetSampleCount(), 2);
    // The rebuild count is taken before the delete. Deleting a sample must rebuild the property
    // rows, which shows as a larger count.
    const int rebuilds = main->GetPropertyRebuildCount();
    dialogs.okCancel = {true};
    // The true argument makes the delete ask first, and the question names the sample by its file
    // name.
    main->DeleteSample(first->GetSample(0), true);
    EXPECT_EQ(dialogs.ShownOf(Kind::okCancel).back().text, "Are you sure to delete sample a.wav ?");
    EXPECT_EQ(first->GetSampleCount(), 1);
    EXPECT_GT(main->GetPropertyRebuildCount(), rebuilds);

    // The selected samples at once; a sample of another group is not this group's to delete.
    first->SetSingleClientSample(0);
    // After a.wav is gone, b.wav sits at index 0. SetSingleClientSample(0) selects it alone, so
    // one confirmed DeleteClientSamples leaves the group empty.
    dialogs.okCancel = {true};
    main->DeleteClientSamples();
    EXPECT_EQ(dialogs.ShownOf(Kind::okCancel).back().text, "Are you sure to remove the selected samples?");
    EXPECT_EQ(first->GetSampleCount(), 0);
}

TEST_F(DocumentEdit, MovingAGroupOutOfRangeDoesNothingAndAMoveMakesItCurrent)
{
    OpenThreeGroups();
    const auto before = Groups();
    // Each pair has an index outside 0..2, namely -1, 3, -1 and 5. Every one of these calls must
    // change neither the order nor the modified flag.
    for (const auto& [from, to] : std::vector<std::pair<int, int>>{{0, -1}, {2, 3}, {-1, 0}, {5, 1}})
        main->MoveGroup(from, to);
    EXPECT_EQ(Groups(), before);
    EXPECT_FALSE(main->IsModified());

    // Moving index 0 to index 1 turns [g0, g1, g2] into [g1, g0, g2]. The moved group stays
    // current, and its tab is now tab 1.
    main->MoveGroup(0, 1);
    EXPECT_EQ(Groups(), (std::vector<ZGroup*>{before[1], before[0], before[2]}));
    EXPECT_EQ(CurrentGroup(), before[0]);
    EXPECT_EQ(main->GetTabbar().getCurrentTabIndex(), 1);
    EXPECT_TRUE(main->IsModified());
}

TEST_F(DocumentEdit, WithoutAnyGroupEveryOperationCopes)
{
    ZInstrument& instrument = main->GetInstrument();
    instrument.SetBypass(true);
    instrument.RemoveAllGroups();
    instrument.SetBypass(false);
    // Tells the views to re-read the current group, which is null once no groups are left.
    main->CurrentGroupChanged();
    ASSERT_EQ(CurrentGroup(), nullptr);

    // Every command and notification from here to the repaint targets a null current group. Each
    // one must return without showing a dialog or leaving a job running.
    main->PerformCommand(EditorCommand::addSamples);
    main->AddSamples(30, {MakeWav("x.wav").getFullPathName()});
    main->DeleteClientSamples();
    main->SampleSelectionChanged(false);
    main->SampleMappingChanged(true, "Set Key Range");
    main->SamplePropertyChanged(true, "Set Gain");
    main->SampleRangeChanged("Set Loop Start");
    main->InstrumentPropertyChanged("Set Volume");
    // With no groups, even index 0 is out of range.
    main->MoveGroup(0, 0);
    main->GetMapping().repaint();
    // Pumps 50 ms so that any repaint or posted callback triggered by the calls above runs before
    // the checks.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_FALSE(main->IsInstrumentBusy());

    // Adding a group to an empty instrument gives one group and makes it current again.
    main->PerformCommand(EditorCommand::addGroup);
    EXPECT_EQ(GroupCount(), 1);
    EXPECT_NE(CurrentGroup(), nullptr);
}

TEST_F(DocumentEdit, AddGroupTheViewToggleAndTheWindowsWithoutContentYet)
{
    // The new group is appended at index 1, becomes current, and gets its tab selected under the
    // name "Untitled Group".
    main->PerformCommand(EditorCommand::addGroup);
    EXPECT_EQ(GroupCount(), 2);
    EXPECT_EQ(main->GetInstrument().GetCurrentClientGroupIndex(), 1);
    EXPECT_EQ(main->GetTabbar().getCurrentTabIndex(), 1);
    EXPECT_EQ(main->GetTabbar().getTabNames()[1], "Untitled Group");
    EXPECT_TRUE(main->IsModified());

    // The toggle switches from the map to the table and stores the choice under mapView. The
    // default true passed to getBoolValue applies only while the key is absent.
    main->PerformCommand(EditorCommand::toggleView);
    EXPECT_FALSE(main->IsMapViewShowing());
    EXPECT_TRUE(main->GetTable().isVisible());
    EXPECT_FALSE(main->GetSettings().getBoolValue(SettingsKey::mapView, true));

    // Hidden tool windows have no native window a display server could map.
    EXPECT_FALSE(main->GetPreferencesWindow().isOnDesktop());
    EXPECT_FALSE(main->GetGuiEditorWindow().isOnDesktop());
    // The preferences command toggles its window. The first call shows the window and puts it on
    // the desktop, and the second hides it.
    main->PerformCommand(EditorCommand::preferences);
    EXPECT_TRUE(main->GetPreferencesWindow().isVisible());
    EXPECT_TRUE(main->GetPreferencesWindow().isOnDesktop());
    main->PerformCommand(EditorCommand::preferences);
    EXPECT_FALSE(main->GetPreferencesWindow().isVisible());
    main->PerformCommand(EditorCommand::guiEditor);
    EXPECT_TRUE(main->GetGuiEditorWindow().isVisible());
    main->PerformCommand(EditorCommand::exportInstrument); // its options box, cancelled
    EXPECT_EQ(dialogs.CountOf(Kind::options), 1u);

    // The document is modified here, so "no" is scripted for the yes/no/cancel save question that
    // closing it may raise, and the changes are discarded rather than saved.
    dialogs.yesNoCancel = {CDialogs::Answer::no};
    // Stop writes the settings and the new component reads them, which is why the table view is
    // still showing after the restart.
    Restart();
    EXPECT_FALSE(main->IsMapViewShowing());
    EXPECT_TRUE(main->GetTable().isVisible());
}

TEST_F(DocumentEdit, StructuralEditsWhileTheAudioThreadPlays)
{
    OpenThreeGroups();
    std::atomic<bool> stop{false};
    std::thread audio(
        [this, &stop]
        {
            std::vector<float> left(64), right(64);
            float* channels[] = {left.data(), right.data()};
            juce::AudioIODeviceCallbackContext context;
            // The note steps by 7 modulo 128, giving 0, 7, ..., 126, then 5, 12, and so on.
            // Because 7 and 128 share no factor, all 128 notes are played before any repeats.
            for (uint8_t note = 0; !stop; note = static_cast<uint8_t>((note + 7) % 128))
            {
                // A MIDI note-on on channel 1 at velocity 100, sent before each 64-frame,
                // two-channel block.
                const uint8_t on[] = {0x90, note, 100};
                main->GetInstrument().AddMIDIMessage(on, -1);
                main->audioDeviceIOCallbackWithContext(nullptr, 0, channels, 2, 64, context);
            }
        });
    for (int i = 0; i < 20; ++i)
    {
        main->PerformCommand(EditorCommand::addGroup);
        // addGroup has just made the new group current, and it is appended last.
        ZGroup* added = CurrentGroup();
        main->ToggleGroupSelection(added);
        main->AddSamples(-1, {File("samples/a.wav").getFullPathName()});
        // The second AddSamples is given one options answer of true. WaitForJob then waits until
        // no add job is running.
        dialogs.options.push_back(true);
        main->AddSamples(-1, {File("samples/b.wav").getFullPathName()});
        ASSERT_TRUE(WaitForJob());
        // false deletes without asking, so no okCancel answer is used up. The true pushed below is
        // the one DeleteGroup consumes.
        main->DeleteSample(added->GetSample(0), false);
        // Moves the added group from last place to the front, so DeleteGroup removes it from index
        // 0 and the three opened groups remain.
        main->MoveGroup(GroupCount() - 1, 0);
        dialogs.okCancel.push_back(true);
        main->DeleteGroup(added);
    }
    // The audio loop checks stop before each block, and join waits for the last callback to end.
    stop = true;
    audio.join();
    EXPECT_EQ(GroupCount(), 3);
}

TEST_F(DocumentEdit, MappingEditsWriteOnlySamplesOfTheCurrentGroupAndRebuildItsMap)
{
    OpenThreeGroups();
    ZGroup* first = main->GetInstrument().GetGroup(0);
    main->GetTabbar().setCurrentTabIndex(0);
    ASSERT_EQ(CurrentGroup(), first);
    ZSample* a = first->GetSample(0);
    ZSample* b = first->GetSample(1);
    // A sample that belongs to the instrument but to no group. Its entry in the mapping change
    // must be ignored.
    ZSample stranger(&main->GetInstrument(), File("samples/a.wav").getFullPathName().toStdString());
    const int strangerKeyLow = stranger.record.keyLow;

    // Each entry is a sample, a rectangle and a root note. Going by the expectations below, the
    // rectangle fields are keyLow 10, keyHigh 20, velocityHigh 100 and velocityLow 30, the same
    // order as MakeProject's whole-range {0, 127, 127, 0}.
    main->ChangeSampleMappings({{a, {10, 20, 100, 30}, 15}, {&stranger, {1, 2, 3, 0}, 1}}, "Move Zone");
    EXPECT_EQ(a->record.keyLow, 10);
    EXPECT_EQ(a->record.keyHigh, 20);
    EXPECT_EQ(a->record.velocityHigh, 100);
    EXPECT_EQ(a->record.velocityLow, 30);
    EXPECT_EQ(a->record.rootNote, 15);
    EXPECT_EQ(stranger.record.keyLow, strangerKeyLow);
    EXPECT_TRUE(main->IsModified());
    // Key 5 now holds only b (a moved away); key 15 at velocity 50 holds both.
    const auto low = first->GetMapCell(5, 50);
    EXPECT_TRUE(low.size() == 1 && low[0] == b);
    EXPECT_EQ(first->GetMapCell(15, 50).size(), 2u);
}
