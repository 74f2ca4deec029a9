// `valdor render`: a Standard MIDI File played through an instrument into a WAV
// file, or standard output for "-".
#include "Commands.h"
#include "MidiFile.h"
#include "Renderer.h"
#include "platform/Platform.h"

#include <cstdio>

namespace valdor
{
namespace
{

// A one-line bar redrawn in place; only drawn when stderr is a terminal.
class ProgressBar
{
public:
    // Drawing only on a terminal keeps carriage-return redraws out of redirected error output.
    ProgressBar() : enabled(platform::IsTerminal(stderr)) {}
    ~ProgressBar()
    {
        // Ends the bar's line so that later messages start on a fresh line.
        if (drawn) std::fputc('\n', stderr);
    }
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    void Update(uint64_t done, uint64_t total)
    {
        if (!enabled || total == 0) return;
        // Example: done 1536 of total 4096 gives 37.
        const int percent = static_cast<int>(done * 100 / total);
        // Redrawn only when the whole percentage changes, so there are at most 101 draws however
        // many blocks there are.
        if (percent == shown) return;
        shown = percent;
        constexpr int width = 40;
        const int filled = percent * width / 100;
        // %.*s prints the first filled characters of the 40 '#' and %*s pads with width - filled
        // spaces. At 37% that is 14 '#' and 26 spaces.
        std::fprintf(stderr, "\rrendering [%.*s%*s] %3d%%", filled,
                     "########################################", width - filled, "", percent);
        std::fflush(stderr);
        drawn = true;
    }

private:
    bool enabled;
    bool drawn = false;
    int shown = -1;
};

} // namespace

int RunRender(const Arguments& arguments)
{
    // arguments.positional must hold at least three entries: instrument, MIDI file and output.
    const std::string& instrumentPath = arguments.positional[0];
    const std::string& midiPath = arguments.positional[1];
    const std::string& outPath = arguments.positional[2];
    const WavFormat format = arguments.pcm16 ? WavFormat::Pcm16 : WavFormat::Float32;

    MidiSong song;
    std::string error;
    if (!ReadMidiFile(midiPath, song, error))
        return Fail("cannot read MIDI file '" + midiPath + "': " + error);
    for (const std::string& warning : MidiWarnings(song))
        std::fprintf(stderr, "valdor: warning: %s: %s\n", midiPath.c_str(), warning.c_str());

    RenderSettings settings;
    settings.rate = arguments.rate;
    settings.block = arguments.block;
    settings.channels = arguments.channels;
    settings.tailSeconds = arguments.tail;
    // The length is checked before any output is opened, so a song too long for WAV leaves no file
    // behind.
    const uint64_t frames = RenderLength(song, settings);
    if (frames > WavWriter::MaxFrames(settings.channels, format))
        return Fail("cannot render '" + midiPath + "' into '" + outPath + "': " + std::to_string(frames) +
                    " frames are too long for a WAV file");

    // Declared first, so it is destroyed last, after the instrument and the writer.
    OfflineClock clock; // before loading: the load queues events stamped by the clock
    ZInstrument instrument;
    instrument.SetSampleRate(static_cast<float>(settings.rate));
    if (!LoadInstrument(instrument, instrumentPath, arguments)) return 1;
    std::vector<InputFile> inputs = SampleFiles(instrument);
    inputs.push_back({"instrument", instrumentPath});
    inputs.push_back({"MIDI file", midiPath});
    // Standard output may have been sent into one of the inputs.
    if (!OutputIsNoInput(outPath == "-" ? "/dev/stdout" : outPath, inputs)) return ExitUsage;

    WavWriter writer;
    if (!writer.Open(outPath, settings.channels, settings.rate, format, frames, error))
        return Fail("cannot write '" + outPath + "': " + error);
    {
        // The bar lives in its own scope, so its closing newline is printed before any failure
        // message and before Close.
        ProgressBar bar;
        const bool rendered = Render(
            instrument, song, settings, writer,
            [&bar](uint64_t done, uint64_t total) { bar.Update(done, total); }, error);
        if (!rendered)
        {
            // Removes the temporary file; the target keeps what it held.
            writer.Abandon();
            return Fail("cannot write '" + outPath + "': " + error);
        }
    }
    // Close refuses a frame count other than the one announced, adds the pad byte when needed and
    // puts the file in place.
    if (!writer.Close(error)) return Fail("cannot write '" + outPath + "': " + error);
    return 0;
}

} // namespace valdor
