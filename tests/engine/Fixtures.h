// Test fixtures written in code: temporary folders and small WAV files.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace fixtures
{

// A fresh folder under the system's temporary folder, removed on destruction.
class TempFolder
{
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& Path() const { return path; }
    std::string File(const std::string& name) const { return (path / name).string(); }

private:
    std::filesystem::path path;
};

struct WavLoop
{
    uint32_t start;
    uint32_t end;
};

// Writes a 16-bit PCM WAV file; values are interleaved when channels is 2.
// A root note or loop adds a sampler chunk.
void WriteWav16(const std::string& path, const std::vector<int16_t>& values, int channels = 1,
                int sampleRate = 44100, std::optional<uint8_t> rootNote = std::nullopt,
                std::optional<WavLoop> loop = std::nullopt);

// A mono ramp: frame i holds value i (scaled by step).
std::vector<int16_t> Ramp(size_t frames, int16_t step = 1);

} // namespace fixtures
