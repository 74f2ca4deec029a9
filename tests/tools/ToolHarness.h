// Helpers of the command-line tests: running the built tools, reading their
// WAV output, writing small MIDI files and fixture instruments in code.
#pragma once

#include "Json.h"
#include "support/TempFolder.h"
#include "support/WavWriter.h"

#include <cstdint>
#include <string>
#include <vector>

namespace harness
{

struct RunResult
{
    int exitCode = -1;
    std::string out;
    std::string err;
    std::vector<std::string> ErrLines() const;
};

// Runs a program with arguments (no shell), optionally in another folder.
RunResult Run(const std::string& program, const std::vector<std::string>& arguments,
              const std::string& workingFolder = "");
RunResult Valdor(const std::vector<std::string>& arguments, const std::string& workingFolder = "");
// `valdor info`, parsed; fails the test when it does not succeed cleanly.
json::Value Info(const std::string& instrument, const std::vector<std::string>& extra = {});

struct Wav
{
    int formatTag = 0;
    int channels = 0;
    int rate = 0;
    int bits = 0;
    std::vector<float> values; // interleaved; 16-bit values as raw integers
    size_t Frames() const { return channels ? values.size() / static_cast<size_t>(channels) : 0; }
    float At(size_t frame, int channel) const
    {
        return values[frame * static_cast<size_t>(channels) + static_cast<size_t>(channel)];
    }
};
Wav ReadWav(const std::string& path);
std::vector<uint8_t> ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);

// Standard MIDI File bytes from track bodies (events with delta times, no end-of-track needed).
std::vector<uint8_t> Vlq(uint32_t value);
std::vector<uint8_t> Smf(uint16_t format, uint16_t division, const std::vector<std::vector<uint8_t>>& tracks);
// A track body from (delta, bytes) pairs.
std::vector<uint8_t> Track(const std::vector<std::pair<uint32_t, std::vector<uint8_t>>>& events);

// An instrument for the render and file tests, written into folder:
//   group "Main" (output pair 1/2, selected by MIDI channel 1): tone.wav (mono, 3 s, not looping) on keys
//   0..63,
//     loop.wav (stereo, looping) on keys 64..127;
//   group "Second" (output pair 3/4, selected by MIDI channel 2): tone.wav on every key.
// Disk streaming with 4096-frame heads, so long notes need the worker. Every
// record carries some values that are not the defaults. Returns the .qd2 path.
std::string WriteFixtureInstrument(const support::TempFolder& folder);

} // namespace harness
