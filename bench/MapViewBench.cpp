// How fast the map view redraws a group of about 1,000 samples: each layout is
// painted into an image of a typical map size and the frames per second are
// printed (display rate is 60). Run it under a display or xvfb-run.
#include "document/CUIListener.h"
#include "views/CMapping.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace
{
constexpr int mapWidth = 1280;
constexpr int mapHeight = 742;

// The map only reads the instrument and asks whether it is busy.
class IdleListener : public CUIListener
{
public:
    void AddSamples(int, const juce::StringArray&) override {}
    void DeleteSample(ZSample*, bool) override {}
    void DeleteGroup(ZGroup*) override {}
    void ToggleGroupSelection(ZGroup*) override {}
    void NamesChanged() override {}
    void CurrentGroupChanged() override {}
    void SampleSelectionChanged(bool) override {}
    void SampleMappingChanged(bool, const juce::String&) override {}
    void SamplePropertyChanged(bool, const juce::String&) override {}
    void SampleRangeChanged(const juce::String&) override {}
    void InstrumentPropertyChanged(const juce::String&) override {}
    void ChangeSampleMappings(const std::vector<CSampleMappingEdit>&, const juce::String&) override {}
    void MoveGroup(int, int) override {}
    void DeleteClientSamples() override {}
    bool IsInstrumentBusy() const override { return false; }
};

// A short mono WAV whose name is as long as a real sample's.
juce::File WriteSampleFile(const juce::File& folder)
{
    const juce::File file = folder.getChildFile("Grand Piano_C#3_mf_rr1.wav");
    juce::AudioBuffer<float> frames(1, 64);
    frames.clear();
    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatWriter> writer(
        format.createWriterFor(new juce::FileOutputStream(file), 44100.0, 1, 16, {}, 0));
    if (writer != nullptr) writer->writeFromAudioSampleBuffer(frames, 0, frames.getNumSamples());
    return file;
}

struct Layout
{
    const char* description;
    std::function<tagZUL_Rect(int)> zone; // of sample i
    int count;
};

struct Timing
{
    double firstFrameMilliseconds; // names are rendered once, at the first paint
    double changedPerSecond;       // repaints after a zone moved (as while dragging)
    double unchangedPerSecond;     // repaints of the same content (lasso, other windows)
};

// snapshot: where to keep the first frame as PNG (none when empty). moved: a
// sample whose key range is nudged back and forth before each changed frame.
Timing TimePainting(CMapping& map, ZSample& moved, const juce::File& snapshot)
{
    using Clock = std::chrono::steady_clock;
    juce::Image image(juce::Image::RGB, mapWidth, mapHeight, true);
    const auto paint = [&]
    {
        juce::Graphics g(image);
        map.paintEntireComponent(g, false);
    };
    const auto firstStart = Clock::now();
    paint();
    const auto firstFrame = Clock::now() - firstStart;
    if (snapshot != juce::File())
    {
        juce::FileOutputStream stream(snapshot);
        stream.setPosition(0);
        stream.truncate();
        juce::PNGImageFormat().writeImageToStream(image, stream);
    }

    const auto framesPerSecond = [&](bool change)
    {
        constexpr auto minimumTime = std::chrono::milliseconds(1500);
        int frames = 0;
        const auto start = Clock::now();
        auto elapsed = Clock::duration::zero();
        while (elapsed < minimumTime)
        {
            if (change)
            {
                const int step = frames % 2 == 0 ? 1 : -1;
                moved.record.keyLow += step;
                moved.record.keyHigh += step;
            }
            paint();
            ++frames;
            elapsed = Clock::now() - start;
        }
        return frames / std::chrono::duration<double>(elapsed).count();
    };
    const double changed = framesPerSecond(true);
    return {std::chrono::duration<double, std::milli>(firstFrame).count(), changed, framesPerSecond(false)};
}
} // namespace

// With an argument n, only the n-th layout (from 1) runs; with a folder as the
// second argument, each layout's first frame is kept there as a PNG to look at.
int main(int argc, char** argv)
{
    const int only = argc > 1 ? std::atoi(argv[1]) : 0;
    const juce::File snapshots = argc > 2 ? juce::File(argv[2]) : juce::File();
    const juce::ScopedJuceInitialiser_GUI framework;
    const juce::TemporaryFile folderName;
    const juce::File folder = folderName.getFile();
    folder.createDirectory();
    const std::string path = WriteSampleFile(folder).getFullPathName().toStdString();

    const Layout layouts[] = {
        {"128 keys x 8 velocity layers (names hidden)",
         [](int i) {
             return tagZUL_Rect{i % 128, i % 128, (i / 128) * 16 + 15, (i / 128) * 16};
         },
         1024},
        {"32 four-key zones x 31 velocity layers (names shown)",
         [](int i) {
             return tagZUL_Rect{(i % 32) * 4, (i % 32) * 4 + 3, (i / 32) * 4 + 3, (i / 32) * 4};
         },
         992},
        {"64 two-key zones x 16 velocity layers (names shown)",
         [](int i) {
             return tagZUL_Rect{(i % 64) * 2, (i % 64) * 2 + 1, (i / 64) * 8 + 7, (i / 64) * 8};
         },
         1024},
        {"1000 zones over the whole map (worst case)",
         [](int) {
             return tagZUL_Rect{0, 127, 127, 0};
         },
         1000},
    };

    for (int index = 1; index <= static_cast<int>(std::size(layouts)); ++index)
    {
        const Layout& layout = layouts[index - 1];
        if (only != 0 && only != index) continue;
        ZInstrument instrument;
        instrument.record.diskStreaming = 0;
        ZGroup* group = instrument.GetCurrentClientGroup();
        for (int i = 0; i < layout.count; ++i)
            if (ZSample* sample = instrument.CreateSample(path, layout.zone(i), 60))
                group->AddSample(sample, false);
        group->UpdateSampleMapping();
        IdleListener listener;
        CMapping map(instrument, listener);
        map.setSize(mapWidth, mapHeight);
        const Timing timing = TimePainting(
            map, *group->GetSample(group->GetSampleCount() / 2),
            snapshots == juce::File() ? juce::File()
                                      : snapshots.getChildFile("layout" + juce::String(index) + ".png"));
        std::printf("%-55s %5d samples  first frame %6.1f ms  changed %6.1f/s  unchanged %6.1f/s\n",
                    layout.description, group->GetSampleCount(), timing.firstFrameMilliseconds,
                    timing.changedPerSecond, timing.unchangedPerSecond);
    }
    folder.deleteRecursively();
    return 0;
}
