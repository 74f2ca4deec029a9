// Disk streaming: the streaming voice's half buffers against memory playback,
// the worker's refills, underruns, and the worker shared between instruments.
#include "support/TempFolder.h"
#include "support/WavWriter.h"

#include <ZUL/ZDSVoice.h>
#include <ZUL/ZUL.h>
#include <ZUL/ZVoice.h>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <vector>

namespace
{

constexpr uint8_t Root = 60;
constexpr float Unit = 1.0f / 32768.0f;

struct NoteEvent
{
    int frame;
    bool on;
    uint8_t note;
};

// An instrument built with the applied settings a test chooses. Voices are
// re-created off the worker's client list, so no refill pass walks them meanwhile.
class StreamingInstrument : public ZInstrument
{
public:
    StreamingInstrument(bool streaming, int bufferSize, bool sixteenBit = true, int voices = 1)
    {
        ZULUtil::RemoveThreadClient(this);
        record.diskStreamingPending = streaming;
        record.bufferSizePending = bufferSize;
        record.precisionPending = sixteenBit;
        record.maxVoicesPending = voices;
        FlushPendingProperty();
        CreateVoices();
        ZULUtil::AddThreadClient(this);
        record.resampleQuality = ZUL_ResampleHigh;
    }
    // Off the list before this class's part is destroyed, while the worker may
    // still call ThreadProc through it.
    ~StreamingInstrument() override { ZULUtil::RemoveThreadClient(this); }

    ZSample* Add(const std::string& path)
    {
        ZSample* sample = CreateSample(path, {0, 127, 127, 0}, Root);
        EXPECT_NE(sample, nullptr) << path;
        if (!sample) return nullptr;
        sample->record.releaseTime = 1.0f; // short, so a later note finds the voice free
        sample->UpdateProperty();
        GetGroup(0)->AddSample(sample);
        GetGroup(0)->UpdateSampleMapping();
        return sample;
    }

    ZDSVoice* StreamingVoice(int index = 0) { return dynamic_cast<ZDSVoice*>(GetVoice(index)); }

    int LiveVoices()
    {
        int count = 0;
        for (int i = 0; i < GetVoiceCount(); ++i)
            count += GetVoice(i)->IsLive() ? 1 : 0;
        return count;
    }

    // Renders the left channel of `frames` frames in blocks, queueing each event
    // before the block it falls in; waits for the worker after every block when asked.
    std::vector<float> Render(int frames, int block, const std::vector<NoteEvent>& events, bool wait,
                              std::vector<float>* right = nullptr)
    {
        std::vector<float> left(static_cast<size_t>(frames)), other(static_cast<size_t>(frames));
        for (int start = 0; start < frames; start += block)
        {
            const int count = std::min(block, frames - start);
            for (const NoteEvent& e : events)
                if (e.frame >= start && e.frame < start + count)
                    AddMIDIMessage(e.on ? 0x90 : 0x80, 0, e.note, e.on ? 127 : 0, e.frame - start);
            float* channels[2] = {left.data() + start, other.data() + start};
            ProcessAudio(channels, 2, count);
            if (wait) ZULUtil::WaitForRefills();
        }
        if (right) *right = other;
        return left;
    }
};

// A mono ramp (frame i holds i) or a stereo one (left i, right -i).
std::vector<int16_t> RampValues(int frames, int channels)
{
    std::vector<int16_t> values;
    for (int i = 0; i < frames; ++i)
    {
        values.push_back(static_cast<int16_t>(i));
        if (channels == 2) values.push_back(static_cast<int16_t>(-i));
    }
    return values;
}

// Index of the first frame where the two renders differ, or -1.
int FirstDifference(const std::vector<float>& a, const std::vector<float>& b)
{
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return static_cast<int>(i);
    return -1;
}

// A thread client that holds the worker inside its pass until released.
class WorkerBlocker : public ZULThreadClient
{
public:
    WorkerBlocker()
    {
        ZULUtil::AddThreadClient(this);
        ZULUtil::SignalEvent(ZULUtil::Event);
        std::unique_lock<std::mutex> guard(mutex);
        changed.wait(guard, [this] { return inside; });
    }
    ~WorkerBlocker() override
    {
        Release();
        ZULUtil::RemoveThreadClient(this); // waits for a pass in progress
    }
    void Release()
    {
        std::lock_guard<std::mutex> guard(mutex);
        holding = false;
        changed.notify_all();
    }
    // After Release: waits until the worker has finished a pass besides the one
    // it was held in.
    void WaitForPass()
    {
        std::unique_lock<std::mutex> guard(mutex);
        const int target = passes + (inside ? 2 : 1);
        ZULUtil::SignalEvent(ZULUtil::Event);
        changed.wait(guard, [&] { return passes >= target && !inside; });
    }
    void ThreadProc() override
    {
        std::unique_lock<std::mutex> guard(mutex);
        inside = true;
        changed.notify_all();
        changed.wait(guard, [this] { return !holding; });
        inside = false;
        ++passes;
        changed.notify_all();
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    bool holding = true;
    bool inside = false;
    int passes = 0;
};

struct Streaming : ::testing::Test
{
    support::TempFolder folder;
};

} // namespace

// With a wait for the worker after every block, streaming plays exactly what
// memory mode plays: across half boundaries (interpolation reads the saved
// frame before index 0 and the first frames of the next half), through loops
// that wrap inside the head buffer or later, to the sample end, and for a
// second note on the same voice.
TEST_F(Streaming, RendersLikeMemoryMode)
{
    constexpr int Buffer = 1000;
    const struct
    {
        const char* name;
        int frames;
        int channels;
        std::optional<support::WavLoop> loop;
        int semitones;
        bool sixteenBit;
        int block;
    } cases[] = {
        {"long mono ramp", 20000, 1, std::nullopt, 0, true, 512},
        {"stereo an octave up", 20000, 2, std::nullopt, 12, true, 250},
        {"fractional pitch, file ends inside a half", 20500, 1, std::nullopt, 7, true, 300},
        {"fractional pitch, file ends on a half boundary", 3000, 2, std::nullopt, -5, true, 512},
        {"loop ends inside the head buffer", 20000, 1, support::WavLoop{300, 700}, 0, true, 512},
        {"loop beyond the head buffer", 20000, 2, support::WavLoop{5000, 7000}, 0, true, 333},
        {"32-bit precision", 20000, 1, std::nullopt, 0, false, 512},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string wav = folder.File("ramp.wav");
        support::WriteWav16(wav, RampValues(c.frames, c.channels), c.channels, 44100, std::nullopt, c.loop);
        const uint8_t note = static_cast<uint8_t>(Root + c.semitones);
        // Looping notes are held, released and played again on the same voice.
        const bool looping = c.loop.has_value();
        const std::vector<NoteEvent> events =
            looping ? std::vector<NoteEvent>{{0, true, note}, {6000, false, note}, {7000, true, note}}
                    : std::vector<NoteEvent>{{0, true, note}};
        const int frames = looping ? 12000 : c.frames * 2 + 100;

        StreamingInstrument memory(false, Buffer, c.sixteenBit);
        ASSERT_NE(memory.Add(wav), nullptr);
        std::vector<float> memoryRight;
        const std::vector<float> expected = memory.Render(frames, c.block, events, false, &memoryRight);

        const uint64_t underruns = ZULUtil::GetUnderrunCount();
        StreamingInstrument streaming(true, Buffer, c.sixteenBit);
        ASSERT_NE(streaming.Add(wav), nullptr);
        ASSERT_NE(streaming.StreamingVoice(), nullptr);
        std::vector<float> right;
        const std::vector<float> left = streaming.Render(frames, c.block, events, true, &right);

        EXPECT_EQ(FirstDifference(left, expected), -1);
        EXPECT_EQ(FirstDifference(right, memoryRight), -1);
        EXPECT_EQ(ZULUtil::GetUnderrunCount(), underruns);
        EXPECT_EQ(streaming.LiveVoices(), looping ? 1 : 0); // a plain sample ends at its end
        EXPECT_NE(expected[100], 0.0f);                     // the fixture does play
    }
}

// Where the head buffer and the first halves meet inside a loop, the stream
// carries on through the loop frame by frame; a plain sample ends at its last
// frame even when the fills near the end read fewer frames.
TEST_F(Streaming, FillsContinueWhereTheHeadBufferStopped)
{
    const struct
    {
        const char* name;
        std::optional<support::WavLoop> loop;
        int fileFrames;
    } cases[] = {
        {"loop 300..700 within the first 1000 frames", support::WavLoop{300, 700}, 5000},
        {"no loop, 2500 frames", std::nullopt, 2500},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string wav = folder.File("ramp.wav");
        support::WriteWav16(wav, support::Ramp(static_cast<size_t>(c.fileFrames)), 1, 44100, std::nullopt,
                            c.loop);
        StreamingInstrument instrument(true, 1000);
        ASSERT_NE(instrument.Add(wav), nullptr);
        const std::vector<float> out = instrument.Render(4000, 500, {{0, true, Root}}, true);

        for (int f = 0; f < 4000; ++f)
        {
            int value;
            if (c.loop)
                value = f < 700 ? f : 300 + (f - 700) % 400;
            else
                value = f < c.fileFrames - 2
                            ? f
                            : 0; // sample end = last frame, and the step onto it ends the voice
            ASSERT_EQ(out[static_cast<size_t>(f)], value * Unit) << "frame " << f;
        }
        EXPECT_EQ(instrument.LiveVoices(), c.loop ? 1 : 0);
    }
}

// A worker that cannot keep up: a half that playback enters before its refill
// counts as an underrun and plays silence, never the half's older data; once
// the worker catches up the stream plays on in place.
TEST_F(Streaming, StarvedWorkerCountsUnderrunsAndPlaysSilence)
{
    const std::string wav = folder.File("ramp.wav");
    support::WriteWav16(wav, support::Ramp(20000));
    StreamingInstrument instrument(true, 1000);
    ASSERT_NE(instrument.Add(wav), nullptr);
    ZDSVoice* voice = instrument.StreamingVoice();
    ASSERT_NE(voice, nullptr);
    const uint64_t underruns = ZULUtil::GetUnderrunCount();

    std::vector<float> out;
    {
        WorkerBlocker blocker;
        out = instrument.Render(3500, 500, {{0, true, Root}}, false);
        EXPECT_EQ(voice->GetPendingRefills(), 4u);              // regions 1 to 4
        EXPECT_EQ(ZULUtil::GetUnderrunCount() - underruns, 3u); // regions 1, 2 and 3 entered
    }
    for (int f = 0; f < 3500; ++f)
        ASSERT_EQ(out[static_cast<size_t>(f)], f < 1000 ? f * Unit : 0.0f) << "frame " << f;

    ZULUtil::WaitForRefills();
    EXPECT_EQ(voice->GetPendingRefills(), 0u);
    const std::vector<float> later = instrument.Render(1000, 500, {}, true);
    for (int f = 0; f < 1000; ++f)
        ASSERT_EQ(later[static_cast<size_t>(f)], (3500 + f) * Unit) << "frame " << f;
    EXPECT_EQ(ZULUtil::GetUnderrunCount() - underruns, 3u);
}

// The worker racing playback with tiny halves and several voices: whatever it
// manages, every frame is either silence or the right frame (the ramp's value
// at the note's stream position), never stale or half-written data.
TEST_F(Streaming, RacingWorkerNeverPlaysStaleData)
{
    const std::string wav = folder.File("ramp.wav");
    support::WriteWav16(wav, support::Ramp(30000));
    StreamingInstrument instrument(true, 64, true, 4);
    instrument.record.outputLimiting = 0;
    ASSERT_NE(instrument.Add(wav), nullptr);
    // Four voices on the same note, started 50 frames apart, so the mix at
    // frame f is the sum of the served ones among f, f - 50, f - 100, f - 150.
    std::vector<NoteEvent> events;
    for (int k = 0; k < 4; ++k)
        events.push_back({50 * k, true, Root});
    const std::vector<float> out = instrument.Render(20000, 256, events, false);
    for (int f = 0; f < 20000; ++f)
    {
        bool possible = false;
        for (int mask = 0; mask < 16 && !possible; ++mask)
        {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                if ((mask >> k) & 1) sum += f - 50 * k >= 0 ? (f - 50 * k) * Unit : 1e9f;
            possible = sum == out[static_cast<size_t>(f)];
        }
        ASSERT_TRUE(possible) << "frame " << f << " value " << out[static_cast<size_t>(f)] * 32768.0f;
    }
    ZULUtil::WaitForRefills();
    for (int i = 0; i < instrument.GetVoiceCount(); ++i)
    {
        ASSERT_NE(instrument.StreamingVoice(i), nullptr);
        EXPECT_EQ(instrument.StreamingVoice(i)->GetPendingRefills(), 0u);
    }
}

// The worker serves only instruments that stream and are not bypassed.
TEST_F(Streaming, ThreadProcLeavesInstrumentAlone)
{
    const std::string wav = folder.File("ramp.wav");
    support::WriteWav16(wav, support::Ramp(5000));
    for (bool bypass : {false, true})
    {
        SCOPED_TRACE(bypass ? "bypassed" : "streaming off");
        StreamingInstrument instrument(true, 1000);
        ASSERT_NE(instrument.Add(wav), nullptr);
        ZDSVoice* voice = instrument.StreamingVoice();
        ASSERT_NE(voice, nullptr);
        {
            WorkerBlocker blocker;
            instrument.Render(10, 10, {{0, true, Root}}, false);
            ASSERT_EQ(voice->GetPendingRefills(), 2u);
            if (bypass)
                instrument.SetBypass(true);
            else
                instrument.record.diskStreaming = 0;
            instrument.ThreadProc();
            blocker.Release();
            blocker.WaitForPass(); // the worker has walked the instrument again
            EXPECT_EQ(voice->GetPendingRefills(), 2u);
        }
        ZULUtil::RemoveThreadClient(&instrument); // no pass reads the settings while they change
        instrument.SetBypass(false);
        instrument.record.diskStreaming = 1;
        instrument.ThreadProc();
        EXPECT_EQ(voice->GetPendingRefills(), 0u);
        ZULUtil::AddThreadClient(&instrument);
    }
}

// One worker per process, counted by the instruments: it outlives the first of
// two instruments and keeps serving the second; the last one stops it.
TEST_F(Streaming, InstrumentsShareOneWorker)
{
    const std::string wav = folder.File("ramp.wav");
    support::WriteWav16(wav, support::Ramp(5000));
    const int base = ZULUtil::ThreadReferenceCount;

    auto first = std::make_unique<StreamingInstrument>(true, 1000);
    auto second = std::make_unique<StreamingInstrument>(true, 1000);
    EXPECT_EQ(ZULUtil::ThreadReferenceCount, base + 2);
    ASSERT_NE(second->Add(wav), nullptr);

    first.reset();
    EXPECT_EQ(ZULUtil::ThreadReferenceCount, base + 1);
    ASSERT_NE(ZULUtil::Thread, nullptr);
    const uint64_t underruns = ZULUtil::GetUnderrunCount();
    const std::vector<float> out = second->Render(2500, 500, {{0, true, Root}}, true);
    EXPECT_EQ(out[1500], 1500 * Unit); // served by the worker
    EXPECT_EQ(ZULUtil::GetUnderrunCount(), underruns);

    second.reset();
    EXPECT_EQ(ZULUtil::ThreadReferenceCount, base);
    if (base == 0)
    {
        EXPECT_EQ(ZULUtil::Thread, nullptr);
        ZULUtil::WaitForRefills(); // nothing can be pending, and nothing to wait for
    }
}
