// The audio loop: routing, limiting, smoothing, LFO destinations, filter and
// reverb, the lookup tables, block-size invariance and allocation-free rendering.
#include "KernelSets.h"
#include "PlaybackHarness.h"

#include <ZUL/ZReverb.h>

#include <cmath>
#include <cstdlib>
#include <new>
#include <numbers>

using namespace playback;

// ---- allocation counting: every global allocation of this test binary goes
// through here; only the calling thread's allocations inside a counted region count.
namespace
{
thread_local bool countingAllocations = false;
thread_local int allocationCount = 0;

void* Allocate(std::size_t size, std::size_t alignment = 0)
{
    if (countingAllocations) ++allocationCount;
    if (size == 0) size = 1;
    if (alignment > alignof(std::max_align_t))
        return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
    return std::malloc(size);
}

void* AllocateOrThrow(std::size_t size, std::size_t alignment = 0)
{
    if (void* p = Allocate(size, alignment)) return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new(std::size_t size)
{
    return AllocateOrThrow(size);
}
void* operator new[](std::size_t size)
{
    return AllocateOrThrow(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return Allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return Allocate(size);
}
void* operator new(std::size_t size, std::align_val_t a)
{
    return AllocateOrThrow(size, std::size_t(a));
}
void* operator new[](std::size_t size, std::align_val_t a)
{
    return AllocateOrThrow(size, std::size_t(a));
}
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return Allocate(size, std::size_t(a));
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return Allocate(size, std::size_t(a));
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    std::free(p);
}

namespace
{

// One timed event of a scripted performance.
struct TimedEvent
{
    int frame;
    uint8_t status, d1, d2;
};

// Renders total frames in blocks of blockFrames, delivering each event in the
// block that contains its frame.
std::vector<std::vector<float>> Perform(ZInstrument& instrument, const std::vector<TimedEvent>& events,
                                        int total, int blockFrames, int channelCount)
{
    std::vector<std::vector<float>> out(static_cast<size_t>(channelCount), std::vector<float>(total));
    std::vector<float*> pointers(static_cast<size_t>(channelCount));
    for (int start = 0; start < total; start += blockFrames)
    {
        const int frames = std::min(blockFrames, total - start);
        for (const TimedEvent& e : events)
            if (e.frame >= start && e.frame < start + frames)
                instrument.AddMIDIMessage(e.status & 0xF0, e.status & 0x0F, e.d1, e.d2, e.frame - start);
        for (int c = 0; c < channelCount; ++c)
            pointers[c] = out[c].data() + start;
        instrument.ProcessAudio(pointers.data(), channelCount, frames);
    }
    return out;
}

using AudioTest = PlaybackTest;

constexpr int16_t Half = 16384; // 0.5

} // namespace

TEST_F(AudioTest, OutputLimitingClipsEveryPair)
{
    for (bool limiting : {true, false})
    {
        TestInstrument instrument;
        instrument.record.outputLimiting = limiting;
        ZGroup* second = instrument.CreateGroup("second");
        second->record.outputPair = 1;
        for (ZGroup* group : {instrument.Group(0), second})
        {
            // Two stacked samples of 0.85 sum to 1.7.
            instrument.Add(group, Constant("a.wav", 27853));
            instrument.Add(group, Constant("b.wav", 27853));
        }
        instrument.NoteOn(60);
        const auto out = instrument.Render(64, 4);
        const float expected = limiting ? 1.0f : Value16(27853) + Value16(27853);
        for (int c = 0; c < 4; ++c)
            for (int f = 0; f < 64; ++f)
                ASSERT_EQ(out[c][f], expected)
                    << "limiting " << limiting << " channel " << c << " frame " << f;
    }
}

TEST_F(AudioTest, GroupsSoundOnTheirPairOrTheMainPair)
{
    const struct
    {
        int channels;
        int outputPair;
        int sounding; // first channel of the pair that sounds
    } cases[] = {{4, 3, 0}, {8, 3, 6}, {3, 1, 0}, {2, 0, 0}, {4, -2, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.channels << " channels, pair " << c.outputPair);
        TestInstrument instrument;
        instrument.record.filterType = ZUL_FilterLowPass;
        instrument.record.filterCutoff = 0.1f;
        instrument.record.reverbAmount = 1.0f;
        instrument.UpdateProperty();
        instrument.record.resampleQuality = ZUL_ResampleLow;
        instrument.Group()->record.outputPair = c.outputPair;
        std::vector<int16_t> rising(1000);
        for (size_t i = 0; i < rising.size(); ++i)
            rising[i] = static_cast<int16_t>(1000 + 16 * i);
        instrument.Add(instrument.Group(), Wav("rising.wav", rising));
        instrument.NoteOn(60);
        const auto out = instrument.Render(256, c.channels);
        for (int ch = 0; ch < c.channels; ++ch)
        {
            const bool sounds = ch == c.sounding || ch == c.sounding + 1;
            for (int f = 0; f < 256; ++f)
                ASSERT_EQ(out[ch][f] != 0.0f, sounds) << "channel " << ch << " frame " << f;
        }
        // Filter and reverb belong to the main pair only.
        if (c.sounding > 0)
            EXPECT_EQ(out[c.sounding][200], Value16(rising[200]));
        else
            EXPECT_NE(out[0][200], Value16(rising[200]));
    }
}

TEST_F(AudioTest, VolumeRampsToSilenceInAboutAHundredFrames)
{
    TestInstrument instrument;
    instrument.Add(instrument.Group(), Constant("flat.wav", Half));
    instrument.NoteOn(60);
    instrument.Render(10);
    instrument.record.volume = -144.0f; // below the gain floor: target 0
    instrument.UpdateProperty();
    const auto out = instrument.Render(200);
    EXPECT_FLOAT_EQ(out[0][0], 0.5f * 0.99f);
    EXPECT_NEAR(out[0][49], 0.25f, 1e-5);
    EXPECT_GT(out[0][97], 0.0f);
    for (int f = 101; f < 200; ++f)
        ASSERT_EQ(out[0][f], 0.0f) << f;
}

TEST_F(AudioTest, LfoDestinations)
{
    // Expression replaces the gain with |LFO x depth|: depth 0 silences.
    for (float depth : {0.0f, 1.0f})
    {
        TestInstrument instrument;
        instrument.record.lfoDestination = ZUL_LfoToExpression;
        instrument.record.lfoWaveform = ZUL_LfoSquare;
        instrument.record.lfoDepthSource = ZUL_DepthFromNone;
        instrument.record.lfoDepth = depth;
        instrument.UpdateProperty();
        instrument.Add(instrument.Group(), Constant("flat.wav", Half));
        instrument.NoteOn(60);
        const auto out = instrument.Render(100);
        for (int f = 0; f < 100; ++f)
            ASSERT_EQ(out[0][f], 0.5f * depth) << f;
    }

    // Pan writes the stored pan on every frame; it stays when the LFO moves elsewhere.
    TestInstrument instrument;
    instrument.record.lfoDestination = ZUL_LfoToPan;
    instrument.record.lfoWaveform = ZUL_LfoSquare;
    instrument.record.lfoDepthSource = ZUL_DepthFromNone;
    instrument.record.lfoDepth = 0.5f;
    instrument.UpdateProperty();
    instrument.Add(instrument.Group(), Constant("flat.wav", Half));
    instrument.NoteOn(60);
    auto out = instrument.Render(100);
    EXPECT_EQ(instrument.record.pan, 0.5f);
    EXPECT_EQ(instrument.GetLFOValue(), 0.5f);
    EXPECT_EQ(out[0][99], 0.25f);
    EXPECT_EQ(out[1][99], 0.5f);
    instrument.record.lfoDestination = ZUL_LfoToNone;
    instrument.Render(10000); // well into the negative half of the cycle
    EXPECT_EQ(instrument.record.pan, 0.5f);
    EXPECT_LT(instrument.GetLFOOutput(), 0.0f); // the phase runs on
}

namespace
{

// Gain and phase of the filtered output of a sine at hertz (a constant at 0 Hz)
// of amplitude 0.5, fitted over the second half of two seconds, once the filter
// has settled.
struct Response
{
    double gain;
    double phase; // radians, relative to the input sine
};

Response FilteredResponse(int type, float cutoff, double hertz, const std::string& wav)
{
    constexpr int Frames = 88200;
    constexpr double Rate = 44100.0;
    const double w = 2.0 * std::numbers::pi * hertz / Rate;
    std::vector<int16_t> values(Frames + 100);
    for (size_t n = 0; n < values.size(); ++n)
        values[n] = static_cast<int16_t>(std::lround(16384.0 * (hertz == 0.0 ? 1.0 : std::sin(w * n))));
    support::WriteWav16(wav, values);

    TestInstrument instrument;
    instrument.record.resampleQuality = ZUL_ResampleLow;
    instrument.record.filterType = type;
    instrument.record.filterCutoff = cutoff;
    instrument.UpdateProperty();
    instrument.Add(instrument.Group(), wav);
    instrument.NoteOn(60);
    const std::vector<float> out = instrument.Render(Frames)[0];

    // Least-squares fit of out[n] = a sin(wn) + b cos(wn) (or a constant at 0 Hz).
    double ss = 0, cc = 0, sc = 0, ys = 0, yc = 0, sum = 0;
    for (int n = Frames / 2; n < Frames; ++n)
    {
        const double s = std::sin(w * n), c = std::cos(w * n), y = out[static_cast<size_t>(n)];
        ss += s * s;
        cc += c * c;
        sc += s * c;
        ys += y * s;
        yc += y * c;
        sum += y;
    }
    if (hertz == 0.0) return {sum / (Frames / 2) / 0.5, 0.0};
    const double det = ss * cc - sc * sc;
    const double a = (ys * cc - yc * sc) / det, b = (yc * ss - ys * sc) / det;
    return {std::hypot(a, b) / 0.5, std::atan2(b, a)};
}

// The analogue second-order response the filter is the bilinear image of, with Q 1:
// at a prewarped frequency ratio v, low-pass 1 / |1 - v^2 + jv|, high-pass v^2 times that.
double AnalogueGain(int type, double hertz, double cutoffHertz)
{
    const double v =
        std::tan(std::numbers::pi * hertz / 44100.0) / std::tan(std::numbers::pi * cutoffHertz / 44100.0);
    const double lowPass = 1.0 / std::sqrt((1.0 - v * v) * (1.0 - v * v) + v * v);
    return type == ZUL_FilterLowPass ? lowPass : v * v * lowPass;
}

} // namespace

TEST_F(AudioTest, FilterFollowsItsAnalogueResponse)
{
    // Cutoff 0.25 is 0.25 * 19980 + 20 = 5015 Hz.
    for (int type : {ZUL_FilterLowPass, ZUL_FilterHighPass})
        for (double hertz : {0.0, 1000.0, 5015.0, 10000.0, 20000.0})
        {
            SCOPED_TRACE(testing::Message() << "type " << type << ", " << hertz << " Hz");
            const Response response = FilteredResponse(type, 0.25f, hertz, folder.File("sine.wav"));
            const double expected =
                hertz == 0.0 ? (type == ZUL_FilterLowPass ? 1.0 : 0.0) : AnalogueGain(type, hertz, 5015.0);
            EXPECT_NEAR(response.gain, expected, 0.01 * expected + 0.001);
        }
}

// At the cutoff both kinds pass a sine at unit gain (Q 1) a quarter period late
// (low-pass) or early (high-pass), which pins the cutoff's frequency.
TEST_F(AudioTest, FilterCutoffMapsLinearlyOntoTheAudibleRange)
{
    const struct
    {
        int type;
        float cutoff;
        double hertz;
    } cases[] = {{ZUL_FilterLowPass, 0.0f, 20},
                 {ZUL_FilterLowPass, 0.5f, 10010},
                 {ZUL_FilterLowPass, 1.0f, 20000},
                 {ZUL_FilterHighPass, 0.5f, 10010}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.cutoff);
        const Response response = FilteredResponse(c.type, c.cutoff, c.hertz, folder.File("sine.wav"));
        EXPECT_NEAR(response.gain, 1.0, 0.01);
        EXPECT_NEAR(response.phase,
                    c.type == ZUL_FilterLowPass ? -std::numbers::pi / 2 : std::numbers::pi / 2, 0.01);
    }
}

// A constant 0.5 on both channels feeds 0.015 a frame into the combs. The left
// channel's shortest comb (1116 frames) returns it first, through four all-passes
// that each only negate it while their own delays are still empty: 0.015 × 1.275
// on the left and 0.015 × 0.225 on the right, until the right's shortest comb
// (1139 frames) adds the mirror image.
TEST_F(AudioTest, ReverbJoinsTheDrySignalAfterTheShortestComb)
{
    TestInstrument instrument;
    instrument.record.reverbAmount = 1.0f;
    instrument.Add(instrument.Group(), Constant("flat.wav", Half, 5000));
    instrument.NoteOn(60);
    const auto out = instrument.Render(1140);
    for (int f = 0; f < 1116; ++f)
    {
        ASSERT_EQ(out[0][f], 0.5f) << f;
        ASSERT_EQ(out[1][f], 0.5f) << f;
    }
    for (int f = 1116; f < 1139; ++f)
    {
        ASSERT_NEAR(out[0][f], 0.5 + 0.015 * 1.275, 1e-6) << f;
        ASSERT_NEAR(out[1][f], 0.5 + 0.015 * 0.225, 1e-6) << f;
    }
    EXPECT_NEAR(out[0][1139], 0.5 + 0.015 * 1.5, 1e-6);
    EXPECT_NEAR(out[1][1139], 0.5 + 0.015 * 1.5, 1e-6);
}

TEST(Reverb, FixedParameters)
{
    ZReverb reverb;
    EXPECT_FLOAT_EQ(reverb.GetInputGain(), 0.015f);
    EXPECT_FLOAT_EQ(reverb.GetFeedback(), 0.868f);
    EXPECT_FLOAT_EQ(reverb.GetDampingInEffect(), 0.4f);
    EXPECT_FLOAT_EQ(reverb.GetWet1(), 1.275f);
    EXPECT_FLOAT_EQ(reverb.GetWet2(), 0.225f);

    // An impulse comes back after the shortest comb on the left, and decays to zero
    // without denormals being kept.
    float l, r;
    reverb.Process(1.0f, 1.0f, l, r);
    EXPECT_EQ(l, 0.0f);
    for (int f = 1; f < 1116; ++f)
    {
        reverb.Process(0.0f, 0.0f, l, r);
        ASSERT_EQ(l, 0.0f) << f;
    }
    reverb.Process(0.0f, 0.0f, l, r);
    EXPECT_NE(l, 0.0f);
    for (int f = 0; f < 44100 * 60; ++f)
        reverb.Process(0.0f, 0.0f, l, r);
    EXPECT_EQ(l, 0.0f);
    EXPECT_EQ(r, 0.0f);
}

TEST_F(AudioTest, BypassClearsAndLeavesEventsWaiting)
{
    TestInstrument instrument;
    instrument.Add(instrument.Group(), Constant("flat.wav", Half));
    instrument.SetBypass(true);
    instrument.NoteOn(60);
    std::vector<float> left(32, 9.0f), right(32, 9.0f);
    float* channels[] = {left.data(), right.data()};
    instrument.ProcessAudio(channels, 2, 32);
    EXPECT_EQ(left, std::vector<float>(32, 0.0f));
    EXPECT_EQ(instrument.LiveVoiceCount(), 0);
    instrument.SetBypass(false);
    EXPECT_EQ(instrument.Render(1, 1)[0][0], 0.0f); // no main pair: silence
    EXPECT_EQ(instrument.Render(32)[0][0], 0.5f);
}

TEST(Tables, PowersAndVelocityMaps)
{
    ZULUtil::BuildTables();
    EXPECT_EQ(ZULUtil::GetPowerOf2(12.0f), 2.0f);
    EXPECT_EQ(ZULUtil::GetPowerOf2(0.019f),
              static_cast<float>(std::pow(2.0, 1.0 / 1200.0))); // 1.9 cents -> 1
    EXPECT_EQ(ZULUtil::GetPowerOf2(-0.019f), static_cast<float>(std::pow(2.0, -1.0 / 1200.0)));
    EXPECT_EQ(ZULUtil::GetPowerOf2(-24.0f), 0.25f);
    EXPECT_FLOAT_EQ(ZULUtil::GetPowerOf2(30.0f), std::pow(2.0f, 2.5f)); // beyond the table
    EXPECT_NEAR(ZULUtil::GetPowerOf10(-6.0f), 0.5012, 1e-4);
    EXPECT_NEAR(ZULUtil::GetPowerOf10(6.0f), 1.995, 1e-3);
    EXPECT_FLOAT_EQ(ZULUtil::GetPowerOf10(-60.0f), 0.001f);
    EXPECT_FLOAT_EQ(ZULUtil::GetPowerOf10(-80.0f), 0.0001f);
    EXPECT_EQ(ZULUtil::GetPowerOf10(0.0f), 1.0f);

    EXPECT_EQ(ZULUtil::VelocityMapNormal[1], 0.0233334f);
    EXPECT_EQ(ZULUtil::GetVelocity(ZUL_VelocityNormal, 0), 0.01f);
    EXPECT_EQ(ZULUtil::GetVelocity(ZUL_VelocityNormal, 127), 1.0f);
    EXPECT_NEAR(ZULUtil::GetVelocity(ZUL_VelocityNormal, 64), 226.0 / 300.0, 1e-6);
    for (int i = 0; i < 128; ++i)
    {
        const double strong = i == 0 ? 0.0 : 1.0 - std::sqrt(1.0 - std::pow((i + 1) / 128.0, 2.0));
        EXPECT_NEAR(ZULUtil::GetVelocity(ZUL_VelocityStrong, static_cast<uint8_t>(i)), strong, 1e-7) << i;
        EXPECT_NEAR(ZULUtil::GetVelocity(7, static_cast<uint8_t>(i)), strong, 1e-7) << i; // any other curve
        EXPECT_NEAR(ZULUtil::GetVelocity(ZUL_VelocityWeak, static_cast<uint8_t>(i)), i / 127.0, 1e-7) << i;
        if (i > 0) EXPECT_GE(ZULUtil::VelocityMapNormal[i], ZULUtil::VelocityMapNormal[i - 1]) << i;
    }
}

// The Normal curve is k / 300 for a table of k written down by hand, each entry
// stored to six significant digits.
TEST(Tables, NormalVelocityCurveHoldsEveryEntry)
{
    const int k[128] = {3,   7,   14,  20,  27,  33,  39,  45,  51,  56,  61,  67,  72,  77,  81,  86,
                        91,  95,  100, 104, 108, 112, 116, 120, 124, 127, 131, 134, 138, 141, 145, 148,
                        151, 154, 157, 160, 163, 166, 169, 171, 174, 177, 179, 182, 184, 187, 189, 192,
                        194, 196, 198, 201, 203, 205, 207, 209, 211, 213, 215, 217, 219, 221, 222, 224,
                        226, 228, 230, 231, 233, 235, 236, 238, 239, 241, 242, 244, 245, 247, 248, 250,
                        251, 252, 254, 255, 256, 258, 259, 260, 262, 263, 264, 265, 266, 268, 269, 270,
                        271, 272, 273, 274, 275, 276, 277, 279, 280, 281, 282, 283, 284, 285, 285, 286,
                        287, 288, 289, 290, 291, 292, 293, 294, 294, 295, 296, 297, 298, 299, 299, 300};
    for (int i = 0; i < 128; ++i)
    {
        // Six significant digits: within one unit of the sixth digit of the exact value.
        const double exact = k[i] / 300.0;
        const double unit = std::pow(10.0, std::floor(std::log10(exact)) - 5.0);
        EXPECT_NEAR(ZULUtil::VelocityMapNormal[i], exact, unit) << i;
        EXPECT_EQ(ZULUtil::GetVelocity(ZUL_VelocityNormal, static_cast<uint8_t>(i)),
                  ZULUtil::VelocityMapNormal[i]);
    }
}

// Velocity 64 on the Normal curve (226 / 300) over the range -48..0 dB sounds at
// 226 / 300 * 48 - 48 = -11.84 dB.
TEST_F(AudioTest, MidVelocityNoteSoundsAtItsCurveLevel)
{
    TestInstrument instrument;
    instrument.record.velocityCurve = ZUL_VelocityNormal;
    instrument.record.ampRangeLow = -48;
    instrument.record.ampRangeHigh = 0;
    instrument.Add(instrument.Group(), Constant("flat.wav", Half));
    instrument.NoteOn(60, 64);
    const auto out = instrument.Render(100);
    const double expected = 0.5 * std::pow(10.0, -11.84 / 20.0); // 0.12793
    // The gain table steps by 1/100 dB (0.12 %).
    EXPECT_NEAR(out[0][99], expected, expected * 0.002);
    EXPECT_NEAR(out[1][99], expected, expected * 0.002);
}

// A scripted performance renders the same samples whatever the block size.
TEST_F(AudioTest, OutputDoesNotDependOnBlockSize)
{
    const std::vector<TimedEvent> events = {
        {0, 0x90, 60, 100},    {3, 0xB0, 1, 90},     {70, 0x90, 67, 80},  {130, 0xE0, 0, 80},
        {200, 0xB0, 64, 127},  {300, 0x80, 60, 0},   {513, 0x90, 72, 60}, {700, 0xB0, 64, 0},
        {701, 0xB0, 74, 90},   {900, 0xE0, 0, 64},   {1024, 0x80, 67, 0}, {1100, 0xB0, 7, 100},
        {1300, 0x90, 48, 127}, {1700, 0xB0, 120, 0},
    };
    std::vector<std::vector<std::vector<float>>> renders;
    for (int block : {1, 64, 512})
    {
        TestInstrument instrument;
        instrument.record.filterType = ZUL_FilterLowPass;
        instrument.record.filterCutoff = 0.3f;
        instrument.record.reverbAmount = 0.4f;
        instrument.record.lfoDepthSource = ZUL_DepthFromModWheel;
        instrument.UpdateProperty();
        ZGroup* second = instrument.CreateGroup("second");
        second->record.outputPair = 1;
        std::vector<int16_t> values(6000);
        for (size_t i = 0; i < values.size(); ++i)
            values[i] = static_cast<int16_t>(std::sin(i * 0.05) * 12000);
        instrument.Add(instrument.Group(), Wav("sine.wav", values));
        instrument.Add(second, Wav("sine.wav", values), 64);
        renders.push_back(Perform(instrument, events, 2048, block, 4));
    }
    EXPECT_EQ(renders[0], renders[1]);
    EXPECT_EQ(renders[0], renders[2]);
    EXPECT_NE(renders[0][0][1500], 0.0f);
    EXPECT_NE(renders[0][2][1500], 0.0f);
}

// Starting, stealing and releasing notes and changing controllers on the audio
// thread allocate nothing.
TEST_F(AudioTest, RenderingAllocatesNothing)
{
    TestInstrument instrument(4);
    instrument.record.filterType = ZUL_FilterLowPass;
    instrument.record.reverbAmount = 0.3f;
    instrument.UpdateProperty();
    ZGroup* group = instrument.Group();
    instrument.Add(group, Constant("a.wav", Half), 60, {0, 63, 127, 0});
    ZSample* choked = instrument.Add(group, Constant("b.wav", 1000), 60, {64, 127, 127, 0});
    choked->record.chokeCluster = 2;
    ZGroup* rounds = instrument.CreateGroup("rounds");
    rounds->record.overlapMode = ZUL_RoundRobin;
    rounds->record.outputPair = 1;
    instrument.Add(rounds, Constant("c.wav", 3000));
    instrument.Add(rounds, Constant("d.wav", 4000));

    std::vector<float> buffers(4 * 256);
    float* channels[] = {&buffers[0], &buffers[256], &buffers[512], &buffers[768]};
    // The active-group list grows when a group is first selected; one event
    // selects every group before counting starts.
    instrument.Controller(3, 0);
    instrument.ProcessAudio(channels, 4, 256);
    allocationCount = 0;
    countingAllocations = true;
    for (int block = 0; block < 40; ++block)
    {
        const uint8_t note = static_cast<uint8_t>(40 + (block * 7) % 50);
        instrument.NoteOn(note, 100, 3);
        instrument.NoteOn(static_cast<uint8_t>(note + 30), 90, 100); // more notes than voices: steals
        instrument.NoteOff(static_cast<uint8_t>(note - 7), 50);
        instrument.Controller(1, static_cast<uint8_t>(block * 3));
        instrument.Controller(7, static_cast<uint8_t>(100 + block % 20));
        instrument.Controller(74, static_cast<uint8_t>(block * 2));
        instrument.Controller(72, 70);
        instrument.Controller(64, block % 4 < 2 ? 127 : 0, 20);
        instrument.AddMIDIMessage(0xE0, 0, 0, static_cast<uint8_t>(block * 3), 10);
        if (block % 10 == 9) instrument.Controller(121, 0); // queues the resets from the audio thread
        instrument.ProcessAudio(channels, 4, 256);
    }
    countingAllocations = false;
    EXPECT_EQ(allocationCount, 0);
    EXPECT_GT(instrument.LiveVoiceCount(), 0);
}

// The block path allocates nothing either: held notes at constant pitch (the
// bulk kernels) on every instruction set the processor offers, in memory and
// streaming across many half buffers.
TEST_F(AudioTest, BlockRenderingAllocatesNothing)
{
    struct Configured : ZInstrument
    {
        explicit Configured(bool streaming)
        {
            ZULUtil::RemoveThreadClient(this); // no refill pass while the voices are re-created
            record.diskStreamingPending = streaming;
            record.bufferSizePending = 1000;
            record.maxVoicesPending = 8;
            FlushPendingProperty();
            CreateVoices();
            ZULUtil::AddThreadClient(this);
        }
        ~Configured() override { ZULUtil::RemoveThreadClient(this); }
    };
    std::vector<int16_t> values(30000);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<int16_t>(std::sin(i * 0.01) * 10000);
    const std::string path = folder.File("held.wav");
    support::WriteWav16(path, values, 1, 44100, 60, support::WavLoop{1000, 20000});

    std::vector<float> buffers(2 * 256);
    float* channels[] = {&buffers[0], &buffers[256]};
    for (bool streaming : {false, true})
        for (auto set : kernels::RunnableSets())
        {
            ASSERT_TRUE(ZVoice::SelectKernelSet(set));
            SCOPED_TRACE(testing::Message()
                         << "streaming " << streaming << ", kernel set " << static_cast<int>(set));
            Configured instrument(streaming);
            ZSample* sample = instrument.CreateSample(path, {0, 127, 127, 0}, 60);
            ASSERT_NE(sample, nullptr);
            instrument.GetGroup(0)->AddSample(sample);
            instrument.GetGroup(0)->UpdateSampleMapping();
            for (uint8_t k = 0; k < 6; ++k)
                instrument.AddMIDIMessage(0x90, 0, static_cast<uint8_t>(55 + 3 * k), 100, 20 * k);
            instrument.ProcessAudio(channels, 2, 256); // selects the group: the active-group list grows once

            allocationCount = 0;
            countingAllocations = true;
            for (int block = 0; block < 60; ++block)
                instrument.ProcessAudio(channels, 2, 256);
            countingAllocations = false;
            EXPECT_EQ(allocationCount, 0);
            int live = 0;
            for (int v = 0; v < instrument.GetVoiceCount(); ++v)
                live += instrument.GetVoice(v)->IsLive() ? 1 : 0;
            EXPECT_EQ(live, 6);
            ZULUtil::WaitForRefills();
        }
    ZVoice::SelectKernelSet(ZVoice::KernelSet::Best);
}
