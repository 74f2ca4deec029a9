// Rendering cost of the audio loop with many sounding voices: the baseline for
// later optimisation of the frame loop.
#include "Fixtures.h"

#include <ZUL/ZUL.h>
#include <ZUL/ZVoice.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{

constexpr int BlockFrames = 512;
constexpr int SampleFrames = 88200;

// A memory-mode instrument whose voice pool is sized for the benchmark.
class BenchInstrument : public ZInstrument
{
public:
    explicit BenchInstrument(int voices)
    {
        record.diskStreaming = record.diskStreamingPending = 0;
        record.maxVoices = record.maxVoicesPending = voices;
        CreateVoices();
    }
};

// Stereo, looping, so that every voice keeps sounding for the whole run.
std::string WriteTone(const fixtures::TempFolder& folder)
{
    std::vector<int16_t> values(2 * SampleFrames);
    for (int i = 0; i < SampleFrames; ++i)
    {
        values[2 * i] = static_cast<int16_t>(std::sin(i * 0.031) * 9000);
        values[2 * i + 1] = static_cast<int16_t>(std::sin(i * 0.029) * 9000);
    }
    const std::string path = folder.File("tone.wav");
    fixtures::WriteWav16(path, values, 2, 44100, 60, fixtures::WavLoop{1000, SampleFrames - 1000});
    return path;
}

// Renders blocks with every voice of the pool sounding: one note per voice, or
// two stacked samples per note beyond 128 voices. Notes lie off the root, so
// every voice interpolates.
void RenderVoices(benchmark::State& state)
{
    const int voices = static_cast<int>(state.range(0));
    const int quality = static_cast<int>(state.range(1));
    fixtures::TempFolder folder;
    const std::string path = WriteTone(folder);

    BenchInstrument instrument(voices);
    instrument.record.resampleQuality = quality;
    instrument.record.lfoDepth = 0.2f; // vibrato: increments change every frame
    instrument.record.reverbAmount = 0.2f;
    instrument.record.filterType = ZUL_FilterLowPass;
    instrument.record.filterCutoff = 0.5f;
    instrument.UpdateProperty();
    const int layers = voices > 128 ? 2 : 1;
    for (int layer = 0; layer < layers; ++layer)
    {
        ZSample* sample = instrument.CreateSample(path, {0, 127, 127, 0}, 60);
        instrument.GetGroup(0)->AddSample(sample);
    }

    std::vector<float> buffers(2 * BlockFrames);
    float* channels[] = {buffers.data(), buffers.data() + BlockFrames};
    for (int n = 0; n < voices / layers; ++n)
        instrument.AddMIDIMessage(0x90, 0, static_cast<uint8_t>(30 + n % 64), 100, n % BlockFrames);
    instrument.ProcessAudio(channels, 2, BlockFrames);

    int live = 0;
    for (int i = 0; i < instrument.GetVoiceCount(); ++i)
        live += instrument.GetVoice(i)->IsLive() ? 1 : 0;
    if (live != voices) state.SkipWithError("not every voice is sounding");

    for (auto _ : state)
    {
        instrument.ProcessAudio(channels, 2, BlockFrames);
        benchmark::DoNotOptimize(buffers.data());
    }
    state.SetItemsProcessed(state.iterations() * BlockFrames);
    state.counters["voices"] = live;
}

} // namespace

// About three seconds of audio per run at the least; quality 0 Low, 2 High.
BENCHMARK(RenderVoices)
    ->Args({64, 2})
    ->Args({256, 2})
    ->Args({64, 0})
    ->Args({256, 0})
    ->MinTime(2.0)
    ->Unit(benchmark::kMicrosecond);
