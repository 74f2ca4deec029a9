// Control codes on a real instrument: what each code writes, which groups it
// addresses, and that reading back gives the same position.
#include "ui/ui.h"

#include "support/TempFolder.h"
#include "support/WavWriter.h"

#include <ZUL/ZVoice.h>
#include <gtest/gtest.h>

using namespace ControlActions;

namespace
{

// A new instrument with three groups (0 is the current client group).
struct ThreeGroups
{
    // Creating two groups after NewInstrument gives three, and making group 0 current is what lets
    // an empty or unmatched target text fall back to group 0 in the cases below.
    ThreeGroups()
    {
        instrument.NewInstrument();
        instrument.CreateGroup("Second");
        instrument.CreateGroup("Third");
        instrument.SetCurrentClientGroup(0);
    }
    // Indexes follow creation order: 0 is the first group, 1 is "Second" and 2 is "Third".
    ZGroup* Group(int i) const { return instrument.GetGroup(i); }
    ZInstrument instrument;
};

// Turns group pointers into indexes, keeping their order, so results compare as plain integer
// vectors and print readably when an expectation fails.
std::vector<int> Indexes(const ZInstrument& instrument, const std::vector<ZGroup*>& groups)
{
    std::vector<int> indexes;
    for (ZGroup* group : groups)
        indexes.push_back(instrument.GetGroupIndex(group));
    return indexes;
}

} // namespace

// The target text is read as a decimal bit mask where bit i addresses group i; when no set bit
// names an existing group, the current client group is used. For example "5" is binary 101, giving
// groups 0 and 2, while "8" sets only bit 3, which has no group, so it falls back to 0. The huge
// values show that only the low bits count and the parse does not stop at 64 or 128 bits, and "6
// and more" shows that only the leading digits are used.
TEST(ControlActions, TargetGroupsFromBitsOfAnySize)
{
    ThreeGroups f;
    const struct
    {
        const char* targets;
        std::vector<int> groups;
    } cases[] = {
        {"", {0}},
        {"-1", {0}},
        {"-5", {0}},
        {"1", {0}},
        {"2", {1}},
        {"5", {0, 2}},
        {"7", {0, 1, 2}},
        {"8", {0}},                                       // bit 3 is outside the group list
        {"18446744073709551618", {1}},                    // 2^64 + 2
        {"340282366920938463463374607431768211460", {2}}, // 2^128 + 4
        {"6 and more", {1, 2}},
        {"abc", {0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Indexes(f.instrument, ResolveTargets(f.instrument, c.targets)), c.groups) << c.targets;

    // Two groups: "5" addresses only group 0.
    ZInstrument two;
    two.NewInstrument();
    two.CreateGroup("B");
    EXPECT_EQ(Indexes(two, ResolveTargets(two, "5")), std::vector<int>{0});

    // Without a current client group an unresolved text addresses nothing.
    ZInstrument none;
    // With no current client group there is nothing to fall back to, so the result is empty rather
    // than group 0.
    none.SetCurrentClientGroup(-1);
    EXPECT_TRUE(ResolveTargets(none, "").empty());
}

// Each case resolves targets on a fresh fixture, applies position x, checks the written field,
// then reads the position back. An invertible value of false marks cases whose read-back is not
// compared with x, such as amp range low at 0.99, which lands on 0.0. The group envelope codes
// expect twice x: attack 0.3 gives 0.6 and decay 0.5 gives 1.0.
TEST(ControlActions, KnobCodesWriteTheirFieldAndReadBack)
{
    struct Case
    {
        int code;
        const char* targets;
        double x;
        std::function<double(ThreeGroups&)> field;
        double expected;
        bool invertible;
    };
    // Builds a reader from a pointer to an instrument record member; the value is widened to
    // double so every field fits one Case type and one EXPECT_NEAR.
    auto instrumentField = [](auto member)
    { return [member](ThreeGroups& f) { return double(f.instrument.record.*member); }; };
    // Reads a member of the record of group index group, which must be one the case's targets
    // address: "6" is groups 1 and 2, and that case reads group 2.
    auto groupField = [](int group, auto member)
    { return [group, member](ThreeGroups& f) { return double(f.Group(group)->record.*member); }; };
    using I = tagZUL_InstrumentRecord;
    using G = tagZUL_GroupRecord;
    const Case cases[] = {
        {KnobGain, "", 0.5, instrumentField(&I::volume), -12.0, true},
        {KnobGain, "", 1.0, instrumentField(&I::volume), 6.0, true},
        {KnobPan, "", 0.25, instrumentField(&I::pan), -0.5, true},
        {KnobLfoRate, "", 0.5, instrumentField(&I::lfoRate), 10.02, false},
        {KnobLfoDepth, "", 0.7, instrumentField(&I::lfoDepth), 0.7, true},
        {KnobReverb, "", 0.3, instrumentField(&I::reverbAmount), 0.3, true},
        {KnobAmpRangeLow, "", 0.5, instrumentField(&I::ampRangeLow), -30.0, true},
        {KnobAmpRangeLow, "", 0.99, instrumentField(&I::ampRangeLow), 0.0, false},
        {KnobAmpRangeHigh, "", 0.25, instrumentField(&I::ampRangeHigh), -22.0, false},
        {KnobPitchBend, "", 0.75, [](ThreeGroups& f) { return double(f.instrument.GetPitchBend()); }, 0.5,
         true},
        {KnobGlideTime, "", 0.25, instrumentField(&I::glideTime), 250.0, true},
        {KnobFilterCutoff, "", 0.3, instrumentField(&I::filterCutoff), 0.3, true},
        {KnobGroupGain, "", 0.5, groupField(0, &G::gain), -12.0, true},
        {KnobGroupGain, "6", 0.75, groupField(2, &G::gain), -3.0, true},
        {KnobGroupPan, "2", 1.0, groupField(1, &G::pan), 1.0, true},
        {KnobGroupAttack, "", 0.3, groupField(0, &G::attackFactor), 0.6, true},
        {KnobGroupDecay, "4", 0.5, groupField(2, &G::decayFactor), 1.0, true},
        {KnobGroupSustain, "", 0.8, groupField(0, &G::sustainFactor), 1.6, true},
        {KnobGroupRelease, "1", 0.1, groupField(0, &G::releaseFactor), 0.2, true},
        {KnobGroupReleaseTriggerDecay, "", 0.45, groupField(0, &G::releaseTriggerDecay), 450.0, true},
    };
    for (const Case& c : cases)
    {
        ThreeGroups f;
        // Targets hold group pointers of this fixture's instrument, so they are resolved again for
        // each fresh fixture.
        const auto targets = ResolveTargets(f.instrument, c.targets);
        ASSERT_TRUE(ApplyKnob(f.instrument, c.code, targets, c.x)) << c.code;
        EXPECT_NEAR(c.field(f), c.expected, 1e-4) << c.code << " " << c.targets;
        // Copying the record before reading lets the memcmp below prove that KnobValue changes
        // none of its bytes.
        const tagZUL_InstrumentRecord before = f.instrument.record;
        const auto value = KnobValue(f.instrument, c.code, targets);
        ASSERT_TRUE(value) << c.code;
        if (c.invertible) EXPECT_NEAR(*value, c.x, 1e-4) << c.code;
        EXPECT_EQ(std::memcmp(&before, &f.instrument.record, sizeof before), 0); // reading writes nothing
    }

    // Group codes change every target group, and only those.
    ThreeGroups f;
    ApplyKnob(f.instrument, KnobGroupAttack, ResolveTargets(f.instrument, "5"), 0.25);
    EXPECT_FLOAT_EQ(f.Group(0)->record.attackFactor, 0.5f);
    EXPECT_FLOAT_EQ(f.Group(1)->record.attackFactor, 1.0f);
    EXPECT_FLOAT_EQ(f.Group(2)->record.attackFactor, 0.5f);
    // Code 11 is not accepted as a knob code, so both writing and reading fail.
    EXPECT_FALSE(ApplyKnob(f.instrument, 11, {}, 0.5));
    EXPECT_FALSE(KnobValue(f.instrument, 11, {}));
    // Group codes need at least one target group; an empty list fails instead of falling back to
    // the current group.
    EXPECT_FALSE(ApplyKnob(f.instrument, KnobGroupGain, {}, 0.5));
    EXPECT_FALSE(KnobValue(f.instrument, KnobGroupGain, {}));
    // A MIDI controller code reads back as 0.0 rather than failing.
    EXPECT_EQ(KnobValue(f.instrument, KnobMidiControllerFirst + 7, {}), 0.0);
}

TEST(ControlActions, SomeCodesSkipTheEngineUpdate)
{
    // A pan written straight into the record takes effect only with an update:
    // gain updates, LFO depth does not.
    for (const auto& [code, updates] :
         {std::pair(KnobGain, true), std::pair(KnobLfoDepth, false), std::pair(KnobReverb, false),
          std::pair(KnobGlideTime, false), std::pair(KnobPan, true)})
    {
        ThreeGroups f;
        // The pan gain is read before the record edit, so a change can only come from ApplyKnob
        // recomputing engine state.
        const float before = f.instrument.leftPanGain;
        f.instrument.record.pan = 1.0f;
        // KnobPan gets 1.0, which maps to pan 1.0 (0.25 maps to -0.5 above), so it keeps the pan
        // already written; the other codes take 0.5.
        ApplyKnob(f.instrument, code, {}, code == KnobPan ? 1.0 : 0.5);
        EXPECT_EQ(f.instrument.leftPanGain != before, updates) << code;
    }
}

TEST(ControlActions, MidiControllerKnobSendsTheScaledValue)
{
    // Positions scale to 0..127 with the fraction dropped: 0.5 gives 63, not 64.
    for (const auto& [x, expected] : {std::pair(1.0, 127), std::pair(0.5, 63), std::pair(0.0, 0)})
    {
        ThreeGroups f;
        // With the LFO depth source on the modulation wheel, the controller value the knob sends
        // sets lfoDepth; the start value 0.25 differs from every expected value.
        f.instrument.record.lfoDepthSource = ZUL_DepthFromModWheel;
        f.instrument.record.lfoDepth = 0.25f;
        ASSERT_TRUE(ApplyKnob(f.instrument, KnobMidiControllerFirst + 1, {}, x)); // modulation wheel
        std::vector<float> left(64), right(64);
        float* channels[] = {left.data(), right.data()};
        // One audio block has the instrument handle the queued controller message before lfoDepth
        // is checked.
        f.instrument.ProcessAudio(channels, 2, 64);
        // For x = 0.5 the expected depth is 63 / 127, about 0.496.
        EXPECT_FLOAT_EQ(f.instrument.record.lfoDepth, expected / 127.0f) << x;
    }
}

TEST(ControlActions, CombosWriteTheItemIndex)
{
    // ComboItems gives the item names of a combo code, and an unknown code such as 42 gives an
    // empty list.
    EXPECT_EQ(ComboItems(ComboVelocityCurve), (juce::StringArray{"Normal", "Strong", "Weak"}));
    EXPECT_EQ(ComboItems(ComboGroupOutput).size(), 16);
    EXPECT_EQ(ComboItems(ComboLfoWaveform)[4], "Exponent");
    EXPECT_TRUE(ComboItems(42).isEmpty());
    struct Case
    {
        int code;
        const char* targets;
        int index;
        std::function<int(ThreeGroups&)> field;
        int expected;
    };
    // ComboGroupOutput at index 20 expects 15, the last of its 16 items, so a too-large index is
    // clamped rather than rejected.
    const Case cases[] = {
        {ComboResampleQuality, "", 0, [](ThreeGroups& f) { return f.instrument.record.resampleQuality; }, 0},
        {ComboVelocityCurve, "", 1, [](ThreeGroups& f) { return f.instrument.record.velocityCurve; }, 1},
        {ComboVoiceMode, "", 2, [](ThreeGroups& f) { return f.instrument.record.voiceMode; }, 2},
        {ComboLfoWaveform, "", 3, [](ThreeGroups& f) { return f.instrument.record.lfoWaveform; }, 3},
        {ComboLfoDestination, "", 3, [](ThreeGroups& f) { return f.instrument.record.lfoDestination; }, 3},
        {ComboLfoSource, "", 2, [](ThreeGroups& f) { return f.instrument.record.lfoDepthSource; }, 2},
        {ComboFilterType, "", 1, [](ThreeGroups& f) { return f.instrument.record.filterType; }, 1},
        {ComboGroupSelection, "2", 5, [](ThreeGroups& f) { return f.Group(1)->record.selectionMode; }, 5},
        {ComboGroupOverlap, "", 3, [](ThreeGroups& f) { return f.Group(0)->record.overlapMode; }, 3},
        {ComboGroupOutput, "4", 20, [](ThreeGroups& f) { return f.Group(2)->record.outputPair; }, 15},
    };
    for (const Case& c : cases)
    {
        ThreeGroups f;
        const auto targets = ResolveTargets(f.instrument, c.targets);
        ASSERT_TRUE(ApplyCombo(f.instrument, c.code, targets, c.index)) << c.code;
        EXPECT_EQ(c.field(f), c.expected) << c.code;
        EXPECT_EQ(ComboIndex(f.instrument, c.code, targets), c.expected) << c.code;
    }
    ThreeGroups f;
    // A negative index is rejected rather than clamped to 0.
    EXPECT_FALSE(ApplyCombo(f.instrument, ComboVelocityCurve, {}, -1));
    // Code 8 is not accepted as a combo code, so ComboIndex gives an empty result.
    EXPECT_FALSE(ComboIndex(f.instrument, 8, {}));
}

TEST(ControlActions, GroupTogglesLabelsAndPanic)
{
    ThreeGroups f;
    // "2" sets only bit 1, so this list holds just the second group.
    const auto second = ResolveTargets(f.instrument, "2");
    ApplyGroupToggle(f.instrument, ButtonGroupReleaseTrigger, second, true);
    EXPECT_EQ(f.Group(1)->record.releaseTrigger, 1);
    EXPECT_EQ(GroupToggleState(f.instrument, ButtonGroupReleaseTrigger, second), true);
    ApplyGroupToggle(f.instrument, ButtonGroupDisable, second, true);
    EXPECT_EQ(f.Group(1)->record.disabled, 1);
    ApplyGroupToggle(f.instrument, ButtonGroupDisable, second, false);
    EXPECT_EQ(GroupToggleState(f.instrument, ButtonGroupDisable, second), false);
    // "6" selects groups 1 and 2, after which the state read for "2" is true.
    ApplyGroupToggle(f.instrument, ButtonGroupSelect, ResolveTargets(f.instrument, "6"), true);
    EXPECT_TRUE(f.instrument.IsGroupSelected(f.Group(1)));
    EXPECT_TRUE(f.instrument.IsGroupSelected(f.Group(2)));
    EXPECT_EQ(GroupToggleState(f.instrument, ButtonGroupSelect, second), true);
    // The expected label lists all three group names, each followed by one space.
    EXPECT_EQ(LabelText(f.instrument, LabelSelectedGroups), "Default Group Second Third ");
    ApplyGroupToggle(f.instrument, ButtonGroupSelect, second, false);
    EXPECT_FALSE(f.instrument.IsGroupSelected(f.Group(1)));

    // The name holds the UTF-8 bytes of an e with an acute accent, so the label must decode the
    // name as UTF-8.
    f.instrument.name = "Grand \xC3\xA9";
    EXPECT_EQ(LabelText(f.instrument, LabelInstrumentName), juce::String::fromUTF8("Grand \xC3\xA9"));
    // Reading the group name label with no current client group makes group 0 current, so this
    // read changes state, unlike the knob reads above.
    f.instrument.SetCurrentClientGroup(-1);
    EXPECT_EQ(LabelText(f.instrument, LabelGroupName), "Default Group"); // the first group becomes current
    EXPECT_EQ(f.instrument.GetCurrentClientGroupIndex(), 0);
    // Label code 4 is not accepted, so the result is empty.
    EXPECT_FALSE(LabelText(f.instrument, 4));

    // Panic releases every live voice fast.
    support::TempFolder folder;
    const std::string wav = folder.File("tone.wav");
    // 44100 frames of one constant 16-bit value give a sustained tone that keeps the voice live
    // across the blocks below.
    support::WriteWav16(wav, std::vector<int16_t>(44100, 8000));
    ZSample* sample = f.instrument.CreateSample(wav, {0, 127, 127, 0}, 60);
    ASSERT_NE(sample, nullptr);
    // The sample is added and the mapping rebuilt between SetBypass(true) and SetBypass(false),
    // and the note is sent only after bypass is off.
    f.instrument.SetBypass(true);
    f.Group(0)->AddSample(sample);
    f.Group(0)->UpdateSampleMapping();
    f.instrument.SetBypass(false);
    // 0x90 is a MIDI note-on status, here for note 60 at velocity 100.
    f.instrument.AddMIDIMessage(0x90, 0, 60, 100, 0);
    std::vector<float> left(256), right(256);
    float* channels[] = {left.data(), right.data()};
    // One block starts the voice, so the live count is above zero before Panic.
    f.instrument.ProcessAudio(channels, 2, 256);
    int live = 0;
    for (int i = 0; i < f.instrument.GetVoiceCount(); ++i)
        live += f.instrument.GetVoice(i)->IsLive() ? 1 : 0;
    ASSERT_GT(live, 0);
    Panic(f.instrument);
    // Forty blocks of 256 give 10240 frames, within which every voice released by Panic must
    // finish.
    for (int block = 0; block < 40; ++block)
        f.instrument.ProcessAudio(channels, 2, 256);
    live = 0;
    for (int i = 0; i < f.instrument.GetVoiceCount(); ++i)
        live += f.instrument.GetVoice(i)->IsLive() ? 1 : 0;
    EXPECT_EQ(live, 0);
}

// Only http and https addresses with a host pass; the scheme matches regardless of case and
// surrounding spaces are ignored, while other schemes, a missing host, no scheme, inner spaces,
// quotes and backticks fail.
TEST(ControlActions, OnlyWebAddressesOpen)
{
    for (const char* url : {"http://example.com", "https://example.com/a?b=1&c=2", " HTTPS://x.org/path "})
        EXPECT_TRUE(IsOpenableUrl(url)) << url;
    for (const char* url : {"", "-1", "file:///etc/passwd", "javascript:alert(1)", "ftp://x.org", "http://",
                            "http:///path", "example.com", "https://x.org/a b", "https://x.org/\"quoted\"",
                            "smb://host/share", "http://x.org/`cmd`"})
        EXPECT_FALSE(IsOpenableUrl(url)) << url;
}

TEST(ControlActions, EditorNames)
{
    const auto knobs = KnobCodeNames();
    // Seventeen named knob codes, followed by 128 MIDI controller entries.
    EXPECT_EQ(knobs.size(), 17u + 128u);
    EXPECT_EQ(knobs.back().code, 327);
    // The controller names start at entry 17, so entry 18 is controller 1.
    EXPECT_TRUE(knobs[17 + 1].name.startsWith("MIDI CC#1 "));
    EXPECT_EQ(ButtonCodeNames().size(), 13u);
    EXPECT_EQ(MeterCodeNames().back().name, "All Output Right");
    // Channel names count from 1, so entry 15 is channel 16.
    EXPECT_EQ(KeyboardCodeNames()[15].name, "MIDI Channel 16");
}
