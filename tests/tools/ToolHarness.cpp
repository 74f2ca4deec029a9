/*
 * Supports the tool tests by running a program as a child process, building Standard MIDI Files in
 * memory and reading back the WAV files the tool writes. Run spawns the process with its stdout
 * and stderr sent to files in a temporary folder, then collects both along with the exit code.
 * Valdor and Info build on Run, and Info also parses stdout as JSON. Track encodes (delta, bytes)
 * events into a track body with Vlq, and Smf wraps such bodies in the file header and chunk
 * framing. ReadWav walks the RIFF chunks with the Le16/Le32 readers, and WriteFixtureInstrument
 * saves the instrument the render tests play.
 */
#include "ToolHarness.h"

#include <ZUL/ZUL.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

// The process environment, passed to posix_spawn so the child sees the same variables as the test.
extern char** environ;

namespace harness
{

std::vector<std::string> RunResult::ErrLines() const
{
    // getline drops each newline, so a trailing newline adds no empty last line, and an empty err
    // gives no lines at all.
    std::vector<std::string> lines;
    std::istringstream stream(err);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

std::vector<uint8_t> ReadBytes(const std::string& path)
{
    // Reads the whole file in binary; a file that cannot be opened yields an empty vector rather
    // than an error.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    // Creates or truncates the file; a failed open, such as a missing parent folder, is not
    // reported and simply writes nothing.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

RunResult Run(const std::string& program, const std::vector<std::string>& arguments,
              const std::string& workingFolder)
{
    // Output goes to files rather than pipes, so a child that writes a lot never blocks on a full
    // pipe while the parent sits in waitpid.
    support::TempFolder capture;
    const std::string outPath = capture.File("stdout"), errPath = capture.File("stderr");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    // An empty workingFolder leaves the child in the test's own current folder.
    if (!workingFolder.empty()) posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());

    // argv[0] is the program path itself; words owns the strings that argv points into, so it must
    // outlive the posix_spawn call.
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    RunResult result;
    pid_t pid = 0;
    // posix_spawn takes the path as given with no PATH search, so callers pass full paths such as
    // /usr/bin/env.
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns its error number directly rather than through errno, hence
    // strerror(spawned); the result then goes back default-constructed.
    if (spawned != 0)
    {
        ADD_FAILURE() << "cannot start " << program << ": " << std::strerror(spawned);
        return result;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by a signal reports 128 plus the signal number, as shells do; signal 11, for
    // example, gives 139.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    const std::vector<uint8_t> out = ReadBytes(outPath), err = ReadBytes(errPath);
    result.out.assign(out.begin(), out.end());
    result.err.assign(err.begin(), err.end());
    return result;
}

RunResult Valdor(const std::vector<std::string>& arguments, const std::string& workingFolder)
{
    return Run(VALDOR_BINARY, arguments, workingFolder);
}

json::Value Info(const std::string& instrument, const std::vector<std::string>& extra)
{
    std::vector<std::string> arguments{"info", instrument};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    const RunResult result = Valdor(arguments);
    // Any stderr output, even a warning, fails here; tests that expect warnings call Valdor
    // directly and check ErrLines.
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
    try
    {
        return json::Parse(result.out);
    }
    catch (const std::exception& error)
    {
        // On a parse error the raw output is shown next to the message and an empty value is
        // returned.
        ADD_FAILURE() << error.what() << "\n" << result.out;
        return {};
    }
}

namespace
{
uint32_t Le32(const std::vector<uint8_t>& b, size_t at)
{
    // Little-endian. The top byte is widened to uint32_t before its 24-bit shift, because as an
    // int a byte of 0x80 or more would overflow; the smaller shifts fit in int.
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
uint16_t Le16(const std::vector<uint8_t>& b, size_t at)
{
    return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}
} // namespace

Wav ReadWav(const std::string& path)
{
    Wav wav;
    const std::vector<uint8_t> bytes = ReadBytes(path);
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(&bytes[8], "WAVE", 4) != 0)
    {
        ADD_FAILURE() << path << " is not a WAV file";
        return wav;
    }
    // The RIFF size counts every byte after its own 8-byte header.
    EXPECT_EQ(Le32(bytes, 4), bytes.size() - 8) << "RIFF size";
    // Chunks start at 12, after "RIFF", the size and "WAVE"; a chunk needs 8 bytes for its id and
    // size.
    for (size_t at = 12; at + 8 <= bytes.size();)
    {
        const uint32_t size = Le32(bytes, at + 4);
        const size_t body = at + 8;
        if (std::memcmp(&bytes[at], "fmt ", 4) == 0)
        {
            // fmt body layout: format tag at 0, channels at 2, rate at 4 and bits per sample at
            // 14, with byte rate and block align in between.
            wav.formatTag = Le16(bytes, body);
            wav.channels = Le16(bytes, body + 2);
            wav.rate = static_cast<int>(Le32(bytes, body + 4));
            wav.bits = Le16(bytes, body + 14);
        }
        else if (std::memcmp(&bytes[at], "data", 4) == 0)
        {
            EXPECT_LE(body + size, bytes.size()) << "data chunk size";
            const size_t width = static_cast<size_t>(wav.bits / 8);
            // width stays 0 until a fmt chunk has set bits, which stops this loop instead of never
            // advancing; both bounds keep a short or overstated chunk from reading past the file.
            for (size_t i = body; width && i + width <= body + size && i + width <= bytes.size(); i += width)
            {
                // Tag 3 is 32-bit float, copied bit for bit; any other tag is read as signed
                // 16-bit and stored as its integer value, which the PCM test relies on.
                if (wav.formatTag == 3)
                {
                    const uint32_t bits = Le32(bytes, i);
                    float value;
                    std::memcpy(&value, &bits, sizeof value);
                    wav.values.push_back(value);
                }
                else
                    wav.values.push_back(static_cast<int16_t>(Le16(bytes, i)));
            }
        }
        // Chunks are padded to even length: a 5-byte chunk at 12 puts the next one at 12 + 8 + 5 +
        // 1 = 26.
        at = body + size + (size & 1);
    }
    return wav;
}

std::vector<uint8_t> Vlq(uint32_t value)
{
    // Variable-length quantity: 7 bits per byte, most significant first, with the high bit set on
    // all but the last byte. Example: for 200 the low group is 0x48, then 1 is prepended as 0x81,
    // giving {0x81, 0x48}; 0 gives {0x00}.
    std::vector<uint8_t> bytes{static_cast<uint8_t>(value & 0x7F)};
    while (value >>= 7)
        bytes.insert(bytes.begin(), static_cast<uint8_t>((value & 0x7F) | 0x80));
    return bytes;
}

// Returns only the track body: no chunk header and no end-of-track event are added, and Smf
// supplies the header and length.
std::vector<uint8_t> Track(const std::vector<std::pair<uint32_t, std::vector<uint8_t>>>& events)
{
    std::vector<uint8_t> body;
    for (const auto& [delta, bytes] : events)
    {
        const std::vector<uint8_t> time = Vlq(delta);
        body.insert(body.end(), time.begin(), time.end());
        body.insert(body.end(), bytes.begin(), bytes.end());
    }
    return body;
}

std::vector<uint8_t> Smf(uint16_t format, uint16_t division, const std::vector<std::vector<uint8_t>>& tracks)
{
    const auto be16 = [](std::vector<uint8_t>& out, uint16_t v)
    {
        out.push_back(static_cast<uint8_t>(v >> 8));
        out.push_back(static_cast<uint8_t>(v));
    };
    // The header length is fixed at 6: format, track count and division, each as big-endian 16
    // bits. The count is taken from tracks, so a header that announces more tracks must be patched
    // afterwards.
    std::vector<uint8_t> file{'M', 'T', 'h', 'd', 0, 0, 0, 6};
    be16(file, format);
    be16(file, static_cast<uint16_t>(tracks.size()));
    be16(file, division);
    for (const std::vector<uint8_t>& body : tracks)
    {
        file.insert(file.end(), {'M', 'T', 'r', 'k'});
        // Each track chunk's length is written as 32-bit big-endian.
        for (int shift = 24; shift >= 0; shift -= 8)
            file.push_back(static_cast<uint8_t>(body.size() >> shift));
        file.insert(file.end(), body.begin(), body.end());
    }
    return file;
}

std::string WriteFixtureInstrument(const support::TempFolder& folder)
{
    // A tone whose first frame is loud, so the frame a note starts at is visible.
    std::vector<int16_t> tone(3 * 44100);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = static_cast<int16_t>(16000.0 * std::cos(i * 0.031) * (1.0 - 0.5 * i / tone.size()) +
                                       3000.0 * std::sin(i * 0.0071));
    // Stereo interleaved, with even indices left and odd right, so 2 × 22050 values make 22050
    // frames, half a second at 44.1 kHz.
    std::vector<int16_t> loop(2 * 22050);
    for (size_t i = 0; i < loop.size(); i += 2)
    {
        loop[i] = static_cast<int16_t>(12000.0 * std::sin(i * 0.02));
        loop[i + 1] = static_cast<int16_t>(9000.0 * std::sin(i * 0.013));
    }
    const std::string tonePath = folder.File("tone.wav"), loopPath = folder.File("loop.wav");
    support::WriteWav16(tonePath, tone, 1, 44100);
    support::WriteWav16(loopPath, loop, 2, 44100, 64, support::WavLoop{2000, 20000});

    ZInstrument instrument;
    instrument.name = "Fixture";
    instrument.vendor = "Tests";
    tagZUL_InstrumentRecord& r = instrument.record;
    // This 4096 buffer size is the head length the render tests say runs out within the notes.
    r.bufferSize = r.bufferSizePending = 4096;
    r.maxVoices = r.maxVoicesPending = 16;
    r.lfoRate = 4.25f;
    r.glideTime = 0.1f;
    r.themeColour = 0xDEADBEEF;

    ZGroup* main = instrument.GetGroup(0);
    main->name = "Main";
    main->record.selectionMode = ZUL_SelectMidiChannel; // channel 1; "Second" answers channel 2
    main->record.releaseFactor = 0.7f;
    ZSample* toneSample = instrument.CreateSample(tonePath, {0, 63, 127, 0}, 60);
    ZSample* loopSample = instrument.CreateSample(loopPath, {64, 127, 127, 1}, 64);
    // If either sample fails to open, the fixture path comes back empty and the render tests fail
    // from there.
    if (!toneSample || !loopSample)
    {
        ADD_FAILURE() << "fixture samples do not open";
        return {};
    }
    toneSample->record.gain = -1.5f;
    toneSample->record.pan = 0.1f;
    toneSample->record.tune = 3.3f;
    toneSample->record.releaseTime = 40.0f;
    loopSample->record.sampleStart = 10;
    loopSample->record.attackTime = 5.0f;
    main->AddSample(toneSample);
    main->AddSample(loopSample);

    ZGroup* second = instrument.CreateGroup("Second");
    second->record.selectionMode = ZUL_SelectMidiChannel;
    second->record.selectChannel = 1;
    // outputPair 1 sends this group to channels 2 and 3 in a four-channel render; with two
    // channels the render tests expect it on the first pair.
    second->record.outputPair = 1;
    second->record.pan = -0.2f;
    ZSample* secondTone = instrument.CreateSample(tonePath, {0, 127, 127, 0}, 48);
    second->AddSample(secondTone);
    instrument.UpdateProperty();

    const std::string path = folder.File("fixture.qd2");
    // A failed save is reported with the file error, but the path is returned anyway.
    EXPECT_TRUE(instrument.Save(path, false)) << instrument.GetLastFileError();
    return path;
}

} // namespace harness
