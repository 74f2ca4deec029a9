// RIFF/WAVE output of the command-line tools.
#pragma once

#include "OutputFile.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace valdor
{

enum class WavFormat
{
    Float32, // IEEE float, format tag 3
    Pcm16,   // 16-bit integer, format tag 1: clipped to -1..+1, scaled by 32767, rounded
};

// Writes one WAV file whose length is known before the first frame, from
// planar float blocks, into an OutputFile: the target appears only when the
// file is complete. A stream that cannot seek (a pipe) gets the customary
// "unknown length" sizes (0xFFFFFFFF) in its header. Not thread-safe; one
// writer per file.
class WavWriter
{
public:
    WavWriter() = default;
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    // The most frames a WAV file (32-bit chunk sizes) can hold.
    static uint64_t MaxFrames(int channels, WavFormat format);

    // Creates the file ("-" for standard output) and writes its header. On failure error says why.
    bool Open(const std::string& path, int channels, uint32_t rate, WavFormat format, uint64_t frames,
              std::string& error);
    // Appends frameCount frames; channels[c][i] is frame i of channel c.
    bool Write(const float* const* channels, int frameCount, std::string& error);
    // Completes the file; fails when fewer frames were written than announced.
    bool Close(std::string& error);
    // Leaves an unfinished file; the target stays as it was.
    void Abandon();

    static int16_t ToPcm16(float value);

private:
    OutputFile output;
    int channels = 0;
    WavFormat format = WavFormat::Float32;
    uint64_t framesAnnounced = 0;
    uint64_t framesWritten = 0;
    std::vector<uint8_t> scratch;
};

// Loop and root note stored in a sampler ("smpl") chunk.
struct WavSamplerInfo
{
    uint8_t rootNote = 60;
    std::optional<uint32_t> loopStart;
    std::optional<uint32_t> loopEnd; // exclusive
};

// Writes a whole 16-bit PCM file at once (interleaved values), optionally with a sampler chunk.
bool WriteWav16(const std::string& path, const std::vector<int16_t>& values, int channels, uint32_t rate,
                const std::optional<WavSamplerInfo>& sampler, std::string& error);

} // namespace valdor
