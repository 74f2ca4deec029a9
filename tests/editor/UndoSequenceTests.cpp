// The undo history on the engine alone: random edits, undos and redos while
// the audio thread renders, each state saved and compared with a replay of the
// edits still in effect; the step limit and the objects kept for undo.
//
// Built into the editor tests and, under the thread sanitizer, into a program
// of its own (tests/race): it uses no JUCE.
#include "engine/PlaybackHarness.h"
#include "undo/CUndoHistory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <thread>

namespace
{

enum class Edit
{
    addSample,
    deleteSample,
    addGroup,
    deleteGroup,
    moveGroup,
    toggleGroupSelection,
    moveZone,
    setSampleGain,
    setLoop,
    setGroupGain,
    setVolume,
    renameGroup,
    count
};

// One edit; a, b and c pick its group, sample and values (modulo what exists).
struct Operation
{
    Edit edit;
    int a, b, c;
};

// An instrument whose samples stay in memory, with its edits applied the way
// the editor applies them: bypassed, deletions through the history when there is one.
class EditedInstrument : public playback::TestInstrument
{
public:
    EditedInstrument(const std::vector<std::string>& sampleFiles, const std::string& savePath)
        : files(sampleFiles), path(savePath)
    {
        // Selected by hand only: notes played meanwhile change no data.
        Group()->record.selectionMode = ZUL_SelectManual;
        Add(Group(), files[0], 60, {0, 63, 127, 0});
        Add(Group(), files[1], 64, {64, 127, 127, 0});
    }

    void Apply(const Operation& op, CUndoHistory* history)
    {
        SetBypass(true);
        ApplyBypassed(op, history);
        SetBypass(false);
    }

    // Saved bypassed, as the editor saves on its task thread.
    std::vector<char> SavedBytes()
    {
        SetBypass(true);
        EXPECT_TRUE(Save(path, false)) << GetLastFileError();
        SetBypass(false);
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

private:
    void ApplyBypassed(const Operation& op, CUndoHistory* history)
    {
        ZGroup* group = GetGroup(op.a % GetGroupCount());
        ZSample* sample =
            group->GetSampleCount() > 0 ? group->GetSample(op.b % group->GetSampleCount()) : nullptr;
        switch (op.edit)
        {
        case Edit::addSample:
            group->AddSample(CreateSample(files[static_cast<size_t>(op.b) % files.size()],
                                          {op.c % 100, op.c % 100 + 20, 127, op.c % 64}, 60));
            break;
        case Edit::deleteSample:
            if (sample == nullptr) break;
            if (history != nullptr)
                history->RemoveSample(*group, sample);
            else
                group->RemoveSample(sample);
            break;
        case Edit::addGroup:
            CreateGroup("Group " + std::to_string(op.c))->record.selectionMode = ZUL_SelectManual;
            break;
        case Edit::deleteGroup:
            if (GetGroupCount() == 1) break;
            if (history != nullptr)
                history->RemoveGroup(group);
            else
                RemoveGroup(group);
            break;
        case Edit::moveGroup:
            MoveGroup(op.a % GetGroupCount(), op.b % GetGroupCount());
            break;
        case Edit::toggleGroupSelection:
            if (IsGroupSelected(group))
                DeselectGroup(group);
            else
                SelectGroup(group);
            break;
        case Edit::moveZone:
            if (sample == nullptr) break;
            sample->record.keyLow = op.c % 100;
            sample->record.keyHigh = op.c % 100 + op.c % 27;
            group->UpdateSampleMapping();
            break;
        case Edit::setSampleGain:
            if (sample == nullptr) break;
            sample->record.gain = -static_cast<float>(op.c % 24);
            sample->UpdateProperty();
            break;
        case Edit::setLoop:
            if (sample == nullptr) break;
            sample->record.loopMode = 1;
            sample->record.loopStart = static_cast<uint64_t>(op.c % 500);
            sample->record.loopEnd = sample->record.loopStart + 100 + static_cast<uint64_t>(op.c % 300);
            sample->UpdateSampleRange();
            break;
        case Edit::setGroupGain:
            group->record.gain = static_cast<float>(op.c % 12 - 6);
            group->UpdateAllSampleProperty();
            break;
        case Edit::setVolume:
            record.volume = -static_cast<float>(op.c % 40);
            UpdateProperty();
            break;
        case Edit::renameGroup:
            group->name = "Renamed " + std::to_string(op.c % 5);
            break;
        case Edit::count:
            break;
        }
    }

    std::vector<std::string> files;
    std::string path;
};

// Plays notes on the audio thread until destroyed.
class AudioThread
{
public:
    explicit AudioThread(playback::TestInstrument& instrument)
        : thread(
              [this, &instrument]
              {
                  uint8_t note = 40;
                  while (!stop.load())
                  {
                      instrument.NoteOn(note);
                      instrument.Render(64);
                      note = static_cast<uint8_t>(40 + (note + 7) % 60);
                  }
              })
    {
    }
    ~AudioThread()
    {
        stop = true;
        thread.join();
    }
    AudioThread(const AudioThread&) = delete;
    AudioThread& operator=(const AudioThread&) = delete;

private:
    std::atomic<bool> stop{false};
    std::thread thread;
};

struct UndoSequence : playback::PlaybackTest
{
    std::vector<std::string> files;

    void SetUp() override
    {
        PlaybackTest::SetUp();
        for (int i = 0; i < 3; ++i)
            files.push_back(Wav("sample" + std::to_string(i) + ".wav", support::Ramp(1000 + 500 * i, 7)));
    }

    std::unique_ptr<EditedInstrument> Make(const std::string& saveName)
    {
        return std::make_unique<EditedInstrument>(files, folder.File(saveName));
    }
};

TEST_F(UndoSequence, EveryStateSavesAsAReplayOfTheEditsInEffectWhileAudioRenders)
{
    auto edited = Make("edited.zul");
    const std::vector<char> initial = edited->SavedBytes();
    CUndoHistory history(*edited);

    auto audio = std::make_unique<AudioThread>(*edited);

    std::mt19937 random(20);
    std::vector<Operation> effective; // the edits in effect: the first `position` of them
    size_t position = 0;
    // The replay: a fresh instrument with the first `replayed` edits applied.
    std::unique_ptr<EditedInstrument> replay;
    size_t replayed = 0;
    int undos = 0, redos = 0, recorded = 0;
    for (int step = 0; step < 250; ++step)
    {
        const int choice = static_cast<int>(random() % 10);
        if (choice < 4)
        {
            const Operation op{static_cast<Edit>(random() % static_cast<unsigned>(Edit::count)),
                               static_cast<int>(random() % 16), static_cast<int>(random() % 16),
                               static_cast<int>(random() % 1000)};
            edited->Apply(op, &history);
            if (history.Record("Edit"))
            {
                effective.resize(position);
                effective.push_back(op);
                ++position;
                ++recorded;
            }
        }
        else if (choice < 7 && history.Undo())
        {
            --position;
            ++undos;
        }
        else if (choice >= 7 && history.Redo())
        {
            ++position;
            ++redos;
        }
        ASSERT_EQ(static_cast<size_t>(history.GetUndoCount()), position);

        if (replay == nullptr || replayed > position)
        {
            replay = Make("replay.zul");
            replayed = 0;
        }
        for (; replayed < position; ++replayed)
            replay->Apply(effective[replayed], nullptr);
        ASSERT_EQ(edited->SavedBytes(), replay->SavedBytes()) << "step " << step;
    }
    audio.reset();
    EXPECT_GT(recorded, 60);
    EXPECT_GT(undos, 40);
    EXPECT_GT(redos, 20);

    while (history.Undo())
    {
    }
    EXPECT_EQ(edited->SavedBytes(), initial);
}

TEST_F(UndoSequence, StepsAreTakenAndRestoredWhileNotesSelectGroups)
{
    // Groups that every note selects, and a key switch: the audio thread
    // writes their selection while the history copies and restores them.
    auto edited = Make("edited.zul");
    ZGroup* always = edited->Group();
    always->record.selectionMode = ZUL_SelectAlways;
    ZGroup* switched = edited->CreateGroup("Switched");
    switched->record.selectionMode = ZUL_SelectKeySwitch;
    switched->record.keySwitchNote = 47;
    CUndoHistory history(*edited);
    AudioThread audio(*edited);
    for (int i = 0; i < 200; ++i)
    {
        edited->Apply({Edit::toggleGroupSelection, i % 2, 0, 0}, &history);
        history.Record("Select Group");
        edited->Apply({Edit::setGroupGain, i % 2, 0, i}, &history);
        history.Record("Set Gain");
        history.Undo();
        if (i % 3 == 0) history.Redo();
    }
    EXPECT_GT(history.GetUndoCount(), 100);
}

TEST_F(UndoSequence, UndoingADeleteBringsTheSampleBackWithItsDataAfterItsFileWent)
{
    auto edited = Make("edited.zul");
    CUndoHistory history(*edited);
    ZGroup* group = edited->Group();
    ZSample* first = group->GetSample(0);
    std::filesystem::remove(files[0]);

    edited->Apply({Edit::deleteSample, 0, 0, 0}, &history);
    ASSERT_TRUE(history.Record("Delete Sample"));
    ASSERT_EQ(group->GetSampleCount(), 1);
    ASSERT_TRUE(history.Undo());

    // The same object, first again, playing its ramp (frame i holds 7 * i).
    ASSERT_EQ(group->GetSampleCount(), 2);
    EXPECT_EQ(group->GetSample(0), first);
    edited->NoteOn(60);
    const auto out = edited->Render(16);
    EXPECT_NEAR(out[0][10] / out[0][5], 2.0f, 0.01f);
}

TEST_F(UndoSequence, TheLimitDropsTheOldestStepsAndTheSamplesOnlyTheyHeld)
{
    auto edited = Make("edited.zul");
    CUndoHistory history(*edited, 3);
    for (int i = 0; i < 6; ++i)
    {
        edited->Apply({Edit::addSample, 0, i, 10 * i}, &history);
        ASSERT_TRUE(history.Record("Add Samples"));
    }
    for (int i = 0; i < 5; ++i)
    {
        edited->Apply({Edit::deleteSample, 0, 0, 0}, &history);
        ASSERT_TRUE(history.Record("Delete Sample"));
    }
    // 8 samples, 5 deleted one by one: the last 3 steps hold 3 deleted samples
    // (their states before the delete); the 2 deleted before are gone for good.
    EXPECT_EQ(history.GetUndoCount(), 3);
    EXPECT_EQ(history.GetKeptObjects().GetSampleCount(), 3);
    EXPECT_EQ(edited->Group()->GetSampleCount(), 3);
    while (history.Undo())
    {
    }
    EXPECT_EQ(edited->Group()->GetSampleCount(), 6);

    // A sample added and undone is kept for its redo; a new edit drops the redo and the sample.
    edited->Apply({Edit::addSample, 0, 1, 5}, &history);
    ASSERT_TRUE(history.Record("Add Samples"));
    ASSERT_TRUE(history.Undo());
    EXPECT_EQ(history.GetKeptObjects().GetSampleCount(), 1);
    edited->Apply({Edit::setVolume, 0, 0, 7}, &history);
    ASSERT_TRUE(history.Record("Set Volume"));
    EXPECT_FALSE(history.CanRedo());
    EXPECT_EQ(history.GetKeptObjects().GetSampleCount(), 0);
}

TEST_F(UndoSequence, TheChangesOfOneDragMakeOneStep)
{
    auto edited = Make("edited.zul");
    const std::vector<char> before = edited->SavedBytes();
    CUndoHistory history(*edited);
    for (int c : {10, 20, 30})
    {
        edited->Apply({Edit::moveZone, 0, 0, c}, &history);
        ASSERT_TRUE(history.Record("Move Zone", 1));
    }
    const std::vector<char> after = edited->SavedBytes();
    EXPECT_EQ(history.GetUndoCount(), 1);
    ASSERT_TRUE(history.Undo());
    EXPECT_EQ(edited->SavedBytes(), before);
    ASSERT_TRUE(history.Redo());
    EXPECT_EQ(edited->SavedBytes(), after);

    // The next drag is a step of its own, taken away when it ends where it began.
    edited->Apply({Edit::moveZone, 0, 0, 40}, &history);
    ASSERT_TRUE(history.Record("Move Zone", 2));
    EXPECT_EQ(history.GetUndoCount(), 2);
    edited->Apply({Edit::moveZone, 0, 0, 30}, &history);
    ASSERT_TRUE(history.Record("Move Zone", 2));
    EXPECT_EQ(history.GetUndoCount(), 1);

    // Another action in the same gesture, and changes outside any gesture, are steps of their own.
    edited->Apply({Edit::setSampleGain, 0, 0, 3}, &history);
    ASSERT_TRUE(history.Record("Set Gain", 2));
    edited->Apply({Edit::setSampleGain, 0, 0, 4}, &history);
    ASSERT_TRUE(history.Record("Set Gain", 0));
    edited->Apply({Edit::setSampleGain, 0, 0, 5}, &history);
    ASSERT_TRUE(history.Record("Set Gain", 0));
    EXPECT_EQ(history.GetUndoCount(), 4);
}

TEST_F(UndoSequence, TheModifiedFlagFollowsTheSavedStep)
{
    auto edited = Make("edited.zul");
    CUndoHistory history(*edited, 2);
    EXPECT_FALSE(history.IsModified());
    edited->Apply({Edit::setVolume, 0, 0, 3}, &history);
    history.Record("Set Volume");
    EXPECT_TRUE(history.IsModified());
    history.Undo();
    EXPECT_FALSE(history.IsModified()); // back at the saved state
    history.Redo();
    EXPECT_TRUE(history.IsModified());
    history.MarkSaved();
    EXPECT_FALSE(history.IsModified());
    history.Undo();
    EXPECT_TRUE(history.IsModified());

    // An edit with the saved state ahead makes it unreachable, and so does the limit.
    edited->Apply({Edit::setVolume, 0, 0, 5}, &history);
    history.Record("Set Volume");
    history.Undo();
    EXPECT_TRUE(history.IsModified());
    history.MarkSaved();
    for (int i = 10; i < 13; ++i)
    {
        edited->Apply({Edit::setVolume, 0, 0, i}, &history);
        history.Record("Set Volume");
    }
    while (history.Undo())
    {
    }
    EXPECT_TRUE(history.IsModified());

    // An edit that changes nothing is no step.
    EXPECT_FALSE(history.Record("Set Volume"));
    EXPECT_EQ(history.GetUndoName(), "");
    EXPECT_EQ(history.GetRedoName(), "Set Volume");
}

} // namespace
