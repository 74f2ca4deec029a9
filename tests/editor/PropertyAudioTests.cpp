// The sound follows the property rows: "Volume", "Pan", a sample's "Tune" and a
// loop point changed through the main component's rows while the instrument
// renders, measured on the rendered output.
#include "PropertyFixture.h"
#include "properties/PropertySections.h"
#include "support/WavWriter.h"

#include <cmath>

namespace
{
using namespace PropertyInput;
constexpr int rate = 44100;
constexpr int toneFrames = rate;
constexpr double toneHz = 441.0; // 100 frames a period
constexpr int rootKey = 69;

struct Block
{
    std::vector<float> left, right;
};

double Rms(const std::vector<float>& values)
{
    double sum = 0.0;
    for (float v : values)
        sum += static_cast<double>(v) * v;
    return std::sqrt(sum / static_cast<double>(values.size()));
}

// Upward zero crossings per second.
double Frequency(const std::vector<float>& values)
{
    int crossings = 0;
    for (size_t i = 1; i < values.size(); ++i)
        if (values[i - 1] < 0.0f && values[i] >= 0.0f) ++crossings;
    return crossings * static_cast<double>(rate) / static_cast<double>(values.size());
}
} // namespace

class PropertyAudio : public PropertyFixture
{
protected:
    // One sample of the given frames, over every key, looped over the whole
    // file, with a flat envelope; the client sample of the current group.
    void UseSample(const std::vector<int16_t>& values)
    {
        ZInstrument& instrument = main->GetInstrument();
        const juce::File file = File("tone.wav");
        support::WriteWav16(file.getFullPathName().toStdString(), values);
        instrument.SetBypass(true);
        CurrentGroup()->RemoveAllSamples();
        ZSample* sample =
            instrument.CreateSample(file.getFullPathName().toStdString(), {0, 127, 127, 0}, rootKey);
        ASSERT_NE(sample, nullptr);
        auto& r = sample->record;
        r.loopMode = ZUL_LoopUntilEnd;
        r.loopStart = 0;
        r.loopEnd = values.size();
        r.attackTime = r.decayTime = r.releaseTime = 0.0f;
        r.sustainLevel = 0.0f;
        CurrentGroup()->AddSample(sample);
        instrument.SetBypass(false);
        instrument.SetSampleRate(static_cast<float>(rate));
        sample->UpdateProperty();
        instrument.UpdateProperty();
        SelectSamples(1);
    }

    Block Render(int frames)
    {
        Block block{std::vector<float>(static_cast<size_t>(frames)),
                    std::vector<float>(static_cast<size_t>(frames))};
        float* channels[] = {block.left.data(), block.right.data()};
        main->GetInstrument().ProcessAudio(channels, 2, frames, true);
        return block;
    }

    void Note(bool on)
    {
        main->GetInstrument().AddMIDIMessage(on ? 0x90 : 0x80, 0, rootKey, on ? 127 : 0, 0);
    }
};

TEST_F(PropertyAudio, VolumePanAndTuneFollowTheRows)
{
    std::vector<int16_t> tone(toneFrames);
    for (int i = 0; i < toneFrames; ++i)
        tone[static_cast<size_t>(i)] = static_cast<int16_t>(
            16000.0 * std::sin(2.0 * juce::MathConstants<double>::pi * toneHz * i / rate));
    UseSample(tone);
    Note(true);
    Render(1024);
    const Block before = Render(4410);
    ASSERT_GT(Rms(before.left), 0.05);
    EXPECT_NEAR(Rms(before.right) / Rms(before.left), 1.0, 0.01);
    EXPECT_NEAR(Frequency(before.left), toneHz, 5.0);

    // -6 dB: the gain ramps to 10^(-6/20) within about 100 frames.
    Type(*Row(PropertySections::instrumentTitle, "Volume"), "-6");
    Render(256);
    const Block quieter = Render(4410);
    EXPECT_NEAR(Rms(quieter.left) / Rms(before.left), std::pow(10.0, -6.0 / 20.0), 0.01);

    // Pan 0.5: left gain |1 - 0.5|, right gain 1, from the next block on.
    Type(*Row(PropertySections::instrumentTitle, "Pan"), "0.5");
    const Block panned = Render(4410);
    EXPECT_NEAR(Rms(panned.left) / Rms(panned.right), 0.5, 0.01);
    EXPECT_NEAR(Rms(panned.right) / Rms(quieter.right), 1.0, 0.01);

    // +100 cents: the next note plays a semitone higher.
    Type(*Row(PropertySections::sampleTitle, "Tune"), "100");
    Note(false);
    Render(2048);
    Note(true);
    Render(512);
    EXPECT_NEAR(Frequency(Render(8820).right), toneHz * std::pow(2.0, 1.0 / 12.0), 5.0);
}

// A sample in which no stretch repeats: once "Loop End" is typed, the playing
// note repeats every loop length.
TEST_F(PropertyAudio, TypedLoopEndShortensThePlayingLoop)
{
    UseSample(support::TestTone(toneFrames));
    Note(true);
    Render(512);
    constexpr int loopLength = 1000;
    const auto repeatsEvery = [](const std::vector<float>& out, int period)
    {
        for (size_t i = 0; i + static_cast<size_t>(period) < out.size(); ++i)
            if (std::fabs(out[i] - out[i + static_cast<size_t>(period)]) > 1e-4f) return false;
        return true;
    };
    EXPECT_FALSE(repeatsEvery(Render(3000).left, loopLength));

    Type(*Row(PropertySections::sampleTitle, "Loop End"), juce::String(loopLength));
    EXPECT_EQ(CurrentGroup()->GetSample(0)->record.loopEnd, static_cast<uint64_t>(loopLength));
    Render(2 * loopLength); // the voice reaches the new loop
    EXPECT_TRUE(repeatsEvery(Render(3000).left, loopLength));
}
