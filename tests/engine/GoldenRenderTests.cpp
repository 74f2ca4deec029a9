// Block rendering against the frame-by-frame reference: for every case the
// instrument's ProcessAudio must produce the reference's output bit for bit,
// with every instruction set of the kernels the processor offers.
#include "KernelSets.h"
#include "ReferenceRenderer.h"
#include "support/TempFolder.h"
#include "support/WavWriter.h"

#include <ZUL/ZUL.h>
#include <ZUL/ZVoice.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

namespace
{

// Milliseconds of performance time; Perform sets it after each block and SetUp installs FakeClock
// as the engine's time source, so the reference and every kernel run read the same times.
double fakeNow = 0.0;
double FakeClock()
{
    return fakeNow;
}

// An instrument with the applied settings a case chooses. Off the worker's
// client list while its voices are re-created.
class GoldenInstrument : public ZInstrument
{
public:
    // The pending fields are set before FlushPendingProperty applies them, CreateVoices follows
    // the flush, and the instrument rejoins the client list only after both.
    GoldenInstrument(bool streaming, int bufferSize, bool sixteenBit, int voices)
    {
        ZULUtil::RemoveThreadClient(this);
        record.diskStreamingPending = streaming;
        record.bufferSizePending = bufferSize;
        record.precisionPending = sixteenBit;
        record.maxVoicesPending = voices;
        FlushPendingProperty();
        CreateVoices();
        ZULUtil::AddThreadClient(this);
    }
    ~GoldenInstrument() override { ZULUtil::RemoveThreadClient(this); }
};

// frame counts from the start of the performance; the MIDI channel sits in the low four bits of
// status.
struct Event
{
    int frame;
    uint8_t status, d1, d2;
};

// Deterministic pseudo-random numbers for fixtures and performances.
struct Random
{
    uint32_t state;
    uint32_t Next()
    {
        // A linear congruential step; Next drops the low 8 bits and returns 24. Range maps by
        // remainder, e.g. Range(1, 10) is 1 + Next() % 10, and a fixed seed gives the same
        // sequence on every run.
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
    int Range(int low, int high)
    {
        return low + static_cast<int>(Next() % static_cast<uint32_t>(high - low + 1));
    }
};

// The sound material: five samples covering the loop modes, rates, channel
// counts and the edges of the buffer (a loop ending on the last frame, a loop
// shorter than the increment).
struct Material
{
    std::string noLoop, stereoLoop, oneShot, tinyLoop, loopToEnd, exactLoop;

    explicit Material(const support::TempFolder& folder)
    {
        Random random{7};
        // Channel c oscillates at (c + 1) times step, plus noise within ±3000, so values stay
        // within ±23000; frames are interleaved channel by channel.
        auto tone = [&](size_t frames, int channels, double step)
        {
            std::vector<int16_t> values;
            for (size_t i = 0; i < frames; ++i)
                for (int c = 0; c < channels; ++c)
                    values.push_back(static_cast<int16_t>(std::sin(i * step * (c + 1)) * 20000 +
                                                          random.Range(-3000, 3000)));
            return values;
        };
        noLoop = folder.File("noloop.wav");
        support::WriteWav16(noLoop, tone(30000, 1, 0.031), 1, 44100, 60);
        stereoLoop = folder.File("stereoloop.wav");
        support::WriteWav16(stereoLoop, tone(12000, 2, 0.017), 2, 48000, 64, support::WavLoop{2000, 9000});
        oneShot = folder.File("oneshot.wav");
        support::WriteWav16(oneShot, tone(5000, 1, 0.05), 1, 22050, 55);
        tinyLoop = folder.File("tinyloop.wav");
        // The loop spans frames 100 to 103 of a 104-frame file.
        support::WriteWav16(tinyLoop, tone(104, 1, 0.9), 1, 44100, 50, support::WavLoop{100, 103});
        loopToEnd = folder.File("looptoend.wav");
        // Loop end 6999 is the file's last frame.
        support::WriteWav16(loopToEnd, tone(7000, 2, 0.07), 2, 32000, 70, support::WavLoop{3000, 6999});
        exactLoop = folder.File("exactloop.wav"); // at whole increments positions land on the loop end
        support::WriteWav16(exactLoop, tone(3000, 1, 0.02), 1, 44100, 60, support::WavLoop{1000, 1600});
    }
};

struct GoldenCase
{
    const char* name;
    bool streaming;
    bool sixteenBit;
    int quality;
    int voices;
    int voiceMode;
    float glideTime;
    int lfoDestination;
    int lfoWaveform;
    int filterType;
    float reverb;
    bool limiting;
    int channels;
    std::vector<int> blocks; // block lengths, used in turn
    bool pitchBends = true;  // false keeps whole increments whole
};

void PrintTo(const GoldenCase& c, std::ostream* out)
{
    *out << c.name;
}

// Groups: the main one (always selected) with every sample on its own keys,
// envelopes and a choke pair; a round-robin group on output pair 2; a group on
// output pair 4, which exists only with eight channels.
void Build(ZInstrument& instrument, const Material& m, const GoldenCase& c)
{
    tagZUL_InstrumentRecord& r = instrument.record;
    r.resampleQuality = c.quality;
    r.voiceMode = c.voiceMode;
    r.glideTime = c.glideTime;
    r.lfoDestination = c.lfoDestination;
    r.lfoWaveform = c.lfoWaveform;
    r.lfoRate = 7.0f;
    // Without an LFO destination the mod wheel does nothing, so the LFO depth
    // stays 0 and held notes keep a constant increment.
    r.lfoDepthSource = c.lfoDestination != ZUL_LfoToNone ? ZUL_DepthFromModWheel : ZUL_DepthFromNone;
    r.filterType = c.filterType;
    r.filterCutoff = 0.2f;
    r.reverbAmount = c.reverb;
    r.outputLimiting = c.limiting;
    instrument.UpdateProperty();

    struct Placement
    {
        const std::string* path;
        int keyLow, keyHigh;
        float attack, decay, sustain, release, pan, gain, tune;
        int choke;
    };
    // Fields in order: path, key range, attack, decay, sustain, release, pan, gain, tune, choke.
    // The ranges 0–47, 48–71, 72–83, 84–95 and 96–127 cover each key once; the one-shot and the
    // tiny loop share choke cluster 3.
    const Placement main[] = {
        {&m.noLoop, 0, 47, 0, 0, 0, 100, 0, 0, 0, 0},
        {&m.stereoLoop, 48, 71, 8, 60, -9, 40, 0.3f, -2, 13, 0},
        {&m.oneShot, 72, 83, 2, 0, 0, 0, -0.5f, 1, 0, 3},
        {&m.tinyLoop, 84, 95, 0, 20, -3, 10, 0, 0, -27, 3},
        {&m.loopToEnd, 96, 127, 1, 0, 0, 25, 0.8f, 0, 0, 0},
    };
    auto add = [&](ZGroup* group, const Placement& p)
    {
        // ASSERT_NE inside this void lambda returns from the lambda only, not from Build.
        ZSample* sample = instrument.CreateSample(*p.path, {p.keyLow, p.keyHigh, 127, 0}, 60);
        ASSERT_NE(sample, nullptr);
        if (p.path == &m.oneShot) sample->record.loopMode = ZUL_OneShot;
        sample->record.attackTime = p.attack;
        sample->record.decayTime = p.decay;
        sample->record.sustainLevel = p.sustain;
        sample->record.releaseTime = p.release;
        sample->record.pan = p.pan;
        sample->record.gain = p.gain;
        sample->record.tune = p.tune;
        sample->record.chokeCluster = p.choke;
        group->AddSample(sample);
        sample->UpdateProperty();
    };
    ZGroup* first = instrument.GetGroup(0);
    for (const Placement& p : main)
        add(first, p);
    // The mapping is updated once per group, after all its samples are added.
    first->UpdateSampleMapping();

    ZGroup* robin = instrument.CreateGroup("robin");
    robin->record.overlapMode = ZUL_RoundRobin;
    // Pair indices count from 0, so 1 is the overview's pair 2 and far's 3 is pair 4.
    robin->record.outputPair = 1;
    robin->record.keyLow = 40;
    robin->record.keyHigh = 80;
    // Its keys 40–80 overlap the main group's, so notes in that range also reach this group's two
    // samples, tuned -700 and 350.
    add(robin, {&m.stereoLoop, 40, 80, 0, 0, 0, 60, 0, -6, -700, 0});
    add(robin, {&m.noLoop, 40, 80, 0, 0, 0, 60, 0, -6, 350, 0});
    robin->UpdateSampleMapping();

    ZGroup* exact = instrument.CreateGroup("exact");
    exact->record.keyLow = 60;
    exact->record.keyHigh = 72;
    // The notes 60 and 72 from Performance land here, at the sample's root 60 and an octave above.
    add(exact, {&m.exactLoop, 60, 72, 0, 0, 0, 50, 0, -6, 0, 0});
    exact->UpdateSampleMapping();

    ZGroup* far = instrument.CreateGroup("far");
    far->record.outputPair = 3;
    far->record.keyLow = 60;
    far->record.keyHigh = 70;
    add(far, {&m.loopToEnd, 60, 70, 0, 0, 0, 100, -0.2f, -3, 0, 0});
    far->UpdateSampleMapping();
}

// Notes (bursts of several at one frame, so small pools steal), note-offs,
// pitch bends, the mod wheel (LFO depth), sustain, volume, expression, pan,
// cutoff and a final all-sound-off, at frames anywhere within the blocks.
std::vector<Event> Performance(int frames, bool pitchBends)
{
    Random random{2024};
    std::vector<Event> events;
    std::vector<std::pair<int, uint8_t>> offs;
    // Whole increments (1 at the root, 2 an octave up) on the exact loop.
    events.push_back({100, 0x90, 60, 90});
    offs.push_back({15000, 60});
    events.push_back({333, 0x90, 72, 90});
    offs.push_back({17000, 72});
    // Generation stops 4000 frames before the end; note-offs fall 100 to 5000 frames after their
    // note-on, so some land at or beyond the last frame and are never delivered.
    for (int frame = 0; frame < frames - 4000; frame += random.Range(150, 1300))
    {
        // A draw of 9 or 10, one time in five, gives a burst of five notes at one frame.
        const int burst = random.Range(1, 10) > 8 ? 5 : 1;
        for (int n = 0; n < burst; ++n)
        {
            const uint8_t note = static_cast<uint8_t>(random.Range(24, 110));
            events.push_back({frame, 0x90, note, static_cast<uint8_t>(random.Range(1, 127))});
            offs.push_back({frame + random.Range(100, 5000), note});
        }
        // Draws 7 to 9 add no controller.
        switch (random.Range(0, 9))
        {
        case 0:
            if (pitchBends)
                events.push_back({frame + 7, 0xE0, 0, static_cast<uint8_t>(random.Range(0, 127))});
            break;
        case 1:
            events.push_back({frame + 3, 0xB0, 1, static_cast<uint8_t>(random.Range(0, 127))});
            break;
        case 2:
            // Sustain pedal either fully down (127) or up (0).
            events.push_back({frame + 11, 0xB0, 64, static_cast<uint8_t>(random.Range(0, 1) * 127)});
            break;
        case 3:
            events.push_back({frame + 5, 0xB0, 7, static_cast<uint8_t>(random.Range(60, 127))});
            break;
        case 4:
            events.push_back({frame + 2, 0xB0, 11, static_cast<uint8_t>(random.Range(40, 127))});
            break;
        case 5:
            events.push_back({frame + 9, 0xB0, 10, static_cast<uint8_t>(random.Range(0, 127))});
            break;
        case 6:
            events.push_back({frame + 1, 0xB0, 74, static_cast<uint8_t>(random.Range(10, 127))});
            break;
        default:
            break;
        }
    }
    for (const auto& [frame, note] : offs)
        events.push_back({frame, 0x80, note, 0});
    // Releases the pedal, then sends controller 120 (all sound off), both before the last frame.
    events.push_back({frames - 3000, 0xB0, 64, 0});
    events.push_back({frames - 1500, 0xB0, 120, 0});
    // Stable, so events sharing a frame keep insertion order; every note-off was appended after
    // every note-on, so at one frame a note-on is delivered before a note-off.
    std::stable_sort(events.begin(), events.end(),
                     [](const Event& a, const Event& b) { return a.frame < b.frame; });
    return events;
}

using Renderer = std::function<void(ZInstrument&, float**, int, int)>;

// Cycles through c.blocks and clips the last block: blocks {37, 300} over 40000 frames give 37,
// 300, 37, … until the remainder.
std::vector<std::vector<float>> Perform(ZInstrument& instrument, const GoldenCase& c,
                                        const std::vector<Event>& events, int frames, const Renderer& render)
{
    // Reset so each render starts at time 0.
    fakeNow = 0.0;
    std::vector<std::vector<float>> out(static_cast<size_t>(c.channels), std::vector<float>(frames));
    std::vector<float*> pointers(static_cast<size_t>(c.channels));
    size_t next = 0;
    for (int start = 0, b = 0; start < frames; ++b)
    {
        const int count = std::min(c.blocks[static_cast<size_t>(b) % c.blocks.size()], frames - start);
        for (; next < events.size() && events[next].frame < start + count; ++next)
        {
            const Event& e = events[next];
            // Offsets are relative to the block start: an event at frame 1000 in a block starting
            // at 962 is sent with offset 38.
            instrument.AddMIDIMessage(e.status & 0xF0, e.status & 0x0F, e.d1, e.d2, e.frame - start);
        }
        for (int ch = 0; ch < c.channels; ++ch)
            pointers[static_cast<size_t>(ch)] = out[static_cast<size_t>(ch)].data() + start;
        render(instrument, pointers.data(), c.channels, count);
        if (c.streaming) ZULUtil::WaitForRefills(); // every half filled before the next block
        start += count;
        // Time advances at 44100 frames a second, whatever the samples' rates.
        fakeNow = start * 1000.0 / 44100.0;
    }
    return out;
}

struct GoldenRender : ::testing::TestWithParam<GoldenCase>
{
    support::TempFolder folder;
    void SetUp() override { ZULUtil::SetTimeSource(FakeClock); }
    void TearDown() override
    {
        ZULUtil::SetTimeSource(nullptr);
        // Restores the Best set so a later test doesn't inherit the last one selected.
        ZVoice::SelectKernelSet(ZVoice::KernelSet::Best);
    }
};

constexpr int StreamBuffer = 10000; // more than any block plays at the highest increment

} // namespace

TEST_P(GoldenRender, BlockRenderingMatchesTheFrameByFrameReference)
{
    const GoldenCase& c = GetParam();
    const Material material(folder);
    constexpr int Frames = 40000;
    // One performance shared by the reference and every kernel run.
    const std::vector<Event> events = Performance(Frames, c.pitchBends);
    // Taken before all renders; the final check requires that none of them underran.
    const uint64_t underruns = ZULUtil::GetUnderrunCount();

    GoldenInstrument reference(c.streaming, StreamBuffer, c.sixteenBit, c.voices);
    Build(reference, material, c);
    // The reference renders through ZReferenceRenderer::ProcessAudio with the same events and
    // block pattern as the kernel runs.
    const auto expected = Perform(reference, c, events, Frames, ZReferenceRenderer::ProcessAudio);

    // A silent reference would make the comparison pass trivially.
    bool sounded = false;
    for (const auto& channel : expected)
        for (float v : channel)
            sounded = sounded || v != 0.0f;
    EXPECT_TRUE(sounded);

    for (ZVoice::KernelSet set : kernels::RunnableSets())
    {
        ASSERT_TRUE(ZVoice::SelectKernelSet(set));
        SCOPED_TRACE(testing::Message() << "kernel set " << static_cast<int>(set));
        // A fresh instrument per kernel set, so no voice state carries over from one run to the
        // next.
        GoldenInstrument fast(c.streaming, StreamBuffer, c.sixteenBit, c.voices);
        Build(fast, material, c);
        const auto actual = Perform(fast, c, events, Frames,
                                    [](ZInstrument& in, float** channels, int count, int frames)
                                    { in.ProcessAudio(channels, count, frames); });
        for (int ch = 0; ch < c.channels; ++ch)
        {
            const auto& a = actual[static_cast<size_t>(ch)];
            const auto& e = expected[static_cast<size_t>(ch)];
            // A bitwise comparison: -0 and +0 differ here, identical NaN patterns match. Only the
            // first differing frame of each channel is reported.
            if (std::memcmp(a.data(), e.data(), sizeof(float) * a.size()) == 0) continue;
            size_t f = 0;
            while (f < a.size() && std::memcmp(&a[f], &e[f], sizeof(float)) == 0)
                ++f;
            ADD_FAILURE() << "channel " << ch << " differs first at frame " << f << ": " << a[f]
                          << " instead of " << e[f];
        }
    }
    EXPECT_EQ(ZULUtil::GetUnderrunCount(), underruns);
}

// Test names come from each case's name; quality 7 in quality_out_of_range lies outside the 0 to 2
// used by the other cases.
INSTANTIATE_TEST_SUITE_P(
    Cases, GoldenRender,
    ::testing::Values(
        // name, streaming, 16-bit, quality, voices, mode, glide, LFO to, waveform, filter, reverb, limit,
        // channels, blocks
        GoldenCase{"memory_high", false, true, 2, 32, 0, 0, 0, 0, 0, 0, true, 2, {512}},
        GoldenCase{
            "memory_mid_float_four_channels", false, false, 1, 32, 0, 0, 0, 0, 0, 0, true, 4, {37, 300}},
        GoldenCase{"memory_low_three_channels", false, true, 0, 32, 0, 0, 0, 0, 0, 0, false, 3, {64, 1, 200}},
        GoldenCase{"lfo_pitch_sine", false, true, 2, 32, 0, 0, 1, 1, 0, 0, true, 2, {256}},
        GoldenCase{"lfo_pan_square", false, true, 1, 32, 0, 0, 3, 3, 0, 0, true, 4, {128, 333}},
        GoldenCase{"lfo_expression_saw", false, true, 2, 32, 0, 0, 2, 2, 0, 0, true, 2, {512}},
        GoldenCase{"filter_reverb_five_channels", false, true, 2, 32, 0, 0, 0, 4, 1, 0.6f, true, 5, {480}},
        GoldenCase{"highpass_eight_channels", false, false, 0, 32, 0, 0, 0, 0, 2, 0.3f, false, 8, {1024}},
        GoldenCase{"mono_glide", false, true, 2, 32, 1, 80, 1, 1, 0, 0, true, 2, {100, 700}},
        GoldenCase{"legato_glide", false, true, 1, 32, 2, 40, 1, 0, 0, 0, true, 2, {512}},
        GoldenCase{
            "four_voices_steal_and_zombies", false, true, 2, 4, 0, 0, 0, 0, 1, 0.2f, true, 4, {96, 512}},
        GoldenCase{"whole_increments_no_bends", false, true, 2, 32, 0, 0, 0, 0, 0, 0, true, 2, {512}, false},
        GoldenCase{"quality_out_of_range", false, true, 7, 8, 0, 0, 0, 0, 0, 0, true, 2, {512}},
        GoldenCase{"streaming_high", true, true, 2, 32, 0, 0, 0, 0, 0, 0, true, 2, {256, 511}},
        GoldenCase{"streaming_float_lfo_steal", true, false, 2, 4, 0, 0, 1, 1, 0, 0.4f, true, 4, {300}},
        GoldenCase{"streaming_low_mono_glide", true, true, 0, 8, 1, 60, 3, 0, 1, 0, false, 3, {128, 77}}),
    [](const ::testing::TestParamInfo<GoldenCase>& info) { return std::string(info.param.name); });
