// Rendering cost of the audio loop with many sounding voices, per kind of sound,
// quality and instruction set of the block kernels.
#include "support/TempFolder.h"
#include "support/WavWriter.h"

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

// Looping, so that every voice keeps sounding for the whole run.
std::string WriteTone(const support::TempFolder& folder, int channels)
{
    std::vector<int16_t> values;
    for (int i = 0; i < SampleFrames; ++i)
    {
        values.push_back(static_cast<int16_t>(std::sin(i * 0.031) * 9000));
        if (channels == 2) values.push_back(static_cast<int16_t>(std::sin(i * 0.029) * 9000));
    }
    const std::string path = folder.File("tone.wav");
    support::WriteWav16(path, values, channels, 44100, 60, support::WavLoop{1000, SampleFrames - 1000});
    return path;
}

// Renders blocks with every voice of the pool sounding: one note per voice, or
// two stacked samples per note beyond 128 voices. Notes lie off the root, so
// every voice interpolates. Arguments: voices, quality, the kind of sound (0 a
// stereo sample with vibrato, so increments change every frame, filter and
// reverb; 1 a mono sample at constant pitch, no effects) and the kernels'
// instruction set (0 baseline, 1 AVX2, 2 AVX-512).
void RenderVoices(benchmark::State& state)
{
    const int voices = static_cast<int>(state.range(0));
    const int quality = static_cast<int>(state.range(1));
    const bool steady = state.range(2) == 1;
    if (!ZVoice::SelectKernelSet(static_cast<ZVoice::KernelSet>(state.range(3))))
    {
        state.SkipWithError("the processor lacks this instruction set");
        return;
    }
    support::TempFolder folder;
    const std::string path = WriteTone(folder, steady ? 1 : 2);

    BenchInstrument instrument(voices);
    instrument.record.resampleQuality = quality;
    if (!steady)
    {
        instrument.record.lfoDepth = 0.2f;
        instrument.record.reverbAmount = 0.2f;
        instrument.record.filterType = ZUL_FilterLowPass;
        instrument.record.filterCutoff = 0.5f;
    }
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
    // Seconds of one voice rendered per second of processor time, at 44.1 kHz.
    state.counters["voice_s_per_cpu_s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * BlockFrames * live / 44100.0, benchmark::Counter::kIsRate);
    ZVoice::SelectKernelSet(ZVoice::KernelSet::Best);
}

} // namespace

// Quality 0 Low, 1 Mid, 2 High.
BENCHMARK(RenderVoices)
    ->Args({64, 2, 0, 2})
    ->Args({256, 2, 0, 2})
    ->Args({256, 0, 0, 2})
    ->Args({64, 2, 1, 2})
    ->Args({256, 2, 1, 2})
    ->Args({256, 1, 1, 2})
    ->Args({256, 0, 1, 2})
    ->Args({256, 2, 1, 1})
    ->Args({256, 2, 1, 0})
    ->Args({256, 0, 1, 1})
    ->Args({256, 0, 1, 0})
    ->MinTime(2.0)
    ->Unit(benchmark::kMicrosecond);
