// valdor-benchkit: prepares and runs the engine's benchmark workloads.
//
//   vs-fluidsynth  renders the same held notes with `valdor render` and with
//                  `fluidsynth -F`, alternately, and compares their CPU time
//   streaming      plays streaming voices in real time and counts underruns
//   loading        loads an instrument of streamed samples against plain reads
//
// Single-threaded apart from the engine's worker; run by bench/run-vs-fluidsynth.
#include "Sf2Reader.h"
#include "support/WavWriter.h"

#include <ZUL/ZUL.h>

#include <platform/Platform.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;

// Prints the message after the program name on stderr and returns 1, so callers can return
// Fail(...) as the exit code.
int Fail(const std::string& message)
{
    std::fprintf(stderr, "valdor-benchkit: %s\n", message.c_str());
    return 1;
}

// Takes the vector by value, so sorting leaves the caller's samples untouched. An even count
// averages the two middle values: {3, 1, 4, 2} sorts to 1 2 3 4 and gives 2.5. An empty vector
// gives 0.
double Median(std::vector<double> values)
{
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

// Converts a rusage time of seconds plus microseconds into fractional seconds.
double Seconds(const timeval& t)
{
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

// Options of the form --name value after the subcommand.
struct Options
{
    std::map<std::string, std::string> values;
    // Consumes arguments in pairs from `first`. A name without a leading "--", or one with no
    // value after it, fails the whole parse. A repeated option keeps its last value.
    bool Parse(int argc, char** argv, int first, std::string& error)
    {
        for (int i = first; i < argc; i += 2)
        {
            const std::string name = argv[i];
            if (name.rfind("--", 0) != 0 || i + 1 >= argc)
            {
                error = "expected --option value, got '" + name + "'";
                return false;
            }
            values[name.substr(2)] = argv[i + 1];
        }
        return true;
    }
    std::string Text(const std::string& name, const std::string& fallback = "") const
    {
        const auto it = values.find(name);
        return it == values.end() ? fallback : it->second;
    }
    int Number(const std::string& name, int fallback) const
    {
        const auto it = values.find(name);
        // atoi turns a non-numeric value into 0, which the callers' max or clamp then raise to
        // their minimum.
        return it == values.end() ? fallback : std::atoi(it->second.c_str());
    }
};

// ---- files of the workloads ----

// A format 0 Standard MIDI File at 960 ticks per second (480 per quarter at
// the default tempo of 120 beats per minute).
class MidiWriter
{
public:
    // twoBytes marks a message with a single data byte, such as a program change; d2 is then not
    // written.
    void Add(uint32_t tick, uint8_t status, uint8_t d1, uint8_t d2, bool twoBytes = false)
    {
        events.push_back({tick, status, d1, d2, twoBytes});
    }
    bool Write(const std::string& path) const
    {
        // A copy is sorted, so Write can follow further Adds. The stable sort keeps events of one
        // tick in the order they were added, so the setup messages added first stay ahead.
        std::vector<Event> sorted = events;
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const Event& a, const Event& b) { return a.tick < b.tick; });
        std::vector<uint8_t> track;
        uint32_t now = 0;
        for (const Event& e : sorted)
        {
            // Each event is stored as its delta from the previous event; because the events are
            // sorted, the subtraction never wraps.
            PutVariable(track, e.tick - now);
            now = e.tick;
            track.push_back(e.status);
            track.push_back(e.d1);
            if (!e.twoBytes) track.push_back(e.d2);
        }
        // The track closes with a zero delta and a fixed three-byte event, both counted in the
        // track length.
        PutVariable(track, 0);
        track.insert(track.end(), {0xFF, 0x2F, 0x00});

        // The fixed header bytes end with the track's chunk name. The loop below appends the
        // track's byte length as four big-endian bytes.
        std::vector<uint8_t> file = {'M', 'T', 'h', 'd',  0,    0,   0,   6,   0,
                                     0,   0,   1,   0x01, 0xE0, 'M', 'T', 'r', 'k'};
        for (int shift = 24; shift >= 0; shift -= 8)
            file.push_back(static_cast<uint8_t>(track.size() >> shift));
        file.insert(file.end(), track.begin(), track.end());
        FILE* out = std::fopen(path.c_str(), "wb");
        if (!out) return false;
        const bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
        // Fails when the file cannot be opened, a write is short or closing fails; the file is
        // closed even after a short write.
        return std::fclose(out) == 0 && written;
    }

private:
    struct Event
    {
        uint32_t tick;
        uint8_t status, d1, d2;
        bool twoBytes;
    };
    // Writes a variable-length quantity: seven bits per byte, most significant group first, with
    // the high bit set on every byte but the last. 200 splits into 0x48 and 0x01 and is written as
    // 0x81 0x48; zero gives the single byte 0. Five bytes hold any 32-bit value.
    static void PutVariable(std::vector<uint8_t>& out, uint32_t value)
    {
        uint8_t bytes[5];
        int n = 0;
        do
        {
            bytes[n++] = static_cast<uint8_t>(value & 0x7F);
            value >>= 7;
        } while (value);
        while (n > 1)
            out.push_back(bytes[--n] | 0x80);
        out.push_back(bytes[0]);
    }
    std::vector<Event> events;
};

// Together with the header's timing, seconds * 960 is the tick at which the notes end.
constexpr uint32_t TicksPerSecond = 960;

// N notes held for `seconds`, every one off its root and off the root's
// octaves, spread over the 15 melodic channels so that no channel repeats a
// key. Every file ends with the same controller at the same time, so that a
// file without notes still lasts as long.
bool WriteHeldNotes(const std::string& path, int notes, int seconds, int rootKey, int program, int bank)
{
    // Keeps keys 36..96 except those a multiple of 12 from the root. With root 60 that drops 36,
    // 48, 60, 72, 84 and 96, leaving 55 keys.
    std::vector<uint8_t> keys;
    for (int key = 36; key <= 96; ++key)
        if ((key - rootKey) % 12 != 0) keys.push_back(static_cast<uint8_t>(key));
    std::vector<uint8_t> channels;
    for (uint8_t c = 0; c < 16; ++c)
        if (c != 9) channels.push_back(c);
    // This is the ceiling of notes / 15, the most notes any channel gets: 256 notes give 18. When
    // a channel would need more keys than exist, the file is refused.
    const size_t perChannel = (static_cast<size_t>(notes) + channels.size() - 1) / channels.size();
    if (perChannel > keys.size()) return false;

    MidiWriter midi;
    for (uint8_t c : channels)
    {
        // Each channel gets controller 0 with the bank and then a program change at tick 0, both
        // masked to seven bits as MIDI data bytes must be.
        midi.Add(0, static_cast<uint8_t>(0xB0 | c), 0, static_cast<uint8_t>(bank & 0x7F));
        midi.Add(0, static_cast<uint8_t>(0xC0 | c), static_cast<uint8_t>(program & 0x7F), 0, true);
    }
    const uint32_t off = static_cast<uint32_t>(seconds) * TicksPerSecond;
    // Note i goes to channel i % 15 as that channel's (i / 15)th note. Adding 5 per channel
    // staggers the keys across channels. Within a channel the slots are distinct and below
    // keys.size(), so their key indices never collide: note 16 is channel 1, slot 1, key index 6.
    for (int i = 0; i < notes; ++i)
    {
        const size_t c = static_cast<size_t>(i) % channels.size();
        const size_t slot = static_cast<size_t>(i) / channels.size();
        const uint8_t key = keys[(slot + c * 5) % keys.size()];
        // Note-ons sit at tick 1, after the tick-0 setup. Every note-off falls at `off`; 30 s
        // gives tick 28800.
        midi.Add(1, static_cast<uint8_t>(0x90 | channels[c]), key, 100);
        midi.Add(off, static_cast<uint8_t>(0x80 | channels[c]), key, 0);
    }
    midi.Add(off, 0xB0, 102, 0); // an undefined controller: the same end for every file
    return midi.Write(path);
}

// An instrument of one group with sample mapped over all keys and velocities.
bool WriteOneSampleInstrument(const std::string& path, const std::string& wav, int quality, int voices,
                              int rootKey)
{
    ZInstrument instrument;
    tagZUL_InstrumentRecord& r = instrument.record;
    r.diskStreamingPending = 0;
    r.precisionPending = 1;
    r.maxVoicesPending = voices;
    r.resampleQuality = quality;
    r.lfoDepthSource = ZUL_DepthFromNone;
    r.lfoDepth = 0.0f;
    r.filterType = ZUL_FilterNone;
    r.reverbAmount = 0.0f;
    instrument.UpdateProperty();
    ZSample* sample = instrument.CreateSample(wav, {0, 127, 127, 0}, static_cast<uint8_t>(rootKey));
    // Fails when the sample cannot be created; otherwise the result is what Save returns.
    if (!sample) return false;
    instrument.GetGroup(0)->AddSample(sample);
    instrument.GetGroup(0)->UpdateSampleMapping();
    return instrument.Save(path, false);
}

// ---- measuring processes ----

// Runs a command with its output discarded; returns its user + system CPU
// seconds, or a negative value when it could not run or failed.
double ChildCpuSeconds(const std::vector<std::string>& command)
{
    // The pointers refer into the strings of `command`, which outlive the exec. The list ends with
    // a null pointer, as execv requires.
    std::vector<char*> argv;
    for (const std::string& a : command)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid < 0) return -1.0;
    if (pid == 0)
    {
        // In the child, stdout and stderr go to /dev/null so the programs' output does not mix
        // with the benchmark's; if the open fails they stay as they are.
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0)
        {
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
        }
        // execv does no PATH search, so the first element must be a path to the program. A failed
        // exec leaves through _exit with status 127, which the parent treats as a failure.
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    // wait4 also fills in the child's resource usage. A child killed by a signal or exiting
    // nonzero gives -1.
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1.0;
    // Only the child's CPU time is counted, so time spent waiting on the disk or sleeping is left
    // out.
    return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

int VsFluidSynth(const Options& o)
{
    const std::filesystem::path work = std::filesystem::absolute(o.Text("work"));
    const std::string valdor = o.Text("valdor"), fluidsynth = o.Text("fluidsynth"),
                      soundfont = o.Text("soundfont");
    const std::string presetName = o.Text("preset", "Organ 1");
    const int repeats = std::max(1, o.Number("repeats", 5));
    const int seconds = std::max(1, o.Number("seconds", 30));
    // Tests the raw option, because `work` has already been made absolute.
    if (o.Text("work").empty() || valdor.empty() || fluidsynth.empty() || soundfont.empty())
        return Fail("vs-fluidsynth needs --work, --valdor, --fluidsynth and --soundfont");
    std::filesystem::create_directories(work);

    benchkit::Sf2Sample organ;
    std::string error;
    if (!benchkit::ReadSf2PresetSample(soundfont, presetName, organ, error))
        return Fail(soundfont + ": " + error);
    // Only a looped sample is accepted, and its loop points are written into the WAV file that the
    // instruments use.
    if (!organ.looped) return Fail("the sample of '" + presetName + "' does not loop");
    const std::string wav = (work / "organ.wav").string();
    support::WriteWav16(wav, organ.frames, 1, static_cast<int>(organ.sampleRate),
                        static_cast<uint8_t>(organ.rootKey),
                        support::WavLoop{organ.loopStart, organ.loopEnd});
    std::printf("Workload: '%s' sample \"%s\", %zu frames at %u Hz, root %d, loop %u..%u; preset %d:%d\n",
                presetName.c_str(), organ.name.c_str(), organ.frames.size(), organ.sampleRate, organ.rootKey,
                organ.loopStart, organ.loopEnd, organ.bank, organ.program);

    struct Quality
    {
        const char* name;
        int valdor;
        int fluidInterpolation;
    };
    // Each engine quality is paired with the interpolation FluidSynth runs with; High and Mid
    // share interpolation 4.
    const Quality qualities[] = {
        {"High", ZUL_ResampleHigh, 4}, {"Mid", ZUL_ResampleMid, 4}, {"Low", ZUL_ResampleLow, 1}};
    for (const Quality& q : qualities)
        if (!WriteOneSampleInstrument((work / (std::string(q.name) + ".qd2")).string(), wav, q.valdor, 256,
                                      organ.rootKey))
            return Fail("cannot write the instrument");
    // Writes one FluidSynth command file per interpolation setting, passed to it with -f.
    for (int interpolation : {1, 4})
    {
        const std::string config = (work / ("interp" + std::to_string(interpolation) + ".cfg")).string();
        FILE* out = std::fopen(config.c_str(), "w");
        if (!out) return Fail("cannot write " + config);
        std::fprintf(out, "interp %d\n", interpolation);
        std::fclose(out);
    }
    // Since every MIDI file lasts `seconds` even with no notes, the N = 0 runs measure each
    // program's fixed cost of starting up and rendering silence for the same length.
    const int counts[] = {0, 16, 64, 128, 256};
    for (int n : counts)
        if (!WriteHeldNotes((work / ("notes" + std::to_string(n) + ".mid")).string(), n, seconds,
                            organ.rootKey, organ.program, organ.bank))
            return Fail("cannot write the MIDI files");

    // Every render writes the same output file, overwriting the last one; only the CPU time is
    // kept.
    const auto valdorRun = [&](const Quality& q, int n)
    {
        return ChildCpuSeconds({valdor, "render", (work / (std::string(q.name) + ".qd2")).string(),
                                (work / ("notes" + std::to_string(n) + ".mid")).string(),
                                (work / "valdor.wav").string(), "--pcm16", "--tail", "0.5"});
    };
    const auto fluidRun = [&](int interpolation, int n)
    {
        return ChildCpuSeconds({fluidsynth,
                                "-ni",
                                "-q",
                                "-r",
                                "44100",
                                "-z",
                                "512",
                                "-o",
                                "synth.reverb.active=0",
                                "-o",
                                "synth.chorus.active=0",
                                "-o",
                                "synth.cpu-cores=1",
                                "-o",
                                "synth.polyphony=256",
                                "-f",
                                (work / ("interp" + std::to_string(interpolation) + ".cfg")).string(),
                                "-F",
                                (work / "fluidsynth.wav").string(),
                                soundfont,
                                (work / ("notes" + std::to_string(n) + ".mid")).string()});
    };

    // CPU seconds per (engine setting, N), one sample per repeat; the runs of
    // the two programs alternate.
    std::map<std::string, std::vector<double>> cpu;
    // Within each repeat, for each N, each quality renders with the engine and then, except for
    // Mid, with FluidSynth, so the two programs interleave under the same machine conditions. Any
    // failed run aborts the benchmark.
    for (int r = 0; r < repeats; ++r)
    {
        std::fprintf(stderr, "repeat %d of %d\n", r + 1, repeats);
        for (int n : counts)
            for (const Quality& q : qualities)
            {
                const double v = valdorRun(q, n);
                if (v < 0) return Fail("valdor render failed");
                cpu[std::string("valdor ") + q.name + " " + std::to_string(n)].push_back(v);
                const std::string fluidKey =
                    "fluid " + std::to_string(q.fluidInterpolation) + " " + std::to_string(n);
                // The Mid row skips FluidSynth, because the High row already fills the
                // interpolation 4 key; each (interpolation, N) thus gets one sample per repeat.
                if (q.valdor == ZUL_ResampleMid)
                    continue; // FluidSynth's interpolation 4 is measured with High
                const double f = fluidRun(q.fluidInterpolation, n);
                if (f < 0) return Fail("fluidsynth failed");
                cpu[fluidKey].push_back(f);
            }
    }

    std::printf("\n%d s of held notes, medians of %d alternating runs; voice-seconds per CPU-second after "
                "subtracting each program's N = 0 run\n\n",
                seconds, repeats);
    std::printf("%-5s %5s | %10s %12s | %12s %12s %12s | %7s\n", "", "N", "valdor cpu", "fluid cpu",
                "valdor v-s/s", "fluid interp", "fluid v-s/s", "ratio");
    for (const Quality& q : qualities)
    {
        // These are the baselines subtracted in every row of this quality; Mid and High both read
        // FluidSynth's interpolation 4 data.
        const double v0 = Median(cpu[std::string("valdor ") + q.name + " 0"]);
        const double f0 = Median(cpu["fluid " + std::to_string(q.fluidInterpolation) + " 0"]);
        for (int n : counts)
        {
            const double v = Median(cpu[std::string("valdor ") + q.name + " " + std::to_string(n)]);
            const double f =
                Median(cpu["fluid " + std::to_string(q.fluidInterpolation) + " " + std::to_string(n)]);
            if (n == 0)
            {
                std::printf("%-5s %5d | %10.3f %12.3f | %12s %12d %12s | %7s\n", q.name, n, v, f, "-",
                            q.fluidInterpolation, "-", "-");
                continue;
            }
            // Gives voice-seconds per CPU second above the baseline. N = 64 for 30 s is 1920
            // voice-seconds; at 2.5 s against a 0.5 s baseline that is 960. A run no slower than
            // its baseline shows 0.
            const double voiceSeconds = static_cast<double>(n) * seconds;
            const double valdorRate = v > v0 ? voiceSeconds / (v - v0) : 0.0;
            const double fluidRate = f > f0 ? voiceSeconds / (f - f0) : 0.0;
            // A ratio above 1 means the engine renders more voice-seconds per CPU second than
            // FluidSynth. It is 0 when FluidSynth's rate is 0.
            std::printf("%-5s %5d | %10.3f %12.3f | %12.0f %12d %12.0f | %6.2fx\n", q.name, n, v, f,
                        valdorRate, q.fluidInterpolation, fluidRate,
                        fluidRate > 0 ? valdorRate / fluidRate : 0.0);
        }
    }
    return 0;
}

// ---- streaming and loading ----

// Distinct mono 16-bit files of the given length: noise with a seed each.
std::vector<std::string> WriteDistinctSamples(const std::filesystem::path& folder, int count, int frames)
{
    std::filesystem::create_directories(folder);
    std::vector<std::string> paths;
    // One buffer is refilled for each file.
    std::vector<int16_t> values(static_cast<size_t>(frames));
    for (int i = 0; i < count; ++i)
    {
        const std::string path = (folder / ("s" + std::to_string(i) + ".wav")).string();
        paths.push_back(path);
        std::error_code ignored;
        // A file already 44 header bytes plus two per frame in size is kept, so later runs skip
        // rewriting it, and its path is still returned. For 573300 frames that size is 1146644
        // bytes.
        if (std::filesystem::file_size(path, ignored) == 44 + 2 * static_cast<uintmax_t>(frames)) continue;
        // Each file's linear congruential generator starts from a seed derived from its index. The
        // files therefore differ from one another but are identical on every run. The upper 16
        // bits of the state become each sample value.
        uint32_t state = 12345u + static_cast<uint32_t>(i) * 7919u;
        for (int16_t& v : values)
        {
            state = state * 1664525u + 1013904223u;
            v = static_cast<int16_t>(state >> 16);
        }
        support::WriteWav16(path, values, 1, 44100);
    }
    return paths;
}

// A streaming instrument with every path on its own key (128 keys per group).
bool WriteStreamingInstrument(const std::string& path, const std::vector<std::string>& samples, int voices)
{
    ZInstrument instrument;
    instrument.record.diskStreamingPending = 1;
    instrument.record.maxVoicesPending = voices;
    // Sample i goes to group i / 128 on key i % 128. Its zone covers only that key, which is also
    // its root: sample 300 lands in group 2 on key 44.
    for (size_t i = 0; i < samples.size(); ++i)
    {
        // A group is created on reaching each multiple of 128, and GetGroup(i / 128) then picks
        // the one just created.
        if (i % 128 == 0 && i > 0) instrument.CreateGroup("group " + std::to_string(i / 128));
        ZGroup* group = instrument.GetGroup(static_cast<int>(i / 128));
        const int key = static_cast<int>(i % 128);
        ZSample* sample = instrument.CreateSample(samples[i], {key, key, 127, 0}, static_cast<uint8_t>(key));
        if (!sample) return false;
        group->AddSample(sample);
    }
    // Mappings are rebuilt once, after every sample has been added.
    for (int g = 0; g < instrument.GetGroupCount(); ++g)
        instrument.GetGroup(g)->UpdateSampleMapping();
    return instrument.Save(path, false);
}

bool LoadBypassed(ZInstrument& instrument, const std::string& path)
{
    // Bypass stays on during the load and is switched off afterwards, whether or not the load
    // succeeded.
    instrument.SetBypass(true);
    const bool loaded = instrument.Load(path, false);
    instrument.SetBypass(false);
    return loaded;
}

double ThreadCpuSeconds()
{
    rusage usage{};
    // RUSAGE_THREAD counts only the calling thread, at microsecond resolution; it is used for
    // totals over a whole run.
    getrusage(RUSAGE_THREAD, &usage);
    return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

// This thread's CPU time at nanosecond resolution.
double ThreadCpuClock()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

double ProcessCpuSeconds()
{
    rusage usage{};
    // Counts every thread of the process, including the engine's worker.
    getrusage(RUSAGE_SELF, &usage);
    return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

// Plays `voices` streaming voices (distinct samples, the default buffer
// length) in blocks at the pace of a 44.1 kHz audio device; the worker is the
// only other thread, so its CPU time is the process's minus this thread's.
int Streaming(const Options& o)
{
    const std::filesystem::path work = std::filesystem::absolute(o.Text("work"));
    // Voices are limited to 1..256, and each voice gets a sample file of its own.
    const int voices = std::clamp(o.Number("voices", 256), 1, 256);
    const int seconds = std::max(1, o.Number("seconds", 10));
    constexpr int Block = 512;
    constexpr int Rate = 44100;
    if (o.Text("work").empty()) return Fail("streaming needs --work");
    // The samples are three seconds longer than the run, so none ends while it plays.
    const auto samples = WriteDistinctSamples(work / "stream-samples", voices, (seconds + 3) * Rate);
    const std::string path = (work / "streaming.qd2").string();
    if (!WriteStreamingInstrument(path, samples, voices))
        return Fail("cannot write the streaming instrument");

    ZInstrument instrument;
    if (!LoadBypassed(instrument, path)) return Fail("cannot load " + path);
    // The note-ons on keys i % 128 at velocity 100 are all sent before the first block.
    for (int i = 0; i < voices; ++i)
        instrument.AddMIDIMessage(0x90, 0, static_cast<uint8_t>(i % 128), 100, 0);

    std::vector<float> left(Block), right(Block);
    float* channels[] = {left.data(), right.data()};
    // Denormals stay off for the whole loop, until this guard leaves scope.
    platform::ScopedDenormalsOff denormalsOff;
    const uint64_t underrunsBefore = ZULUtil::GetUnderrunCount();
    // Both CPU counters are read once before the loop and once after it; their difference isolates
    // the worker.
    const double processBefore = ProcessCpuSeconds(), threadBefore = ThreadCpuSeconds();
    const auto start = Clock::now();
    // Only whole blocks are played: 10 s gives 441000 / 512 = 861 blocks.
    const int blocks = seconds * Rate / Block;
    int late = 0, sounding = 0;
    double longest = 0.0, longestCpu = 0.0; // wall and thread CPU time of the slowest block
    for (int b = 0; b < blocks; ++b)
    {
        const auto blockStart = Clock::now();
        // Each block lasts only about 11.6 ms of audio, so it is timed with the finer per-thread
        // clock.
        const double cpuStart = ThreadCpuClock();
        instrument.ProcessAudio(channels, 2, Block);
        longest = std::max(longest, std::chrono::duration<double>(Clock::now() - blockStart).count());
        longestCpu = std::max(longestCpu, ThreadCpuClock() - cpuStart);
        // Live voices are counted after the first block, once the note-ons have been processed.
        if (b == 0)
            for (int v = 0; v < instrument.GetVoiceCount(); ++v)
                sounding += instrument.GetVoice(v)->IsLive() ? 1 : 0;
        // Deadlines count from the start, not from the previous block, so one late block does not
        // shift the rest. Block b ends at (b + 1) * 512 / 44100 s, so block 0 ends at about 11.61
        // ms. A block past its deadline is counted late, and the sleep then returns at once.
        const auto deadline =
            start + std::chrono::duration_cast<Clock::duration>(
                        std::chrono::duration<double>(static_cast<double>(b + 1) * Block / Rate));
        if (Clock::now() > deadline) ++late;
        std::this_thread::sleep_until(deadline);
    }
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    const double audio = ThreadCpuSeconds() - threadBefore;
    // The process's CPU time minus this thread's equals the worker's only while no other thread
    // runs.
    const double worker = ProcessCpuSeconds() - processBefore - audio;
    int stillSounding = 0;
    for (int v = 0; v < instrument.GetVoiceCount(); ++v)
        stillSounding += instrument.GetVoice(v)->IsLive() ? 1 : 0;

    std::printf("Streaming: %d voices (%d sounding at the start, %d at the end), buffer %d frames, %.1f s in "
                "blocks of %d\n",
                voices, sounding, stillSounding, instrument.record.bufferSize, wall, Block);
    std::printf("  underruns: %llu\n",
                static_cast<unsigned long long>(ZULUtil::GetUnderrunCount() - underrunsBefore));
    std::printf("  worker CPU: %.3f s = %.1f%% of one core; audio thread CPU: %.1f%%\n", worker,
                100.0 * worker / wall, 100.0 * audio / wall);
    std::printf(
        "  longest block: %.2f ms of wall time, %.2f ms of CPU time, of %.2f ms; blocks that ended after "
        "their deadline: %d of %d\n",
        longest * 1000.0, longestCpu * 1000.0, 1000.0 * Block / Rate, late, blocks);
    return 0;
}

// Reads the first `bytes` of each file's sample data (after the 44-byte
// header that WriteWav16 writes) with open, pread and close: into one buffer
// used again for every file, or, when keep is true, into a new buffer per
// file that stays allocated (as a loader keeps its head buffers).
double PlainReadSeconds(const std::vector<std::string>& paths, size_t bytes, bool keep)
{
    // Kept buffers stay allocated until the function returns, and their allocation falls inside
    // the timed span.
    std::vector<std::unique_ptr<char[]>> kept;
    std::unique_ptr<char[]> reused(new char[bytes]);
    const auto start = Clock::now();
    for (const std::string& path : paths)
    {
        char* buffer = reused.get();
        if (keep)
        {
            kept.emplace_back(new char[bytes]); // not cleared: the read fills it
            buffer = kept.back().get();
        }
        const int fd = open(path.c_str(), O_RDONLY);
        // An unopened file aborts the timing with -1, which the caller reports.
        if (fd < 0) return -1.0;
        size_t done = 0;
        // pread is repeated until the requested bytes are in or it returns 0 or an error; a
        // shorter file simply yields fewer bytes.
        while (done < bytes)
        {
            const ssize_t n = pread(fd, buffer + done, bytes - done, static_cast<off_t>(44 + done));
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        close(fd);
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Loads an instrument of `samples` streamed samples (the default head length)
// and reads the same head bytes plainly, alternately; medians of the wall time.
int Loading(const Options& o)
{
    const std::filesystem::path work = std::filesystem::absolute(o.Text("work"));
    // At most 128 * 64 samples, that is 64 groups of 128 keys.
    const int count = std::clamp(o.Number("samples", 1000), 1, 128 * 64);
    const int repeats = std::max(1, o.Number("repeats", 5));
    if (o.Text("work").empty()) return Fail("loading needs --work");
    const int headFrames = 44100;
    // Each file is 22050 frames longer than the head, so every plain read gets its full 88200
    // bytes.
    const auto samples = WriteDistinctSamples(work / "load-samples", count, headFrames + 22050);
    const std::string path = (work / "loading.qd2").string();
    if (!WriteStreamingInstrument(path, samples, 32)) return Fail("cannot write the instrument");

    std::vector<double> loads, reads, keptReads;
    for (int r = 0; r < repeats + 1; ++r) // the first round warms the page cache
    {
        // The instrument lives only in the inner scope, so it is destroyed before the plain reads
        // and outside the timed load.
        double load = 0.0;
        {
            ZInstrument instrument;
            const auto start = Clock::now();
            if (!LoadBypassed(instrument, path)) return Fail("cannot load " + path);
            load = std::chrono::duration<double>(Clock::now() - start).count();
            // The load must yield one sample per file.
            if (instrument.GetTotalSampleCount() != count) return Fail("the instrument lost samples");
        }
        // Each read takes 2 bytes per frame of 16-bit mono, 88200 bytes per file, first into the
        // reused buffer and then into kept ones.
        const double read = PlainReadSeconds(samples, static_cast<size_t>(headFrames) * 2, false);
        const double keptRead = PlainReadSeconds(samples, static_cast<size_t>(headFrames) * 2, true);
        if (read < 0 || keptRead < 0) return Fail("cannot read the samples");
        if (r == 0) continue;
        loads.push_back(load);
        reads.push_back(read);
        keptReads.push_back(keptRead);
    }
    // A ratio above 1 means the instrument load took longer than the plain reads of the same
    // bytes.
    const double load = Median(loads), read = Median(reads), keptRead = Median(keptReads);
    std::printf(
        "Loading %d streamed samples (head %d frames, 16-bit mono), medians of %d alternating runs:\n", count,
        headFrames, repeats);
    std::printf("  instrument load: %.1f ms\n", load * 1000.0);
    std::printf(
        "  plain reads of the same head bytes into one reused buffer: %.1f ms (load / reads = %.2f)\n",
        read * 1000.0, read > 0 ? load / read : 0.0);
    std::printf("  plain reads into a new buffer per file, kept: %.1f ms (load / reads = %.2f)\n",
                keptRead * 1000.0, keptRead > 0 ? load / keptRead : 0.0);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string usage =
        "usage: valdor-benchkit vs-fluidsynth --work DIR --valdor PATH --fluidsynth PATH "
        "--soundfont SF2 [--preset NAME] [--repeats N] [--seconds S]\n"
        "       valdor-benchkit streaming --work DIR [--voices N] [--seconds S]\n"
        "       valdor-benchkit loading --work DIR [--samples N] [--repeats N]\n";
    // A missing or unknown subcommand prints the usage and exits with 2; option errors exit
    // through Fail with 1.
    if (argc < 2)
    {
        std::fputs(usage.c_str(), stderr);
        return 2;
    }
    Options options;
    std::string error;
    // Options are parsed before the subcommand is checked, so an unknown subcommand with malformed
    // options reports the option error.
    if (!options.Parse(argc, argv, 2, error)) return Fail(error);
    const std::string command = argv[1];
    if (command == "vs-fluidsynth") return VsFluidSynth(options);
    if (command == "streaming") return Streaming(options);
    if (command == "loading") return Loading(options);
    std::fputs(usage.c_str(), stderr);
    return 2;
}
