// MIDI handling: the event queue and its timing, group switching, sample
// lookups, voice allocation and stealing, pedal, controllers and release triggers.
#include "PlaybackHarness.h"

#include <atomic>
#include <cmath>
#include <set>
#include <thread>

using namespace playback;

namespace
{

// Counts InstrumentParameterChanged calls in an atomic, so the test thread reads a consistent
// total after the renders.
struct CountingDelegate : ZULDelegate
{
    std::atomic<int> parameterChanges{0};
    void InstrumentParameterChanged() override { ++parameterChanges; }
};

// Each test gets a fresh TestInstrument. fakeNow, from PlaybackTest, sets the time the engine
// reads as the current time.
struct MidiTest : PlaybackTest
{
    TestInstrument instrument;

    // The sample of the one voice that started on the last note-on.
    ZSample* SampleOfNewest(uint8_t note)
    {
        // Returns the sample of the first voice on note that is not releasing, or null if every
        // voice of that note is releasing or none exists.
        for (ZVoice* voice : instrument.VoicesOf(note))
            if (!voice->IsReleasing()) return voice->GetSample();
        return nullptr;
    }

    // Plays note for one frame and silences it.
    ZSample* Strike(uint8_t note)
    {
        // Queued events take effect during the next render, so one frame is rendered before the
        // voices are inspected. Killing all notes afterwards means the next Strike starts with no
        // voices.
        instrument.NoteOn(note);
        instrument.Render(1);
        ZSample* played = SampleOfNewest(note);
        instrument.AllNotesKill();
        return played;
    }
};

} // namespace

TEST_F(MidiTest, EventsActAtTheirFrame)
{
    instrument.Add(instrument.Group(), Constant("flat.wav", 8192));
    const struct
    {
        int offset;
        int blockFrames;
        int firstSounding;
    } cases[] = {{0, 64, 0}, {10, 64, 10}, {63, 64, 63}, {200, 64, 63} /* beyond the block: last frame */};
    for (const auto& c : cases)
    {
        instrument.AllNotesKill();
        instrument.NoteOn(60, 127, c.offset);
        const auto out = instrument.Render(c.blockFrames);
        for (int f = 0; f < c.blockFrames; ++f)
            ASSERT_EQ(out[0][f] != 0.0f, f >= c.firstSounding) << "offset " << c.offset << " frame " << f;
    }
}

// An event stamped by the engine lands in the next block as far from its start
// as it arrived after the start of the current one.
TEST_F(MidiTest, UnstampedEventsArePlacedByElapsedTime)
{
    instrument.Add(instrument.Group(), Constant("flat.wav", 8192));
    const struct
    {
        double arrivalMs;
        int firstSounding;
    } cases[] = {{0.0, 0}, {1.0, 44}, {-5.0, 0}, {100.0, 255}, {400.0, 0} /* audio stopped meanwhile */};
    for (const auto& c : cases)
    {
        instrument.AllNotesKill();
        // Each case starts a block at 1000 ms, receives the event arrivalMs later, and renders the
        // next block at 1010 ms.
        fakeNow = 1000.0;
        instrument.Render(256); // block start at 1000 ms
        fakeNow = 1000.0 + c.arrivalMs;
        // An offset of -1 leaves the event unstamped, so the engine places it by the time it
        // arrived.
        instrument.NoteOn(60, 127, -1);
        fakeNow = 1010.0;
        const auto out = instrument.Render(256);
        for (int f = 0; f < 256; ++f)
            ASSERT_EQ(out[0][f] != 0.0f, f >= c.firstSounding) << "arrival " << c.arrivalMs << " frame " << f;
    }
}

TEST_F(MidiTest, UnstampedEventsBeforeTheFirstBlockStartIt)
{
    instrument.Add(instrument.Group(), Constant("flat.wav", 8192));
    // No block has started yet, so an unstamped event lands on the first frame of the first block.
    fakeNow = 123456.0;
    instrument.NoteOn(60, 127, -1);
    const auto out = instrument.Render(256);
    EXPECT_NE(out[0][0], 0.0f);
}

TEST_F(MidiTest, QueueTakesEventsFromManyThreadsAndDropsOnlyBeyondCapacity)
{
    CountingDelegate delegate;
    instrument.SetUIDelegate(&delegate);

    // Each volume event recomputes the instrument once.
    constexpr int Threads = 3, PerThread = 1000;
    // The writers wait on go so that all three push events while the renders below drain the
    // queue.
    std::atomic<bool> go{false};
    std::vector<std::thread> writers;
    for (int t = 0; t < Threads; ++t)
        writers.emplace_back(
            [&]
            {
                while (!go)
                    std::this_thread::yield();
                for (int i = 0; i < PerThread; ++i)
                    instrument.Controller(7, static_cast<uint8_t>(i % 128), -1);
            });
    go = true;
    for (int block = 0; block < 50; ++block)
        instrument.Render(64);
    for (auto& writer : writers)
        writer.join();
    // One more render drains whatever the writers queued after the last of the 50 blocks.
    instrument.Render(64);
    // All 3000 events are counted once, so none were lost while threads wrote and blocks read at
    // the same time.
    EXPECT_EQ(delegate.parameterChanges.load(), Threads * PerThread);

    // Without a block to drain it, the queue keeps the first 4096 events.
    delegate.parameterChanges = 0;
    for (int i = 0; i < 5000; ++i)
        instrument.Controller(7, 100);
    instrument.Render(64);
    // The second render shows the count stays at 4096: of the 5000 events, the 904 beyond capacity
    // were dropped rather than delayed.
    instrument.Render(64);
    EXPECT_EQ(delegate.parameterChanges.load(), 4096);
    instrument.SetUIDelegate(nullptr);
}

TEST_F(MidiTest, PitchBendFactors)
{
    instrument.Add(instrument.Group(), Constant("flat.wav", 8192));
    const struct
    {
        int wheel;
        float cents; // at the default range of 2 semitones, truncated to whole cents
    } cases[] = {{8192, 0}, {0, -200}, {16383, 199} /* +0.99988 x range */, {12288, 100}};
    for (const auto& c : cases)
    {
        // The 14-bit wheel value is split into its low 7 bits (d1) and high 7 bits (d2).
        instrument.AddMIDIMessage(0xE0, 0, c.wheel & 0x7F, c.wheel >> 7, 0);
        instrument.Render(200); // the factor moves 0.01 per frame
        EXPECT_FLOAT_EQ(instrument.GetPitchBendFactor(), std::pow(2.0f, c.cents / 1200.0f)) << c.wheel;
        EXPECT_FALSE(instrument.PitchBending());
    }
    EXPECT_EQ(instrument.GetPitchBend(), 0.0f); // messages do not change the last SetPitchBend value

    // Data entry sets the range.
    instrument.Controller(6, 12);
    instrument.AddMIDIMessage(0xE0, 0, 0, 0, 0);
    instrument.Render(200);
    EXPECT_FLOAT_EQ(instrument.GetPitchBendFactor(), 0.5f);
}

TEST_F(MidiTest, RobinModesPickFromTheCell)
{
    ZGroup* group = instrument.Group();
    ZSample* s1 = instrument.Add(group, Constant("1.wav", 1000), 60, {60, 62, 127, 0});
    ZSample* s2 = instrument.Add(group, Constant("2.wav", 2000), 60, {60, 62, 127, 0});
    ZSample* s3 = instrument.Add(group, Constant("3.wav", 3000), 60, {60, 62, 127, 0});

    // Round robin: one index for the whole group, so another key in between advances it too.
    group->record.overlapMode = ZUL_RoundRobin;
    EXPECT_EQ(Strike(60), s2);
    EXPECT_EQ(Strike(62), s3);
    EXPECT_EQ(Strike(60), s1);
    EXPECT_EQ(Strike(60), s2);

    // Random robin never repeats the previous pick when there is a choice.
    group->record.overlapMode = ZUL_RandomRobin;
    ZSample* previous = nullptr;
    for (int i = 0; i < 40; ++i)
    {
        ZSample* played = Strike(60);
        ASSERT_NE(played, nullptr);
        EXPECT_NE(played, previous);
        previous = played;
    }

    // Total random may repeat, but always plays one of the cell.
    group->record.overlapMode = ZUL_TotalRandom;
    std::set<ZSample*> seen;
    // Sixty strikes of key 61, which lies inside every sample's range, must reach all three
    // samples of the cell.
    for (int i = 0; i < 60; ++i)
        seen.insert(Strike(61));
    EXPECT_EQ(seen, (std::set<ZSample*>{s1, s2, s3}));
}

TEST_F(MidiTest, RandomRobinWithOneSamplePlaysIt)
{
    ZGroup* group = instrument.Group();
    ZSample* only = instrument.Add(group, Constant("1.wav", 1000));
    group->record.overlapMode = ZUL_RandomRobin;
    // With a single sample there is nothing else to choose, so random robin repeats it.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Strike(60), only);
}

TEST_F(MidiTest, StackStartsEverySampleOfTheCellInGroupOrder)
{
    ZGroup* group = instrument.Group();
    ZSample* first = instrument.Add(group, Constant("1.wav", 1000));
    ZSample* second = instrument.Add(group, Constant("2.wav", 2000), 60, {50, 70, 127, 0});
    // This range of 0..40 does not include 60, so only the first two samples start.
    instrument.Add(group, Constant("3.wav", 3000), 60, {0, 40, 127, 0}); // not on this key
    instrument.NoteOn(60);
    instrument.Render(1);
    const auto voices = instrument.VoicesOf(60);
    ASSERT_EQ(voices.size(), 2u);
    EXPECT_EQ(voices[0]->GetSample(), first);
    EXPECT_EQ(voices[1]->GetSample(), second);
    // Voices are taken from the pool in order, so the first sample's voice is slot 0.
    EXPECT_EQ(instrument.GetVoice(0), voices[0]);

    // Group ranges gate the lookup.
    group->record.keyHigh = 59;
    // With the group's keyHigh below 60 no new voice starts; the two from the first note-on are
    // still sounding, so the count stays at 2.
    instrument.NoteOn(60);
    instrument.Render(1);
    EXPECT_EQ(instrument.VoicesOf(60).size(), 2u);
}

TEST_F(MidiTest, KeySwitchCountsANoteOnOfVelocityZero)
{
    ZGroup* soft = instrument.Group();
    ZGroup* hard = instrument.CreateGroup("hard");
    soft->record.selectionMode = hard->record.selectionMode = ZUL_SelectKeySwitch;
    soft->record.keySwitchNote = 24;
    hard->record.keySwitchNote = 25;
    instrument.Add(soft, Constant("soft.wav", 1000));
    ZSample* loud = instrument.Add(hard, Constant("hard.wav", 2000));
    // At the start the first group is selected and the second is not.
    ASSERT_TRUE(instrument.IsGroupSelected(soft));

    instrument.NoteOn(25, 0); // velocity 0: a note-off, and still a key switch
    instrument.Render(1);
    EXPECT_FALSE(instrument.IsGroupSelected(soft));
    EXPECT_TRUE(instrument.IsGroupSelected(hard));
    // The velocity-0 note-on on key 25 switched to the hard group without starting any voice.
    EXPECT_EQ(instrument.LiveVoiceCount(), 0);

    instrument.NoteOn(60);
    instrument.Render(1);
    ASSERT_EQ(instrument.VoicesOf(60).size(), 1u);
    EXPECT_EQ(instrument.VoicesOf(60)[0]->GetSample(), loud);
}

TEST_F(MidiTest, GroupsFollowChannelControllerAndProgram)
{
    ZGroup* group = instrument.Group();
    instrument.Add(group, Constant("1.wav", 1000));
    const struct
    {
        int mode;
        uint8_t status, d1, d2;
        bool selected;
    } cases[] = {
        {ZUL_SelectMidiChannel, 0x93, 60, 100, true}, // channel 3 selects
        {ZUL_SelectMidiChannel, 0x92, 60, 100, false},
        {ZUL_SelectController, 0xB0, 20, 64, false}, // takes effect from the next event
        {ZUL_SelectController, 0xB0, 21, 0, true},   // CC20 = 64 lies in 60..70
        {ZUL_SelectProgram, 0xC0, 5, 0, false},
        {ZUL_SelectProgram, 0xB0, 21, 0, true}, // program 5 now stored
    };
    group->record.selectChannel = 3;
    group->record.selectController = 20;
    group->record.controllerLow = 60;
    group->record.controllerHigh = 70;
    group->record.selectProgram = 5;
    for (const auto& c : cases)
    {
        group->record.selectionMode = c.mode;
        // The status byte is split into its message type (high nibble) and channel (low nibble).
        instrument.AddMIDIMessage(c.status & 0xF0, c.status & 0x0F, c.d1, c.d2, 0);
        instrument.Render(1);
        EXPECT_EQ(instrument.IsGroupSelected(group), c.selected) << c.mode << " " << int(c.status);
        // record.selected mirrors IsGroupSelected as 1 or 0.
        EXPECT_EQ(group->record.selected, c.selected ? 1 : 0);
        instrument.AllNotesKill();
    }

    // A channel group tags its voices: note-offs of other channels leave them.
    group->record.selectionMode = ZUL_SelectMidiChannel;
    instrument.NoteOn(60, 100, 0, 3);
    // A note-off on channel 4 leaves the channel-3 voice sounding even though GetChannel reports
    // 4; only the channel-3 note-off below releases it.
    instrument.NoteOff(60, 0, 4);
    instrument.Render(1);
    ASSERT_EQ(instrument.VoicesOf(60).size(), 1u);
    EXPECT_EQ(instrument.VoicesOf(60)[0]->GetChannel(), 4); // select channel 3 + 1
    EXPECT_FALSE(instrument.VoicesOf(60)[0]->IsReleasing());
    instrument.NoteOff(60, 0, 3);
    instrument.Render(1);
    EXPECT_TRUE(instrument.VoicesOf(60)[0]->IsReleasing());
}

TEST_F(MidiTest, ChokeClusterFastReleasesItsSiblings)
{
    ZGroup* group = instrument.Group();
    ZSample* open = instrument.Add(group, Constant("open.wav", 1000), 60, {40, 40, 127, 0});
    ZSample* closed = instrument.Add(group, Constant("closed.wav", 2000), 60, {42, 42, 127, 0});
    instrument.Add(group, Constant("other.wav", 3000), 60, {44, 44, 127, 0});
    open->record.chokeCluster = closed->record.chokeCluster = 1;
    // A 2000 ms release would last far longer than the 60 frames rendered below, so its voice can
    // only be gone by then through a fast release.
    open->record.releaseTime = 2000.0f; // a normal release would last seconds
    // UpdateProperty recomputes the sample's derived values from the changed record.
    open->UpdateProperty();

    instrument.NoteOn(40);
    instrument.NoteOn(44);
    instrument.Render(10);
    instrument.NoteOn(42);
    instrument.Render(1);
    // Starting key 42 (cluster 1) releases the key 40 voice of the same cluster and leaves key 44,
    // in another cluster, sounding.
    EXPECT_TRUE(instrument.VoicesOf(40).at(0)->IsReleasing());
    EXPECT_FALSE(instrument.VoicesOf(44).at(0)->IsReleasing());
    instrument.Render(60);
    EXPECT_TRUE(instrument.VoicesOf(40).empty());
    EXPECT_EQ(instrument.VoicesOf(42).size(), 1u);
}

TEST_F(MidiTest, TheNoteBeyondThePoolStealsTheOldestVoice)
{
    instrument.Add(instrument.Group(), Constant("flat.wav", 1000));
    for (int i = 0; i < 32; ++i)
    {
        // A one-millisecond step per note gives each of the 32 voices its own time stamp, filling
        // the pool.
        fakeNow = 100.0 + i;
        instrument.NoteOn(static_cast<uint8_t>(30 + i));
        instrument.Render(1);
    }
    ASSERT_EQ(instrument.LiveVoiceCount(), 32);
    instrument.GetVoice(7)->SetTimeStamp(50.0); // now the oldest
    instrument.NoteOn(100);
    instrument.Render(1);
    ZVoice* stolen = instrument.GetVoice(7);
    // The stolen slot-7 voice first becomes a zombie waiting for note 100. The new note does not
    // sound until that voice is free, which the 100 frames below allow.
    EXPECT_TRUE(stolen->IsZombie(100, 0));
    EXPECT_EQ(instrument.VoicesOf(100).size(), 0u);
    instrument.Render(100);
    EXPECT_EQ(instrument.VoicesOf(100).size(), 1u);
    EXPECT_EQ(stolen->GetNote(), 100);

    // Among equal stamps the first voice wins.
    for (int i = 0; i < 32; ++i)
        instrument.GetVoice(i)->SetTimeStamp(1.0);
    // When every stamp is equal, FindAvailableVoice keeps the lowest slot.
    EXPECT_EQ(instrument.FindAvailableVoice(), instrument.GetVoice(0));
}

TEST_F(MidiTest, LegatoMovesTheSoundingVoice)
{
    ZSample* sample = instrument.Add(instrument.Group(), Constant("flat.wav", 1000));
    // A 10 ms attack is still rising after 10 frames, so a higher level after the legato note
    // shows the envelope was not restarted.
    sample->record.attackTime = 10.0f;
    sample->UpdateProperty();
    instrument.record.voiceMode = ZUL_Legato;
    instrument.NoteOn(60);
    instrument.Render(10);
    ZVoice* voice = instrument.VoicesOf(60).at(0);
    const float level = voice->GetEnvelopeLevel();
    instrument.NoteOn(64);
    instrument.Render(1);
    EXPECT_EQ(voice->GetNote(), 64);
    EXPECT_EQ(instrument.LiveVoiceCount(), 1);
    EXPECT_GT(voice->GetEnvelopeLevel(), level); // the attack goes on
    // The increment is compared exactly with ZULUtil::GetPowerOf2(4.0f), 4 being the key distance
    // from 60 to 64.
    EXPECT_EQ(voice->GetIncrement(), static_cast<double>(ZULUtil::GetPowerOf2(4.0f)));

    instrument.NoteOff(64);
    instrument.Render(1);
    ASSERT_TRUE(voice->IsReleasing());
    // A releasing voice is not moved in legato mode, so key 67 starts a second voice.
    instrument.NoteOn(67); // the releasing voice is left alone
    instrument.Render(1);
    EXPECT_EQ(instrument.LiveVoiceCount(), 2);
    EXPECT_EQ(instrument.VoicesOf(67).size(), 1u);
}

TEST_F(MidiTest, SustainPedalReleasesExactlyThePendingVoices)
{
    instrument.Add(instrument.Group(), Constant("flat.wav", 1000));
    instrument.NoteOn(60);
    instrument.NoteOn(62);
    instrument.Controller(64, 127);
    // Under the pedal this note-off is only recorded: the voice keeps sounding with its note-off
    // flag set.
    instrument.NoteOff(60);
    instrument.NoteOn(64); // started under the pedal and still held
    instrument.Render(1);
    ZVoice* let = instrument.VoicesOf(60).at(0);
    ZVoice* held = instrument.VoicesOf(62).at(0);
    ZVoice* late = instrument.VoicesOf(64).at(0);
    EXPECT_FALSE(let->IsReleasing());
    EXPECT_TRUE(let->GetNoteOffSent());
    EXPECT_FALSE(held->GetNoteOffSent());

    instrument.Controller(64, 0);
    instrument.Render(1);
    // Lifting the pedal releases only voices whose note-off came while it was down; keys 62 and 64
    // are still held.
    EXPECT_TRUE(let->IsReleasing());
    EXPECT_FALSE(held->IsReleasing());
    EXPECT_FALSE(late->IsReleasing());
}

TEST_F(MidiTest, ResetControllersActsInTheNextBlock)
{
    instrument.Add(instrument.Group(), Constant("flat.wav", 1000));
    instrument.Controller(1, 127); // mod wheel sets the LFO depth
    instrument.Controller(64, 127);
    instrument.NoteOn(60);
    instrument.NoteOff(60);
    instrument.Controller(7, 64);
    instrument.Controller(121, 0);
    instrument.Render(64);
    // Everything up to and including CC121 is handled in the first block, but its reset shows only
    // in the next one, so depth is still 1 and the pedal still holds the voice.
    EXPECT_FLOAT_EQ(instrument.record.lfoDepth, 1.0f);
    ZVoice* voice = instrument.VoicesOf(60).at(0);
    EXPECT_FALSE(voice->IsReleasing());

    instrument.Render(64);
    EXPECT_EQ(instrument.record.lfoDepth, 0.0f);
    EXPECT_TRUE(voice->IsReleasing()); // fast release through 120 and 123
    // The reset leaves volume where CC7 = 64 put it: (127 - 64) / 127 × -60 ≈ -29.76 dB.
    EXPECT_FLOAT_EQ(instrument.record.volume, (127.0f - 64.0f) / 127.0f * -60.0f); // 7 is kept
    instrument.Render(100);
    EXPECT_FALSE(voice->IsLive());

    // The pedal is up again: a note-off now releases at once.
    instrument.NoteOn(61);
    // The note-off is stamped at frame 5 of the 10-frame block.
    instrument.NoteOff(61, 5);
    instrument.Render(10);
    EXPECT_TRUE(instrument.VoicesOf(61).at(0)->IsReleasing());
}

TEST_F(MidiTest, ControllerEffects)
{
    ZGroup* group = instrument.Group();
    ZGroup* other = instrument.CreateGroup("other");
    const struct
    {
        uint8_t controller, value;
        float (*read)(ZInstrument&);
        float expected;
    } cases[] = {
        {7, 0, [](ZInstrument& i) { return i.record.volume; }, -60.0f},
        {7, 127, [](ZInstrument& i) { return i.record.volume; }, 0.0f},
        {10, 0, [](ZInstrument& i) { return i.record.pan; }, -1.0f},
        {8, 96, [](ZInstrument& i) { return i.record.pan; }, 0.5f},
        {10, 0, [](ZInstrument& i) { return i.leftPanGain; }, 1.0f},
        {10, 0, [](ZInstrument& i) { return i.rightPanGain; }, 0.0f},
        {74, 64, [](ZInstrument& i) { return i.record.filterCutoff; }, std::pow(64.0f / 127.0f, 5.0f)},
        {74, 0, [](ZInstrument& i) { return i.record.filterCutoff; }, 0.0f},
        {91, 127, [](ZInstrument& i) { return i.record.reverbAmount; }, 1.0f},
        {72, 127, [](ZInstrument& i) { return i.GetGroup(1)->record.releaseFactor; }, 2.0f},
        {73, 127, [](ZInstrument& i) { return i.GetGroup(0)->record.attackFactor; }, 2.0f},
        {75, 0, [](ZInstrument& i) { return i.GetGroup(1)->record.decayFactor; }, 0.0f},
        {76, 127, [](ZInstrument& i) { return i.GetGroup(0)->record.sustainFactor; }, 2.0f},
        {1, 127, [](ZInstrument& i) { return i.record.lfoDepth; }, 1.0f},
        {5, 127, [](ZInstrument& i) { return i.record.lfoDepth; }, 1.0f}, // no effect
    };
    for (const auto& c : cases)
    {
        instrument.Controller(c.controller, c.value);
        instrument.Render(1);
        // Each value must match within 1e-6; for example, CC74 = 64 gives (64 / 127)^5 ≈ 0.0324.
        EXPECT_NEAR(c.read(instrument), c.expected, 1e-6)
            << "CC" << int(c.controller) << " = " << int(c.value);
    }
    // CC72 changed the release factor of every group, not just the one read in its case.
    EXPECT_EQ(other->record.releaseFactor, 2.0f);
    EXPECT_EQ(group->record.releaseFactor, 2.0f);

    // Group factors reach the samples' derived values.
    ZSample* sample = instrument.Add(group, Constant("half.wav", 16384));
    sample->record.releaseTime = 10.0f;
    instrument.Controller(72, 63);
    instrument.Render(1);
    // CC72 = 63 gives a factor of 63 / 63.5 ≈ 0.992, so the 10 ms release becomes about 9.92 ms,
    // or 437.5 frames at 44100 Hz. The coefficient is 1 - e^(-1 / 437.5).
    const float releaseMs = 63.0f / 63.5f * 10.0f;
    EXPECT_NEAR(sample->releaseCoefficient, 1.0f - std::exp(-1.0f / (releaseMs * 44100.0f / 1000.0f)), 1e-9);

    // Expression sets only the gain target: a constant voice drops 30 dB at value 0.
    instrument.record.reverbAmount = 0.0f;
    instrument.Controller(7, 127);
    instrument.Controller(11, 0);
    instrument.NoteOn(60);
    const auto out = instrument.Render(200);
    // 30 dB below 0.5 is 0.5 × 10^(-30/20) ≈ 0.0158, reached by the last frame of the 200
    // rendered.
    EXPECT_NEAR(out[0][199], 0.5f * std::pow(10.0f, -1.5f), 1e-6);
}

TEST_F(MidiTest, ReleaseTriggerVelocityFallsWithNoteLength)
{
    ZGroup* group = instrument.Group();
    group->record.releaseTrigger = 1;
    instrument.Add(group, Constant("release.wav", 1000));
    const struct
    {
        float decayMs;
        double heldMs;
        bool pedal;
        int velocity; // -1: no release note
    } cases[] = {
        {1000, 250, false, 75}, {1000, 1000, false, 0}, {1000, 5000, false, 0},
        {0, 5000, false, 100},  {1000, 250, true, -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "decay " << c.decayMs << " held " << c.heldMs);
        instrument.AllNotesKill();
        group->record.releaseTriggerDecay = c.decayMs;
        // The pedal is set for each case, so earlier cases do not carry a held pedal into this
        // one.
        instrument.Controller(64, c.pedal ? 127 : 0);
        fakeNow = 10000.0;
        instrument.NoteOn(60, 100);
        instrument.Render(1);
        EXPECT_EQ(instrument.LiveVoiceCount(), 0); // nothing sounds on the note-on
        fakeNow += c.heldMs;
        instrument.NoteOff(60);
        instrument.Render(1);
        const auto voices = instrument.VoicesOf(60);
        if (c.velocity < 0)
        {
            EXPECT_TRUE(voices.empty());
            continue;
        }
        ASSERT_EQ(voices.size(), 1u);
        // A reference voice started with the expected velocity provides the gain that the release
        // voice must have.
        ZVoice reference;
        ASSERT_TRUE(reference.Init(voices[0]->GetSample(), 60, static_cast<uint8_t>(c.velocity), 0));
        EXPECT_EQ(voices[0]->GetVelocityGain(), reference.GetVelocityGain());
        EXPECT_FALSE(voices[0]->IsReleasing()); // note-offs do not end release-triggered notes
    }
}

TEST_F(MidiTest, NoteOnWithoutActiveGroupRecordsNothing)
{
    ZGroup* group = instrument.Group();
    group->record.releaseTrigger = 1;
    instrument.Add(group, Constant("release.wav", 1000));
    fakeNow = 0.0;
    instrument.NoteOn(60, 100);
    instrument.Render(1);
    group->record.selectionMode = ZUL_SelectManual;
    instrument.DeselectGroup(group);
    fakeNow = 500.0;
    // With no active group this note-on is ignored, so the held time still counts from 0 ms;
    // counting from 500 ms would have given velocity 75.
    instrument.NoteOn(60, 20); // no group: neither velocity nor time are kept
    instrument.Render(1);
    instrument.SelectGroup(group);
    group->record.releaseTriggerDecay = 1000.0f;
    fakeNow = 750.0;
    instrument.NoteOff(60);
    instrument.Render(1);
    ASSERT_EQ(instrument.VoicesOf(60).size(), 1u);
    ZVoice reference;
    reference.Init(instrument.VoicesOf(60)[0]->GetSample(), 60, 25, 0); // 100 x (1 - 750 / 1000)
    EXPECT_EQ(instrument.VoicesOf(60)[0]->GetVelocityGain(), reference.GetVelocityGain());
}
