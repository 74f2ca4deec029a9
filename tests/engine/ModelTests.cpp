// The instrument model: defaults, group list, selection, sample map, derived values.
#include "support/TempFolder.h"
#include "support/WavWriter.h"

#include <ZUL/ZUL.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{

// Counts the two delegate callbacks so tests can assert exactly how many notifications fired. Each
// test clears it with SetUIDelegate(nullptr) before returning, because the local delegate is
// destroyed before the instrument.
struct CountingDelegate : ZULDelegate
{
    int selectionChanges = 0;
    int parameterChanges = 0;
    void GroupSelectionChanged() override { ++selectionChanges; }
    void InstrumentParameterChanged() override { ++parameterChanges; }
};

// Expected one-pole coefficient 1 - exp(-1/N), where N = milliseconds * rate / 1000 samples. For
// example, 1 ms at 44100 gives N = 44.1 and a coefficient of about 0.0224.
float CoefficientFor(float milliseconds, float rate = 44100.0f)
{
    return 1.0f - std::exp(-1.0f / (milliseconds * rate / 1000.0f));
}

// Collects group names in index order, so a whole list can be compared against an expected order
// in one assertion.
std::vector<std::string> GroupNames(const ZInstrument& instrument)
{
    std::vector<std::string> names;
    for (int i = 0; i < instrument.GetGroupCount(); ++i)
        names.push_back(instrument.GetGroup(i)->name);
    return names;
}

// An instrument with a one-second mono sample file in a temporary folder.
struct ModelFixture : ::testing::Test
{
    support::TempFolder folder;
    ZInstrument instrument;
    // Initialised after folder because members are built in declaration order, and File needs the
    // folder to exist already.
    std::string wav = folder.File("tone.wav");

    // Writes a 1000-frame 16-bit ramp before every test; tests that need other contents overwrite
    // the same path.
    void SetUp() override { support::WriteWav16(wav, support::Ramp(1000)); }

    // The rect fields run keyLow, keyHigh, velocityHigh, velocityLow, as the CreateSample test
    // shows. The map is checked right after this with no explicit rebuild. EXPECT_NE does not stop
    // the test, so a null sample still reaches AddSample, which refuses null.
    ZSample* AddSample(ZGroup* group, tagZUL_Rect rect)
    {
        ZSample* sample = instrument.CreateSample(wav, rect, 60);
        EXPECT_NE(sample, nullptr);
        group->AddSample(sample);
        return sample;
    }
};

} // namespace

// Compares the whole record bytewise against a zeroed struct with only the known non-zero defaults
// filled in. Any field not set here must therefore be zero in a fresh instrument.
TEST(Model, FreshInstrumentHoldsTheDefaults)
{
    ZInstrument instrument;
    tagZUL_InstrumentRecord expected;
    // memset also zeroes padding bytes, so the memcmp below compares padding as well as fields.
    std::memset(&expected, 0, sizeof expected);
    expected.bufferSize = expected.bufferSizePending = 44100;
    expected.precision = expected.precisionPending = 1;
    expected.diskStreaming = expected.diskStreamingPending = 1;
    expected.maxVoices = expected.maxVoicesPending = 32;
    expected.resampleQuality = 2;
    expected.lfoDestination = 1;
    expected.lfoDepthSource = 1;
    expected.lfoRate = 3.0f;
    expected.ampRangeLow = -48;
    expected.outputLimiting = 1;
    EXPECT_EQ(std::memcmp(&instrument.record, &expected, sizeof expected), 0);

    EXPECT_EQ(instrument.name, "Untitled");
    EXPECT_EQ(instrument.vendor, "Quenlabs");
    ASSERT_EQ(instrument.GetGroupCount(), 1);
    ZGroup* group = instrument.GetGroup(0);
    EXPECT_EQ(group->name, "Default Group");
    EXPECT_EQ(group->GetSampleCount(), 0);
    EXPECT_TRUE(instrument.IsGroupSelected(group));
    EXPECT_EQ(group->record.selected, 1);
    EXPECT_EQ(instrument.GetCurrentClientGroup(), group);
    EXPECT_EQ(group->record.keyHigh, 127);
    EXPECT_EQ(group->record.selectController, 1);
    EXPECT_FLOAT_EQ(group->record.sustainFactor, 1.0f);
    // Only checks that the layout contains a player element with these dimensions, not the rest of
    // the XML.
    EXPECT_NE(instrument.playerLayoutXML.find("<player width=\"593\" height=\"242\">"), std::string::npos);
    EXPECT_EQ(instrument.GetVersion(), 255);
}

// Shows which settings survive NewInstrument: voice mode, glide, filter, theme colour and pending
// voice count are kept. Volume goes back to 0, the name goes back to Untitled, and the group list
// is rebuilt as a single default group.
TEST(Model, NewInstrumentKeepsEngineAndSoundSettings)
{
    ZInstrument instrument;
    instrument.record.voiceMode = 2;
    instrument.record.glideTime = 80.0f;
    instrument.record.filterType = 1;
    instrument.record.filterCutoff = 0.25f;
    instrument.record.themeColour = 0xff112233u;
    instrument.record.maxVoicesPending = 64;
    instrument.record.volume = -6.0f;
    instrument.name = "Piano";
    instrument.CreateGroup("Second");
    instrument.NewInstrument();
    EXPECT_EQ(instrument.record.voiceMode, 2);
    EXPECT_FLOAT_EQ(instrument.record.glideTime, 80.0f);
    EXPECT_EQ(instrument.record.filterType, 1);
    EXPECT_FLOAT_EQ(instrument.record.filterCutoff, 0.25f);
    EXPECT_EQ(instrument.record.themeColour, 0xff112233u);
    EXPECT_EQ(instrument.record.maxVoicesPending, 64);
    EXPECT_FLOAT_EQ(instrument.record.volume, 0.0f);
    EXPECT_EQ(instrument.name, "Untitled");
    EXPECT_EQ(GroupNames(instrument), std::vector<std::string>{"Default Group"});
}

// MoveGroup takes the entry out first and then inserts it at `to` in the shortened list. {0,2}:
// removing A leaves [B,C], and inserting at 2 gives [B,C,A]. {1,2}: [A,C], then [A,C,B].
// Out-of-range indices (3, -1) and from == to leave the order unchanged.
TEST(Model, MoveGroupFollowsTheShortenedListRule)
{
    struct Case
    {
        int from, to;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {0, 2, {"B", "C", "A"}},  {2, 0, {"C", "A", "B"}}, {0, 3, {"A", "B", "C"}},
        {-1, 0, {"A", "B", "C"}}, {1, 1, {"A", "B", "C"}}, {1, 2, {"A", "C", "B"}},
    };
    for (const Case& c : cases)
    {
        // A fresh instrument per case, so moves from earlier cases do not accumulate.
        ZInstrument instrument;
        instrument.GetGroup(0)->name = "A";
        instrument.CreateGroup("B");
        instrument.CreateGroup("C");
        instrument.MoveGroup(c.from, c.to);
        EXPECT_EQ(GroupNames(instrument), c.expected) << c.from << " -> " << c.to;
    }
}

TEST(Model, RemoveGroupKeepsOneGroupAndACurrentGroup)
{
    ZInstrument instrument;
    CountingDelegate delegate;
    instrument.SetUIDelegate(&delegate);
    ZGroup* first = instrument.GetGroup(0);
    // Removing the only group is refused, so the list never becomes empty through RemoveGroup.
    instrument.RemoveGroup(first); // the only group stays
    EXPECT_EQ(instrument.GetGroupCount(), 1);

    // A created group becomes current but is not made active.
    ZGroup* second = instrument.CreateGroup("Second");
    EXPECT_EQ(instrument.GetCurrentClientGroup(), second);
    EXPECT_FALSE(instrument.IsGroupSelected(second));
    // When the current group is removed, current falls back to the first group. Because the
    // removed group was not active, no selection notification is sent.
    instrument.RemoveGroup(second); // current, not active: no notification
    EXPECT_EQ(instrument.GetCurrentClientGroup(), first);
    EXPECT_EQ(delegate.selectionChanges, 0);

    ZGroup* third = instrument.CreateGroup("Third");
    // The first group has been active since construction, so removing it below changes the active
    // set.
    instrument.SetCurrentClientGroup(0);
    instrument.RemoveGroup(first); // active: taken out of the active groups with a notification
    EXPECT_EQ(delegate.selectionChanges, 1);
    EXPECT_EQ(instrument.GetCurrentClientGroup(), third);
    // The remaining group, third, becomes current but was never selected, so no group is active.
    EXPECT_EQ(instrument.GetActiveGroupCount(), 0);

    instrument.RemoveGroup(nullptr);
    EXPECT_EQ(instrument.GetGroupCount(), 1);
    instrument.SetUIDelegate(nullptr);
}

TEST(Model, IndexQueriesOutsideTheListsAreNullOrMinusOne)
{
    ZInstrument instrument;
    EXPECT_EQ(instrument.GetGroup(-1), nullptr);
    EXPECT_EQ(instrument.GetGroup(1), nullptr);
    // An out-of-range index leaves no current group rather than keeping the old one.
    instrument.SetCurrentClientGroup(5);
    EXPECT_EQ(instrument.GetCurrentClientGroup(), nullptr);
    EXPECT_EQ(instrument.GetCurrentClientGroupIndex(), -1);
    instrument.SetCurrentClientGroup(0);
    EXPECT_EQ(instrument.GetCurrentClientGroupIndex(), 0);
    ZGroup* group = instrument.GetGroup(0);
    EXPECT_EQ(group->GetSample(0), nullptr);
    EXPECT_EQ(group->GetClientSample(0), nullptr);
    EXPECT_EQ(group->GetSingleClientSampleIndex(), -1);
    EXPECT_FALSE(group->AddSample(nullptr));
}

TEST(Model, SelectionNotifiesOnlyOnChange)
{
    ZInstrument instrument;
    CountingDelegate delegate;
    instrument.SetUIDelegate(&delegate);
    ZGroup* a = instrument.GetGroup(0);
    ZGroup* b = instrument.CreateGroup("B");
    // Selecting an already active group, or null, is not a change and sends nothing.
    instrument.SelectGroup(a); // already active
    instrument.SelectGroup(nullptr);
    EXPECT_EQ(delegate.selectionChanges, 0);
    instrument.SelectGroup(b);
    // The first deselect of a notifies; the second finds a already inactive and stays silent,
    // giving two notifications in total.
    instrument.DeselectGroup(a);
    instrument.DeselectGroup(a);
    EXPECT_EQ(delegate.selectionChanges, 2);
    EXPECT_EQ(a->record.selected, 0);
    EXPECT_EQ(b->record.selected, 1);
    instrument.DeselectAllGroups(); // silent by design
    EXPECT_EQ(delegate.selectionChanges, 2);
    EXPECT_EQ(b->record.selected, 0);
    EXPECT_EQ(instrument.GetActiveGroupCount(), 0);

    // Program and controller groups follow the last values; the others are left alone.
    b->record.selectionMode = ZUL_SelectProgram;
    b->record.selectProgram = 0;
    // On a fresh instrument the last program matches 0 but not 3, and the last controller value
    // falls inside 0..10.
    instrument.UpdateGroupSelection(b);
    EXPECT_TRUE(instrument.IsGroupSelected(b));
    b->record.selectProgram = 3;
    instrument.UpdateGroupSelection(b);
    EXPECT_FALSE(instrument.IsGroupSelected(b));
    b->record.selectionMode = ZUL_SelectController;
    b->record.controllerLow = 0;
    b->record.controllerHigh = 10;
    instrument.UpdateGroupSelection(b);
    EXPECT_TRUE(instrument.IsGroupSelected(b));
    // A group in always mode stays deselected here, because UpdateGroupSelection changes only
    // program and controller groups.
    a->record.selectionMode = ZUL_SelectAlways;
    instrument.UpdateGroupSelection(a);
    EXPECT_FALSE(instrument.IsGroupSelected(a));
    instrument.SetUIDelegate(nullptr);
}

// Linear balance: for pan <= 0, left is 1 and right is 1 + pan; for pan > 0, left is 1 - pan and
// right is 1. For example, -0.25 gives 1.0 / 0.75.
TEST(Model, UpdatePropertyComputesPanAndNotifies)
{
    ZInstrument instrument;
    CountingDelegate delegate;
    instrument.SetUIDelegate(&delegate);
    const struct
    {
        float pan, left, right;
    } cases[] = {{0.0f, 1.0f, 1.0f},
                 {-1.0f, 1.0f, 0.0f},
                 {-0.25f, 1.0f, 0.75f},
                 {0.5f, 0.5f, 1.0f},
                 {1.0f, 0.0f, 1.0f}};
    for (const auto& c : cases)
    {
        instrument.record.pan = c.pan;
        instrument.UpdateProperty();
        EXPECT_FLOAT_EQ(instrument.leftPanGain, c.left) << c.pan;
        EXPECT_FLOAT_EQ(instrument.rightPanGain, c.right) << c.pan;
    }
    instrument.record.pan = NAN;
    instrument.UpdateProperty();
    EXPECT_FLOAT_EQ(instrument.leftPanGain, 0.0f); // unchanged from the last valid pan
    // Five valid pans plus the NaN call make six, so UpdateProperty notifies even when it ignores
    // the pan.
    EXPECT_EQ(delegate.parameterChanges, 6);
    instrument.SetUIDelegate(nullptr);
}

// Each cell lists its samples in the order they were added. The narrow sample covers keys 60 to 62
// and velocities 1 to 64, so 3 * 64 = 192 cells hold both samples.
TEST_F(ModelFixture, SampleMapListsSamplesInGroupOrder)
{
    ZGroup* group = instrument.GetGroup(0);
    ZSample* wide = AddSample(group, {0, 127, 127, 0});
    ZSample* narrow = AddSample(group, {60, 62, 64, 1});
    int narrowCells = 0;
    for (int note = 0; note < 128; ++note)
        for (int velocity = 0; velocity < 128; ++velocity)
        {
            const auto cell = group->GetMapCell(note, velocity);
            const bool inside = note >= 60 && note <= 62 && velocity >= 1 && velocity <= 64;
            // ASSERT stops at the first wrong size, so cell[0] and cell[1] below are never read
            // out of range.
            ASSERT_EQ(cell.size(), inside ? 2u : 1u) << note << "/" << velocity;
            EXPECT_EQ(cell[0], wide);
            if (inside)
            {
                EXPECT_EQ(cell[1], narrow);
                ++narrowCells;
            }
        }
    EXPECT_EQ(narrowCells, 3 * 64);

    // After a range edit and a rebuild the map follows; removing the sample empties its cells.
    narrow->record.keyLow = 10;
    narrow->record.keyHigh = 10;
    // Record edits alone do not move a sample in the map; the rebuild re-reads keyLow and keyHigh.
    group->UpdateSampleMapping();
    EXPECT_EQ(group->GetMapCell(61, 30).size(), 1u);
    EXPECT_EQ(group->GetMapCell(10, 30).size(), 2u);
    group->RemoveSample(narrow);
    EXPECT_EQ(group->GetMapCell(10, 30).size(), 1u);
    EXPECT_EQ(group->GetSampleCount(), 1);
    // Note 128 is outside 0..127 and yields an empty cell.
    EXPECT_TRUE(group->GetMapCell(128, 0).empty());
}

TEST_F(ModelFixture, ClientSamplesFollowTheEditorSelection)
{
    ZGroup* group = instrument.GetGroup(0);
    ZSample* a = AddSample(group, {0, 127, 127, 0});
    ZSample* b = AddSample(group, {0, 127, 127, 0});
    // b was added last, so it is the sole client sample, at index 1.
    EXPECT_EQ(group->GetSingleClientSample(), b); // adding selects the new sample alone
    EXPECT_EQ(group->GetSingleClientSampleIndex(), 1);
    group->SetSingleClientSample(nullptr);
    group->SetSingleClientSample(-1);
    // Null, -1 and 2 (past the two samples) are all ignored, leaving b selected.
    group->SetSingleClientSample(2);
    EXPECT_EQ(group->GetSingleClientSample(), b);
    group->AddClientSample(a);
    // Duplicates are kept: b, a, a makes three entries. With more than one entry there is no
    // single client sample.
    group->AddClientSample(a);
    EXPECT_EQ(group->GetClientSampleCount(), 3);
    EXPECT_EQ(group->GetSingleClientSample(), nullptr);
    // Removes one occurrence of a, so a is still in the selection.
    group->RemoveClientSample(a);
    EXPECT_EQ(group->GetClientSampleCount(), 2);
    EXPECT_TRUE(group->IsSampleInClient(a));
    // Drops every occurrence of a from the selection, leaving b as the single client sample again.
    group->RemoveSample(a); // also leaves the selection
    EXPECT_FALSE(group->IsSampleInClient(a));
    EXPECT_EQ(group->GetSingleClientSample(), b);
    group->RemoveAllSamples();
    EXPECT_EQ(group->GetClientSampleCount(), 0);
    EXPECT_EQ(instrument.GetTotalSampleCount(), 0);
}

TEST_F(ModelFixture, ReleasedSamplesAndGroupsLiveOnOutsideTheInstrumentAndComeBack)
{
    CountingDelegate delegate;
    instrument.SetUIDelegate(&delegate);
    ZGroup* group = instrument.GetGroup(0);
    ZSample* a = AddSample(group, {0, 63, 127, 0});
    ZSample* b = AddSample(group, {60, 127, 127, 0});
    group->AddClientSample(a);

    // Ownership moves to the caller. The sample leaves the list, the selection and the map: note
    // 30 lies only in a's keys 0 to 63, since b starts at 60.
    std::unique_ptr<ZSample> released = group->ReleaseSample(a);
    ASSERT_EQ(released.get(), a);
    EXPECT_EQ(group->GetSample(0), b);
    EXPECT_EQ(group->GetSampleCount(), 1);
    EXPECT_FALSE(group->IsSampleInClient(a));
    EXPECT_TRUE(group->GetMapCell(30, 64).empty()); // a's keys are no longer mapped
    EXPECT_EQ(group->ReleaseSample(a), nullptr);    // not in the group (any more)
    // release() hands the raw pointer back to the group, which owns it again and appends it after
    // b.
    group->AddSample(released.release());
    ASSERT_EQ(group->GetMapCell(30, 64).size(), 1u);
    EXPECT_EQ(group->GetMapCell(30, 64)[0], a);

    // Even the last group can be released; releasing an active one notifies.
    std::unique_ptr<ZGroup> only = instrument.ReleaseGroup(group);
    ASSERT_EQ(only.get(), group);
    EXPECT_EQ(instrument.GetGroupCount(), 0);
    EXPECT_EQ(instrument.GetCurrentClientGroup(), nullptr);
    EXPECT_EQ(instrument.GetActiveGroupCount(), 0);
    EXPECT_EQ(delegate.selectionChanges, 1);
    EXPECT_EQ(instrument.ReleaseGroup(group), nullptr);

    instrument.CreateGroup("Other");
    // The adopted group is appended after Other and keeps its two samples, so the instrument total
    // becomes 2.
    instrument.AdoptGroup(std::move(only));
    ASSERT_EQ(instrument.GetGroupCount(), 2);
    EXPECT_EQ(instrument.GetGroup(1), group);
    EXPECT_EQ(group->GetSample(1), a); // added again at the end
    EXPECT_EQ(instrument.GetTotalSampleCount(), 2);

    // A group made for another instrument is refused.
    ZInstrument other;
    // The count stays at 2 because a group taken from a different instrument is not adopted.
    instrument.AdoptGroup(other.ReleaseGroup(other.GetGroup(0)));
    EXPECT_EQ(instrument.GetGroupCount(), 2);
    instrument.SetUIDelegate(nullptr);
}

TEST_F(ModelFixture, DerivedValuesOfSamples)
{
    ZGroup* group = instrument.GetGroup(0);
    ZSample* s = AddSample(group, {0, 127, 127, 0});
    tagZUL_SampleRecord& r = s->record;

    // Sustain below full with no decay time decays over 1 ms; at full level there is no decay.
    r.sustainLevel = -6.0f;
    r.decayTime = 0.0f;
    s->UpdateProperty();
    EXPECT_FLOAT_EQ(s->decayCoefficient, CoefficientFor(1.0f));
    EXPECT_FLOAT_EQ(s->sustainGain, std::pow(10.0f, -6.0f / 20.0f));
    r.sustainLevel = 0.0f;
    s->UpdateProperty();
    EXPECT_EQ(s->decayCoefficient, 0.0f);

    // A release of 0 lasts 1 ms, except for one-shot samples, which end at once.
    r.releaseTime = 0.0f;
    s->UpdateProperty();
    EXPECT_FLOAT_EQ(s->releaseCoefficient, CoefficientFor(1.0f));
    // One-shot mode zeroes the release coefficient, and with attack time 0 the attack coefficient
    // is 1.
    r.loopMode = ZUL_OneShot;
    s->UpdateProperty();
    EXPECT_EQ(s->releaseCoefficient, 0.0f);
    EXPECT_EQ(s->attackCoefficient, 1.0f);

    // Group factors scale the times and shift the sustain level.
    r.loopMode = ZUL_NoLoop;
    r.attackTime = 10.0f;
    // attackFactor 2 doubles the 10 ms attack, so the expected coefficient is the one for 20 ms.
    group->record.attackFactor = 2.0f;
    group->record.sustainFactor = 0.5f; // -15 dB
    s->UpdateProperty();
    EXPECT_FLOAT_EQ(s->attackCoefficient, CoefficientFor(20.0f));
    EXPECT_FLOAT_EQ(s->sustainGain, std::pow(10.0f, -15.0f / 20.0f));

    // Gains: the group's gain adds, and -30 dB or below mutes whatever the sample gain.
    r.gain = 6.0f;
    group->record.gain = -12.0f;
    s->UpdateProperty();
    EXPECT_FLOAT_EQ(s->gainLinear, std::pow(10.0f, -6.0f / 20.0f));
    group->record.gain = -30.0f;
    r.gain = 40.0f;
    s->UpdateProperty();
    EXPECT_EQ(s->gainLinear, 0.0f);

    // Pans add and clamp.
    r.pan = 0.8f;
    group->record.pan = 0.5f;
    s->UpdateProperty();
    EXPECT_FLOAT_EQ(s->panLeft, 0.0f);
    EXPECT_FLOAT_EQ(s->panRight, 1.0f);

    // A new sample rate recomputes every sample's coefficients.
    group->record.attackFactor = 1.0f;
    instrument.SetSampleRate(48000.0f);
    EXPECT_FLOAT_EQ(s->attackCoefficient, CoefficientFor(10.0f, 48000.0f));
}

TEST_F(ModelFixture, CreateSampleTakesTheGivenRectangleAndRoot)
{
    support::WriteWav16(wav, support::Ramp(500), 1, 44100, uint8_t{72}, support::WavLoop{100, 400});
    // The root stored in the record is the 50 passed here, not the 72 written into the file.
    ZSample* sample = instrument.CreateSample(wav, {36, 48, 100, 20}, 50);
    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(sample->record.rootNote, 50);
    EXPECT_EQ(sample->record.keyLow, 36);
    EXPECT_EQ(sample->record.keyHigh, 48);
    EXPECT_EQ(sample->record.velocityHigh, 100);
    EXPECT_EQ(sample->record.velocityLow, 20);
    // The file's loop points produce LoopUntilEnd over frames 100 to 400. sampleEnd is 499, the
    // last frame of 500.
    EXPECT_EQ(sample->record.loopMode, ZUL_LoopUntilEnd);
    EXPECT_EQ(sample->record.loopStart, 100u);
    EXPECT_EQ(sample->record.loopEnd, 400u);
    EXPECT_EQ(sample->record.sampleEnd, 499u);
    EXPECT_FLOAT_EQ(sample->record.releaseTime, 100.0f);
    // The sample belongs to no group yet, so the test owns it and must delete it.
    EXPECT_EQ(sample->group, nullptr);
    delete sample;

    EXPECT_EQ(instrument.CreateSample(folder.File("missing.wav"), {0, 127, 127, 0}, 60), nullptr);
    const std::string garbage = folder.File("garbage.wav");
    // A file that starts with RIFF but has no valid wave content must still be rejected.
    FILE* out = fopen(garbage.c_str(), "wb");
    fputs("RIFF not really a wave file", out);
    fclose(out);
    EXPECT_EQ(instrument.CreateSample(garbage, {0, 127, 127, 0}, 60), nullptr);
}
