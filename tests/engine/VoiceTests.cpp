// Voice rendering: pitch increments, interpolation, loops, sample end, envelope,
// velocity gain, glide and the zombie hand-over.
#include "PlaybackHarness.h"

#include <cmath>

using namespace playback;

namespace
{

// A voice whose play position a test can place.
struct PlacedVoice : ZVoice
{
    void Place(double at) { position = at; }
};

// Frame i of the ramp fixture holds i * RampStep.
constexpr int16_t RampStep = 16;

struct VoiceTest : PlaybackTest
{
    TestInstrument instrument;

    void SetUp() override
    {
        PlaybackTest::SetUp();
        instrument.record.resampleQuality = ZUL_ResampleLow;
    }

    ZSample* RampSample(int frames = 4000, int sampleRate = 44100)
    {
        return instrument.Add(instrument.Group(),
                              Wav("ramp.wav", support::Ramp(frames, RampStep), sampleRate));
    }
};

} // namespace

TEST_F(VoiceTest, ReadsSourceFramesAtThePitchIncrement)
{
    const struct
    {
        int sampleRate;
        uint8_t note;
        float tune;
        bool staticPitch;
        double increment;
    } cases[] = {
        {44100, 60, 0, false, 1.0},    // root note: one frame per frame
        {44100, 72, 0, false, 2.0},    // an octave up reads two
        {44100, 48, 0, false, 0.5},    // an octave down reads halves (linear between frames)
        {22050, 60, 0, false, 0.5},    // source at half the rate
        {44100, 60, 1200, false, 2.0}, // tune in cents
        {44100, 72, 0, true, 1.0},     // constant pitch ignores the note
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "rate " << c.sampleRate << " note " << int(c.note));
        TestInstrument local;
        local.record.resampleQuality = ZUL_ResampleLow;
        ZSample* sample =
            local.Add(local.Group(), Wav("ramp.wav", support::Ramp(4000, RampStep), c.sampleRate));
        sample->record.tune = c.tune;
        sample->record.staticPitch = c.staticPitch;
        local.NoteOn(c.note);
        const auto out = local.Render(1000);
        ASSERT_EQ(local.VoicesOf(c.note).size(), 1u);
        EXPECT_EQ(local.VoicesOf(c.note)[0]->GetIncrement(), c.increment);
        for (int f = 0; f < 1000; ++f)
        {
            // Quality Low, attack 0, velocity 127: the source value itself.
            const float expected = static_cast<float>(f * c.increment * RampStep) / 32768.0f;
            ASSERT_EQ(out[0][f], expected) << "frame " << f;
            ASSERT_EQ(out[1][f], expected) << "frame " << f;
        }
    }
}

TEST(Interpolator, MatchesTheThreeFormulas)
{
    const float points[][4] = {
        {0.1f, -0.4f, 0.8f, 0.3f}, {1.0f, 0.0f, -1.0f, 0.5f}, {0.0f, 0.25f, 0.25f, 0.0f}};
    for (const auto& p : points)
        for (float x : {0.0f, 0.25f, 0.5f, 0.7f, 0.999f})
        {
            const double a = p[0], b = p[1], c = p[2], d = p[3];
            const double linear = b + (c - b) * x;
            const double hermite =
                ((0.5 * (3 * (b - c) - a + d) * x + (2 * c + a - 0.5 * (5 * b + d))) * x + 0.5 * (c - a)) *
                    x +
                b;
            const double z = x - 0.5, e1 = c + b, o1 = c - b, e2 = d + a, o2 = d - a;
            const double optimal =
                (((o1 * -0.36030924 + o2 * 0.10174986) * z + (e1 * -0.246185 + e2 * 0.24614027)) * z +
                 (o1 * 0.48068026 + o2 * 0.17577925)) *
                    z +
                (e1 * 0.45868972 + e2 * 0.041314021);
            EXPECT_NEAR(ZULUtil::Interpolator(x, p[0], p[1], p[2], p[3], 0), linear, 1e-6);
            EXPECT_NEAR(ZULUtil::Interpolator(x, p[0], p[1], p[2], p[3], 1), hermite, 1e-6);
            EXPECT_NEAR(ZULUtil::Interpolator(x, p[0], p[1], p[2], p[3], 2), optimal, 1e-6);
            EXPECT_EQ(ZULUtil::Interpolator(x, p[0], p[1], p[2], p[3], 3), 0.0f);
        }
}

// At increment 0.75 the voice interpolates frames i-1..i+2 around each position;
// exact positions read the frame itself, and frame -1 is silence.
TEST_F(VoiceTest, ResamplesFromTheFourNeighbouringFrames)
{
    std::vector<int16_t> values(64);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<int16_t>(static_cast<int>((i * i * 37) % 20000) - 9000);
    auto frameAt = [&](int i)
    { return i < 0 ? 0.0f : Value16(values[std::min<size_t>(i, values.size() - 1)]); };

    for (int quality : {0, 1, 2, 3})
    {
        SCOPED_TRACE(quality);
        TestInstrument local;
        local.record.resampleQuality = quality;
        local.Add(local.Group(), Wav("bumpy.wav", values, 33075)); // 33075 / 44100 = 0.75
        local.NoteOn(60);
        const auto out = local.Render(60);
        for (int f = 0; f < 60; ++f)
        {
            const double position = f * 0.75;
            const int i = static_cast<int>(position);
            const float x = static_cast<float>(position - i);
            const float expected = x == 0.0f ? frameAt(i)
                                             : ZULUtil::Interpolator(x, frameAt(i - 1), frameAt(i),
                                                                     frameAt(i + 1), frameAt(i + 2), quality);
            ASSERT_EQ(out[0][f], expected) << "frame " << f;
        }
    }
}

TEST_F(VoiceTest, LoopCarriesTheOvershootIntoTheLoop)
{
    ZSample* sample = RampSample(3000, 66150); // increment 1.5 at 44100
    sample->record.loopMode = ZUL_LoopUntilEnd;
    sample->record.loopStart = 1000;
    sample->record.loopEnd = 2000;
    PlacedVoice voice;
    ASSERT_TRUE(voice.Init(sample, 60, 127, 0));
    EXPECT_EQ(voice.GetIncrement(), 1.5);
    voice.Place(1999.2);
    float l, r;
    ASSERT_TRUE(voice.GetNextFrame(&l, &r));
    EXPECT_NEAR(voice.GetPosition(), 1000.7, 1e-9);

    // The loop holds through the release too.
    voice.Release();
    voice.Place(1999.2);
    ASSERT_TRUE(voice.GetNextFrame(&l, &r));
    EXPECT_NEAR(voice.GetPosition(), 1000.7, 1e-9);
}

// A step that lands exactly on the loop end wraps to the loop start, and the
// next frame reads there. The voice is driven frame by frame, as it renders
// where a note ends or at an unknown quality.
TEST_F(VoiceTest, LoopWrapLandingExactlyOnTheLoopEnd)
{
    const struct
    {
        int sampleRate; // sets the increment at 44100
        double increment;
        double from;
        double positions[3]; // after each of three frames, worked out by hand
    } cases[] = {
        {44100, 1.0, 1998.0, {1999.0, 1000.0, 1001.0}}, // 1999 + 1 = 2000: the loop end
        {22050, 0.5, 1999.0, {1999.5, 1000.0, 1000.5}}, // 1999.5 + 0.5 = 2000
        {66150, 1.5, 1997.0, {1998.5, 1000.0, 1001.5}}, // 1998.5 + 1.5 = 2000
        {66150, 1.5, 1997.7, {1999.2, 1000.7, 1002.2}}, // overshoot 0.7 carried into the loop
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "increment " << c.increment << " from " << c.from);
        TestInstrument local;
        local.record.resampleQuality = ZUL_ResampleLow;
        ZSample* sample =
            local.Add(local.Group(), Wav("ramp.wav", support::Ramp(3000, RampStep), c.sampleRate));
        sample->record.loopMode = ZUL_LoopUntilEnd;
        sample->record.loopStart = 1000;
        sample->record.loopEnd = 2000;
        PlacedVoice voice;
        ASSERT_TRUE(voice.Init(sample, 60, 127, 0));
        ASSERT_EQ(voice.GetIncrement(), c.increment);
        voice.Place(c.from);
        float l, r;
        for (double expected : c.positions)
        {
            ASSERT_TRUE(voice.GetNextFrame(&l, &r));
            EXPECT_NEAR(voice.GetPosition(), expected, 1e-9);
        }
        // The fourth frame reads the ramp (value i at frame i) at the last position.
        ASSERT_TRUE(voice.GetNextFrame(&l, &r));
        EXPECT_NEAR(l, c.positions[2] * RampStep / 32768.0, 1e-6);
    }
}

TEST_F(VoiceTest, ReachingTheSampleEndDropsTheLastFrame)
{
    ZSample* sample = RampSample();
    sample->record.sampleStart = 0;
    sample->record.sampleEnd = 100;
    instrument.NoteOn(60);
    const auto out = instrument.Render(200);
    for (int f = 0; f <= 98; ++f)
        ASSERT_EQ(out[0][f], Value16(f * RampStep)) << f;
    for (int f = 99; f < 200; ++f)
        ASSERT_EQ(out[0][f], 0.0f) << f;
    EXPECT_EQ(instrument.LiveVoiceCount(), 0);
}

TEST_F(VoiceTest, EnvelopeAttackAndReleaseTimes)
{
    const struct
    {
        float attackMs;
        float releaseMs;
        int loopMode;
        int framesToFull; // frames rendered until the level is 1
        int releaseFramesLow, releaseFramesHigh;
    } cases[] = {
        // The curves cross their end after ln(1.5873016 / 0.5873016) = 0.99425 time constants.
        {0, 100, ZUL_NoLoop, 1, 4383, 4387}, // 100 ms: 4410-frame time constant
        {10, 0, ZUL_NoLoop, 439, 43, 46},    // release 0 lasts about 1 ms
        {0, 0, ZUL_OneShot, 1, 1, 1},        // except One Shot: it ends at once
        {0, 0, ZUL_LoopUntilEnd, 1, 43, 46},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "attack " << c.attackMs << " release " << c.releaseMs);
        TestInstrument local;
        ZSample* sample = local.Add(local.Group(), Constant("flat.wav", 16384, 30000));
        sample->record.attackTime = c.attackMs;
        sample->record.releaseTime = c.releaseMs;
        sample->record.loopMode = c.loopMode;
        sample->record.loopStart = 0;
        sample->record.loopEnd = 29999;
        sample->UpdateProperty();

        ZVoice voice;
        ASSERT_TRUE(voice.Init(sample, 60, 127, 0));
        float l, r;
        int frames = 0;
        while (voice.GetEnvelopeLevel() < 1.0f && frames < 5000)
        {
            voice.GetNextFrame(&l, &r);
            ++frames;
        }
        EXPECT_NEAR(frames, c.framesToFull, 1);
        if (c.attackMs == 0) EXPECT_EQ(l, 0.5f); // the very first frame is at full level

        voice.Release();
        frames = 0;
        while (voice.GetNextFrame(&l, &r) && frames < 10000)
            ++frames;
        ++frames; // the frame on which the voice ended
        EXPECT_GE(frames, c.releaseFramesLow);
        EXPECT_LE(frames, c.releaseFramesHigh);
        EXPECT_FALSE(voice.IsLive());
    }
}

TEST_F(VoiceTest, DecayApproachesTheSustainLevel)
{
    ZSample* sample = instrument.Add(instrument.Group(), Constant("flat.wav", 16384, 30000));
    sample->record.decayTime = 10.0f;
    sample->record.sustainLevel = -6.0f;
    sample->UpdateProperty();
    ZVoice voice;
    ASSERT_TRUE(voice.Init(sample, 60, 127, 0));
    float l, r;
    for (int f = 0; f < 20000; ++f)
        voice.GetNextFrame(&l, &r);
    EXPECT_NEAR(voice.GetEnvelopeLevel(), std::pow(10.0f, -6.0f / 20.0f), 1e-4);
    EXPECT_TRUE(voice.IsLive());
}

TEST_F(VoiceTest, VelocityGainFollowsTheCurveAndAmpRange)
{
    ZSample* sample = RampSample();
    instrument.record.ampRangeLow = -48;
    instrument.record.ampRangeHigh = -12;
    const struct
    {
        int curve;
        uint8_t velocity;
        bool staticVelocity;
        double decibels;
    } cases[] = {
        {ZUL_VelocityNormal, 127, false, -12.0}, {ZUL_VelocityNormal, 0, false, -47.64}, // curve value 0.01
        {ZUL_VelocityWeak, 127, false, -12.0},   {ZUL_VelocityStrong, 0, false, -48.0},
        {ZUL_VelocityNormal, 0, true, 0.0}, // constant velocity
    };
    for (const auto& c : cases)
    {
        instrument.record.velocityCurve = c.curve;
        sample->record.staticVelocity = c.staticVelocity;
        ZVoice voice;
        ASSERT_TRUE(voice.Init(sample, 60, c.velocity, 0));
        // The gain table holds one entry per 1/100 dB.
        EXPECT_NEAR(voice.GetVelocityGain(), std::pow(10.0, c.decibels / 20.0),
                    std::pow(10.0, c.decibels / 20.0) * 0.0025)
            << c.curve << " " << int(c.velocity);
    }
}

TEST_F(VoiceTest, MonophonyGlidesFromThePreviousNote)
{
    RampSample(20000);
    instrument.record.voiceMode = ZUL_Monophony;
    instrument.record.glideTime = 100.0f;
    instrument.NoteOn(60);
    instrument.Render(10);
    instrument.NoteOn(67); // a fifth above
    instrument.Render(1);

    ZVoice* previous = instrument.VoicesOf(60).at(0);
    EXPECT_TRUE(previous->IsReleasing()); // monophony fast-releases the sounding note
    ZVoice* voice = instrument.VoicesOf(67).at(0);
    const float start = ZULUtil::GetPowerOf2(-7.0f);
    const float step = (1.0f - start) / 4410.0f;
    EXPECT_NEAR(voice->GetGlideRatio(), start + step, 1e-6);

    int frames = 1;
    while (voice->GetGlideRatio() < 1.0f && frames < 10000)
    {
        instrument.Render(1);
        ++frames;
    }
    EXPECT_NEAR(frames, 4410, 2);
    EXPECT_EQ(voice->GetIncrement(), static_cast<double>(ZULUtil::GetPowerOf2(7.0f)));
}

TEST_F(VoiceTest, StolenVoiceHandsOverToItsWaitingNote)
{
    TestInstrument one(1);
    ZSample* low = one.Add(one.Group(), Constant("a.wav", 1000), 60, {0, 63, 127, 0});
    ZSample* mid = one.Add(one.Group(), Constant("b.wav", 2000), 60, {64, 74, 127, 0});
    one.Add(one.Group(), Constant("c.wav", 3000), 60, {75, 127, 127, 0});
    ZVoice* voice = one.GetVoice(0);

    one.NoteOn(40);
    one.Render(10);
    one.NoteOn(70); // steals: fades out, then plays 70
    one.Render(1);
    EXPECT_EQ(voice->GetSample(), low);
    EXPECT_TRUE(voice->IsZombie(70, 0));
    one.Render(100); // the fast fade lasts about 44 frames
    EXPECT_TRUE(voice->IsLive());
    EXPECT_FALSE(voice->IsReleasing());
    EXPECT_EQ(voice->GetSample(), mid);
    EXPECT_EQ(voice->GetNote(), 70);

    // Stealing a zombie starts its waiting note at once; the newest note then
    // meets a live voice and only renames its note.
    one.NoteOn(40);
    one.NoteOn(80);
    one.Render(1);
    EXPECT_EQ(voice->GetSample(), low);
    EXPECT_EQ(voice->GetNote(), 80);
    EXPECT_FALSE(voice->IsReleasing());

    // A note-off for the waiting note cancels it: the fade then simply ends.
    one.NoteOn(70);
    one.Render(1);
    ASSERT_TRUE(voice->IsZombie(70, 0));
    one.NoteOff(70);
    one.Render(6000); // the ordinary 100 ms release
    EXPECT_FALSE(voice->IsZombie(70, 0));
    EXPECT_FALSE(voice->IsLive());
}

TEST_F(VoiceTest, InitRefusesANullSample)
{
    ZVoice voice;
    EXPECT_FALSE(voice.Init(nullptr, 60, 100, 0));
    EXPECT_FALSE(voice.IsLive());
    float l = 7.0f, r = 7.0f;
    EXPECT_FALSE(voice.GetNextFrame(&l, &r));
    EXPECT_EQ(l, 7.0f); // untouched when not live
}
