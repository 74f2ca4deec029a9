// Sample buffers: memory and head buffers, the looping fill, frame access and range clamping.
#include "support/TempFolder.h"
#include "support/WavWriter.h"

#include <ZUL/ZUL.h>

#include <gtest/gtest.h>

#include <memory>

namespace
{
struct SampleBuffers : ::testing::Test
{
    support::TempFolder folder;
    ZInstrument instrument;
    std::string wav = folder.File("ramp.wav");

    // Applied settings are what new samples are built with.
    std::unique_ptr<ZSample> Make(bool streaming, int headLength, bool sixteenBit = true)
    {
        instrument.record.diskStreaming = streaming;
        instrument.record.bufferSize = headLength;
        instrument.record.precision = sixteenBit;
        auto sample = std::make_unique<ZSample>(&instrument, wav);
        EXPECT_TRUE(sample->IsReady());
        return sample;
    }

    static float Left(const ZSample& sample, uint64_t frame)
    {
        float left, right;
        sample.GetFrame(frame, &left, &right);
        EXPECT_EQ(left, right); // mono fixtures give the same value on both sides
        return left;
    }
};

constexpr float Unit = 1.0f / 32768.0f;
} // namespace

TEST_F(SampleBuffers, MemoryBufferHoldsAllFramesAtEitherPrecision)
{
    support::WriteWav16(wav, support::Ramp(1000, 16));
    for (bool sixteenBit : {true, false})
    {
        auto sample = Make(false, 44100, sixteenBit);
        EXPECT_EQ(sample->GetBufferFrames(), 1000u);
        EXPECT_FLOAT_EQ(Left(*sample, 0), 0.0f);
        EXPECT_FLOAT_EQ(Left(*sample, 500), 500 * 16 * Unit);
        EXPECT_FLOAT_EQ(Left(*sample, 5000), 999 * 16 * Unit); // clamped to the last frame
        EXPECT_FALSE(sample->GetSoundFile()->IsOpen());        // closed between fills
    }
}

TEST_F(SampleBuffers, StereoFramesAreInterleaved)
{
    std::vector<int16_t> values;
    for (int i = 0; i < 10; ++i)
    {
        values.push_back(static_cast<int16_t>(i));
        values.push_back(static_cast<int16_t>(-i));
    }
    support::WriteWav16(wav, values, 2);
    auto sample = Make(false, 44100);
    EXPECT_FALSE(sample->IsMono());
    float left, right;
    sample->GetFrame(7, &left, &right);
    EXPECT_FLOAT_EQ(left, 7 * Unit);
    EXPECT_FLOAT_EQ(right, -7 * Unit);
}

TEST_F(SampleBuffers, HeadBufferWrapsIntoTheLoop)
{
    // Loop 30..50 (end exclusive) inside a head of 100 frames: 50 frames up to
    // the loop end, two whole passes of 20, then 10 frames of a third pass.
    support::WriteWav16(wav, support::Ramp(1000), 1, 44100, std::nullopt, support::WavLoop{30, 50});
    auto sample = Make(true, 100);
    ASSERT_EQ(sample->GetBufferFrames(), 100u);
    std::vector<int> expected;
    for (int i = 0; i < 50; ++i)
        expected.push_back(i);
    for (int pass = 0; pass < 3; ++pass)
        for (int i = 30; i < 50 && expected.size() < 100; ++i)
            expected.push_back(i);
    for (int i = 0; i < 100; ++i)
        ASSERT_FLOAT_EQ(Left(*sample, i), expected[i] * Unit) << "frame " << i;
    EXPECT_FLOAT_EQ(Left(*sample, 100), expected[99] * Unit);

    // The fill reports where the next one continues, and a fill from there follows on.
    std::vector<int16_t> half(100);
    EXPECT_EQ(sample->FillDSBuffer(0, 100, half.data()), 40u);
    EXPECT_EQ(sample->FillDSBuffer(40, 100, half.data()), 40u); // 10 + 4 x 20 + 10 frames
    EXPECT_EQ(half[0], 40);
    EXPECT_EQ(half[10], 30);
    EXPECT_EQ(half[99], 39);
    EXPECT_GT(sample->GetLastActivityTime(), 0.0);
}

TEST_F(SampleBuffers, LoopingFillSurvivesEmptyLoopsAndPositionsPastTheLoop)
{
    support::WriteWav16(wav, support::Ramp(1000));
    auto sample = Make(true, 64);
    sample->record.loopMode = ZUL_LoopUntilEnd;
    std::vector<int16_t> half(64, -1);

    sample->record.loopStart = sample->record.loopEnd = 100; // empty loop: plays straight through
    EXPECT_EQ(sample->FillDSBuffer(80, 64, half.data()), 144u);
    EXPECT_EQ(half[63], 143);

    sample->record.loopStart = 10;
    sample->record.loopEnd = 20; // the position lies beyond the loop: continue at its start
    EXPECT_EQ(sample->FillDSBuffer(500, 64, half.data()), 14u);
    EXPECT_EQ(half[0], 10);
    EXPECT_EQ(half[63], 13);

    // A fill reaching the end of the file advances only by the frames read.
    sample->record.loopMode = ZUL_NoLoop;
    EXPECT_EQ(sample->FillDSBuffer(980, 64, half.data()), 1000u);
}

TEST_F(SampleBuffers, UpdateSampleRangeClampsToTheFile)
{
    support::WriteWav16(wav, support::Ramp(100));
    struct Case
    {
        uint64_t start, end, loopStart, loopEnd;
        uint64_t wantStart, wantEnd, wantLoopStart, wantLoopEnd;
    };
    const Case cases[] = {
        {0, 99, 0, 99, 0, 99, 0, 99},       // already valid
        {0, 0, 0, 0, 0, 1, 0, 1},           // end 0 becomes 1, loop end 0 becomes 1
        {150, 500, 0, 600, 98, 99, 98, 99}, // beyond the file
        {50, 40, 10, 90, 39, 40, 39, 40},   // start at or beyond end
        {10, 90, 60, 60, 10, 90, 59, 60},   // loop start at loop end
        {10, 90, 5, 20, 10, 90, 10, 20},    // loop start before start
    };
    auto sample = Make(false, 44100);
    for (const Case& c : cases)
    {
        tagZUL_SampleRecord& r = sample->record;
        r.sampleStart = c.start;
        r.sampleEnd = c.end;
        r.loopStart = c.loopStart;
        r.loopEnd = c.loopEnd;
        sample->UpdateSampleRange();
        EXPECT_EQ(r.sampleStart, c.wantStart) << c.start << "," << c.end;
        EXPECT_EQ(r.sampleEnd, c.wantEnd) << c.start << "," << c.end;
        EXPECT_EQ(r.loopStart, c.wantLoopStart) << c.loopStart << "," << c.loopEnd;
        EXPECT_EQ(r.loopEnd, c.wantLoopEnd) << c.loopStart << "," << c.loopEnd;
    }
}

TEST_F(SampleBuffers, StreamedRangeChangeRefreshesTheHeadInPlace)
{
    support::WriteWav16(wav, support::Ramp(1000));
    auto sample = Make(true, 50);
    const int16_t* before = sample->GetBuffer16();
    sample->record.sampleStart = 300;
    sample->UpdateSampleRange();
    EXPECT_EQ(sample->GetBuffer16(), before); // same allocation: a playing voice never reads freed memory
    EXPECT_FLOAT_EQ(Left(*sample, 0), 300 * Unit);
    EXPECT_FLOAT_EQ(Left(*sample, 49), 349 * Unit);
}

TEST_F(SampleBuffers, SettingsAreFixedWhenTheSampleIsBuilt)
{
    support::WriteWav16(wav, support::Ramp(100));
    auto sample = Make(false, 44100, true);
    instrument.record.precisionPending = 0;
    instrument.record.diskStreamingPending = 1;
    sample->UpdateSampleRange();
    EXPECT_FALSE(sample->IsStreaming());
    EXPECT_TRUE(sample->Is16Bit());
    EXPECT_EQ(sample->GetBufferFrames(), 100u);
}

TEST_F(SampleBuffers, RangeUpdateRefillsTheHeadOnlyWhenItsRangeChanged)
{
    static double now = 1.0;
    ZULUtil::SetTimeSource([] { return now; });
    support::WriteWav16(wav, support::Ramp(1000));
    auto sample = Make(true, 50);
    EXPECT_EQ(sample->GetLastActivityTime(), 1.0);
    now = 2.0;
    sample->record.gain = -6.0f; // not part of the head's content
    sample->UpdateSampleRange();
    EXPECT_EQ(sample->GetLastActivityTime(), 1.0);
    sample->record.sampleStart = 10;
    sample->UpdateSampleRange();
    EXPECT_EQ(sample->GetLastActivityTime(), 2.0);
    EXPECT_FLOAT_EQ(Left(*sample, 0), 10 * Unit);
    ZULUtil::SetTimeSource(nullptr);
}
