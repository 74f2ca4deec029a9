// Shared set-up of the playback tests: a memory-mode instrument whose protected
// steps are reachable, an injectable clock, sample fixtures and block rendering.
#pragma once

#include "support/TempFolder.h"
#include "support/WavWriter.h"

#include <ZUL/ZUL.h>
#include <ZUL/ZVoice.h>

#include <gtest/gtest.h>

#include <vector>

namespace playback
{

// The clock every playback test runs on (milliseconds).
inline double fakeNow = 0.0;
inline double FakeClock()
{
    return fakeNow;
}

// An instrument that holds its samples in memory, with a pool of plain voices.
class TestInstrument : public ZInstrument
{
public:
    explicit TestInstrument(int voices = 32)
    {
        record.diskStreaming = record.diskStreamingPending = 0;
        record.maxVoices = record.maxVoicesPending = voices;
        CreateVoices();
    }

    using ZInstrument::CreateVoices;
    using ZInstrument::FindAvailableVoice;
    using ZInstrument::FindNoteOffVoice;
    using ZInstrument::ResetControllers;

    ZGroup* Group(int index = 0) { return GetGroup(index); }

    // Adds a sample of the given file to group, mapped onto keys and velocities.
    ZSample* Add(ZGroup* group, const std::string& path, uint8_t root = 60,
                 tagZUL_Rect rect = {0, 127, 127, 0})
    {
        ZSample* sample = CreateSample(path, rect, root);
        EXPECT_NE(sample, nullptr) << path;
        if (sample)
        {
            group->AddSample(sample);
            group->UpdateSampleMapping();
        }
        return sample;
    }

    void NoteOn(uint8_t note, uint8_t velocity = 127, int offset = 0, uint8_t channel = 0)
    {
        AddMIDIMessage(0x90, channel, note, velocity, offset);
    }
    void NoteOff(uint8_t note, int offset = 0, uint8_t channel = 0)
    {
        AddMIDIMessage(0x80, channel, note, 0, offset);
    }
    void Controller(uint8_t number, uint8_t value, int offset = 0)
    {
        AddMIDIMessage(0xB0, 0, number, value, offset);
    }

    // Renders frames into channelCount fresh channels, in one block.
    std::vector<std::vector<float>> Render(int frames, int channelCount = 2)
    {
        std::vector<std::vector<float>> out(static_cast<size_t>(channelCount),
                                            std::vector<float>(static_cast<size_t>(frames)));
        std::vector<float*> pointers;
        for (auto& channel : out)
            pointers.push_back(channel.data());
        ProcessAudio(pointers.data(), channelCount, frames);
        return out;
    }

    // Live voices playing note, in voice order.
    std::vector<ZVoice*> VoicesOf(uint8_t note)
    {
        std::vector<ZVoice*> found;
        for (int i = 0; i < GetVoiceCount(); ++i)
            if (GetVoice(i)->IsLive() && GetVoice(i)->GetNote() == note) found.push_back(GetVoice(i));
        return found;
    }

    int LiveVoiceCount()
    {
        int count = 0;
        for (int i = 0; i < GetVoiceCount(); ++i)
            count += GetVoice(i)->IsLive() ? 1 : 0;
        return count;
    }
};

// Installs the fake clock at time 0 for the duration of a test.
struct PlaybackTest : ::testing::Test
{
    support::TempFolder folder;

    void SetUp() override
    {
        fakeNow = 0.0;
        ZULUtil::SetTimeSource(FakeClock);
    }
    void TearDown() override { ZULUtil::SetTimeSource(nullptr); }

    // A mono 16-bit file whose frame i holds values[i].
    std::string Wav(const std::string& name, const std::vector<int16_t>& values, int sampleRate = 44100)
    {
        const std::string path = folder.File(name);
        support::WriteWav16(path, values, 1, sampleRate);
        return path;
    }
    std::string Constant(const std::string& name, int16_t value, size_t frames = 20000)
    {
        return Wav(name, std::vector<int16_t>(frames, value));
    }
};

inline float Value16(int value)
{
    return static_cast<float>(value) / 32768.0f;
}

} // namespace playback
