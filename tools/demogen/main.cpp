// valdor-demogen: writes the bundled demo into a folder: its samples
// (samples/*.wav), the instrument (Demo.qd2) and a song that plays it
// (Demo.mid). Everything is synthesised, so the output is the same on every run.
#include "DemoSong.h"
#include "DemoSounds.h"
#include "WavWriter.h"

#include <ZUL/ZUL.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

namespace fs = std::filesystem;

namespace
{

// Prints the message after the tool's name on standard error and returns 1, which main passes on
// as the exit code; a wrong argument count returns 2 instead.
int Fail(const std::string& message)
{
    std::fprintf(stderr, "valdor-demogen: %s\n", message.c_str());
    return 1;
}

// Builds the demo instrument; every sample file is written before it is added.
class DemoBuilder
{
public:
    // folder is the output root; every sample goes into its "samples" subfolder, which main
    // creates before any Add call.
    explicit DemoBuilder(fs::path folder) : folder(std::move(folder)) {}

    // Writes the sound, adds it to group over the given keys and velocities;
    // adjust sets the record's details. False (with error set) on failure.
    bool Add(ZGroup* group, const std::string& fileName, const demo::Sound& sound, tagZUL_Rect rect,
             int rootNote, const std::function<void(tagZUL_SampleRecord&)>& adjust)
    {
        // The samples folder must already exist here, or WriteWav16 fails and Add returns false
        // with the path in the message.
        const fs::path path = folder / "samples" / fileName;
        valdor::WavSamplerInfo sampler;
        sampler.rootNote = static_cast<uint8_t>(rootNote);
        // A sound loops only when loopEnd is past loopStart; equal values mean a one-pass sound,
        // so the sampler chunk keeps its default loop points. A pad tone, for example, loops from
        // frame 11025 to 55125.
        if (sound.loopEnd > sound.loopStart)
        {
            sampler.loopStart = static_cast<uint32_t>(sound.loopStart);
            sampler.loopEnd = static_cast<uint32_t>(sound.loopEnd);
        }
        // WriteWav16 reports through error, which is then prefixed with the path so the message
        // main prints names the file.
        if (!valdor::WriteWav16(path.string(), sound.values, 1, demo::SampleRate, sampler, error))
        {
            error = "cannot write '" + path.string() + "': " + error;
            return false;
        }
        // CreateSample reads the file that was just written, which is why the WAV is written
        // first; a null result means the engine could not read it.
        ZSample* sample = instrument.CreateSample(path.string(), rect, static_cast<uint8_t>(rootNote));
        if (!sample)
        {
            error = "the engine cannot read '" + path.string() + "'";
            return false;
        }
        // r refers to the sample's own record, so every change below lands directly on the sample.
        tagZUL_SampleRecord& r = sample->record;
        if (sound.loopEnd > sound.loopStart)
        {
            // The record's loop mirrors the loop points written into the WAV, so both describe the
            // same frames.
            r.loopMode = ZUL_LoopUntilEnd;
            r.loopStart = sound.loopStart;
            r.loopEnd = sound.loopEnd;
        }
        else
            r.loopMode = ZUL_NoLoop;
        r.tune = sound.tuneCents;
        // adjust runs after these defaults so it can override them; the hi-hats, for instance,
        // replace the loop mode with ZUL_OneShot.
        adjust(r);
        // Called only once adjust has finished changing the record, before the sample joins its
        // group.
        sample->UpdateSampleRange();
        group->AddSample(sample);
        // Counts every sample added, so that main can check that the saved file loads back with
        // the same number.
        ++sampleCount;
        return true;
    }

    ZInstrument instrument;
    std::string error;
    int sampleCount = 0;

private:
    fs::path folder;
};

// The channel is 0-based, as in DemoSong.h, so the pads answer MIDI channel 1 and the hi-hats
// channel 10; the group comes back unchanged so the call can wrap its creation.
ZGroup* ChannelGroup(ZInstrument& instrument, ZGroup* group, int channel)
{
    group->record.selectionMode = ZUL_SelectMidiChannel;
    group->record.selectChannel = channel;
    instrument.SelectGroup(group);
    return group;
}

bool BuildInstrument(DemoBuilder& builder)
{
    ZInstrument& instrument = builder.instrument;
    instrument.name = "Valdor Demo";
    instrument.vendor = "Valdor Sampler";
    tagZUL_InstrumentRecord& settings = instrument.record;
    settings.bufferSize = settings.bufferSizePending = 16384; // short heads: the pads stream from disk
    settings.maxVoices = settings.maxVoicesPending = 48;
    settings.reverbAmount = 0.2f;
    settings.lfoRate = 5.5f;
    settings.themeColour = 0xFF3A7BD5;

    // A sustained pad sampled every octave, soft and bright layers.
    ZGroup* pad = ChannelGroup(instrument, instrument.GetGroup(0), demo::PadChannel);
    pad->name = "Pad";
    pad->record.gain = -11.0f; // chords of four and five notes
    // Each root covers a contiguous key zone, and together the zones span keys 0 to 127; root 48,
    // for example, plays keys 42 to 53.
    const int roots[] = {36, 48, 60, 72};
    const int lowestKey[] = {0, 42, 54, 66};
    const int highestKey[] = {41, 53, 65, 127};
    // Velocities 0 to 95 play the soft layer and 96 to 127 the bright one, so the song's chords at
    // 68 and 72 sound soft and those at 112 and 118 bright.
    constexpr int layerSplit = 96;
    for (int i = 0; i < 4; ++i)
        for (bool bright : {false, true})
        {
            // The fields are lowest key, highest key, then upper and lower velocity, as the
            // full-range rectangle {0, 127, 127, 0} below also shows.
            const tagZUL_Rect rect{lowestKey[i], highestKey[i], bright ? 127 : layerSplit - 1,
                                   bright ? layerSplit : 0};
            const std::string name =
                "pad_" + std::to_string(roots[i]) + (bright ? "_bright.wav" : "_soft.wav");
            if (!builder.Add(pad, name, demo::PadTone(roots[i], bright), rect, roots[i],
                             [bright](tagZUL_SampleRecord& r)
                             {
                                 r.attackTime = 40.0f;
                                 // Only the bright layer falls after its attack, to a sustain
                                 // level of -5; the soft layer holds.
                                 r.decayTime = bright ? 1800.0f : 0.0f;
                                 r.sustainLevel = bright ? -5.0f : 0.0f;
                                 r.releaseTime = 700.0f;
                             }))
                return false;
        }

    // A thump when a pad key is let go.
    ZGroup* release = ChannelGroup(instrument, instrument.CreateGroup("Key Release"), demo::PadChannel);
    // The group listens on the pad channel, so this sample plays when a pad key is released; the
    // song ends each chord an eighth early so the thump is heard in the gap.
    release->record.releaseTrigger = 1;
    release->record.gain = -14.0f;
    if (!builder.Add(release, "release_noise.wav", demo::ReleaseNoise(), {0, 127, 127, 0}, 60,
                     [](tagZUL_SampleRecord& r)
                     {
                         r.staticPitch = 1;
                         r.releaseTime = 150.0f;
                     }))
        return false;

    // Three takes of a pluck, played in turn.
    ZGroup* pluck = ChannelGroup(instrument, instrument.CreateGroup("Pluck Round Robin"), demo::PluckChannel);
    // All three takes share the same rectangle, keys 36 to 108 at every velocity, so only the
    // round robin decides which one plays.
    pluck->record.overlapMode = ZUL_RoundRobin;
    pluck->record.gain = 0.0f;
    pluck->record.pan = 0.25f;
    for (int take = 0; take < 3; ++take)
        if (!builder.Add(pluck, "pluck_" + std::to_string(take + 1) + ".wav", demo::Pluck(take),
                         {36, 108, 127, 0}, 60, [](tagZUL_SampleRecord& r) { r.releaseTime = 300.0f; }))
            return false;

    // Closed and open hi-hat in one choke cluster: each cuts the other off.
    ZGroup* hats = ChannelGroup(instrument, instrument.CreateGroup("Hi-Hat"), demo::DrumChannel);
    hats->record.gain = -2.0f;
    hats->record.pan = -0.3f;
    for (bool open : {false, true})
    {
        const int note = open ? demo::OpenHatNote : demo::ClosedHatNote;
        if (!builder.Add(hats, open ? "hihat_open.wav" : "hihat_closed.wav", demo::HiHat(open),
                         {note, note, 127, 0}, note,
                         [](tagZUL_SampleRecord& r)
                         {
                             r.loopMode = ZUL_OneShot;
                             r.staticPitch = 1;
                             r.chokeCluster = 1;
                         }))
            return false;
    }
    instrument.SetCurrentClientGroup(0);
    instrument.UpdateProperty();
    return true;
}

// Fails when the file cannot be opened, the write is short, or closing fails; the close is checked
// as well because buffered bytes are only flushed then.
bool WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes)
{
    FILE* file = std::fopen(path.string().c_str(), "wb");
    if (!file) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: valdor-demogen FOLDER\n");
        return 2;
    }
    std::error_code error;
    // The path is made absolute and normalised so that every message shows a full path.
    const fs::path folder = fs::absolute(argv[1], error).lexically_normal();
    // Creates the output folder and its samples folder in one call; folders that already exist are
    // accepted.
    fs::create_directories(folder / "samples", error);
    if (error) return Fail("cannot create '" + (folder / "samples").string() + "': " + error.message());

    DemoBuilder builder(folder);
    if (!BuildInstrument(builder)) return Fail(builder.error);
    const fs::path instrumentPath = folder / "Demo.qd2";
    if (!builder.instrument.Save(instrumentPath.string(), false))
        return Fail("cannot save '" + instrumentPath.string() +
                    "': " + builder.instrument.GetLastFileError());

    // The saved file must load back whole.
    ZInstrument check;
    // A failed load or a different sample total both stop the tool, so a file that is only partly
    // readable is never accepted.
    if (!check.Load(instrumentPath.string(), false) || check.GetTotalSampleCount() != builder.sampleCount)
        return Fail("'" + instrumentPath.string() + "' does not load back: " + check.GetLastFileError());

    const fs::path songPath = folder / "Demo.mid";
    // The song is written last, only after the instrument has been saved and verified.
    if (!WriteFile(songPath, demo::DemoSongBytes())) return Fail("cannot write '" + songPath.string() + "'");
    return 0;
}
