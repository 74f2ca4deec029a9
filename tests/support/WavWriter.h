// 16-bit PCM WAV files written in code, and the sample values the tests put in them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace support
{

struct WavLoop
{
    uint32_t start;
    uint32_t end;
};

// Writes a 16-bit PCM WAV file; values are interleaved when channels is 2. A
// root note or a loop adds a sampler chunk. Throws std::runtime_error when the file cannot be written.
void WriteWav16(const std::filesystem::path& path, const std::vector<int16_t>& values, int channels = 1,
                int sampleRate = 44100, std::optional<uint8_t> rootNote = std::nullopt,
                std::optional<WavLoop> loop = std::nullopt);

// A mono ramp: frame i holds value i (scaled by step).
std::vector<int16_t> Ramp(size_t frames, int16_t step = 1);
// A decaying saw in which every frame differs from its neighbours.
std::vector<int16_t> TestTone(size_t frames);

} // namespace support
