/*
 * Supplies per-test scratch folders and small 16-bit PCM WAV files assembled in memory. A
 * TempFolder names its folder from the process id and a process-wide counter, empties and creates
 * it on construction, and deletes it on destruction. WriteWav16 appends each field little-endian
 * through the local Put helpers into a body, then prefixes the RIFF header once the body's size is
 * known. Ramp produces sample values to write.
 */
#include "Fixtures.h"

#include "platform/Platform.h"

#include <atomic>
#include <cstring>

namespace fixtures
{

TempFolder::TempFolder()
{
    // Atomic and shared by every instance, so folders made in one process, even on different
    // threads, get distinct names.
    static std::atomic<int> counter{0};
    path = std::filesystem::temp_directory_path() /
           ("valdor-test-" + std::to_string(platform::ProcessId()) + "-" + std::to_string(counter++));
    // Clears anything left under the same name by an earlier process with the same id; these
    // overloads throw on failure.
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
}

TempFolder::~TempFolder()
{
    std::error_code ignored;
    // The error_code overload keeps removal failures from throwing out of the destructor.
    std::filesystem::remove_all(path, ignored);
}

namespace
{
void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void Put16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void PutId(std::vector<uint8_t>& out, const char* id)
{
    out.insert(out.end(), id, id + 4);
}
} // namespace

void WriteWav16(const std::string& path, const std::vector<int16_t>& values, int channels, int sampleRate,
                std::optional<uint8_t> rootNote, std::optional<WavLoop> loop)
{
    std::vector<uint8_t> body;
    PutId(body, "WAVE");
    PutId(body, "fmt ");
    Put32(body, 16);
    Put16(body, 1);
    Put16(body, static_cast<uint16_t>(channels));
    Put32(body, static_cast<uint32_t>(sampleRate));
    Put32(body, static_cast<uint32_t>(sampleRate * channels * 2));
    Put16(body, static_cast<uint16_t>(channels * 2));
    Put16(body, 16);
    if (rootNote || loop)
    {
        PutId(body, "smpl");
        // 36 bytes of sampler fields plus 24 for the one loop record, so 60 with a loop.
        Put32(body, 36 + (loop ? 24 : 0));
        for (int i = 0; i < 3; ++i)
            Put32(body, 0);
        Put32(body, rootNote.value_or(60));
        for (int i = 0; i < 3; ++i)
            Put32(body, 0);
        Put32(body, loop ? 1 : 0);
        Put32(body, 0);
        if (loop)
        {
            Put32(body, 0);
            Put32(body, 0);
            Put32(body, loop->start);
            Put32(body, loop->end);
            Put32(body, 0);
            Put32(body, 0);
        }
    }
    PutId(body, "data");
    // Size in bytes, two per value: 1000 stereo frames (2000 values) give 4000.
    Put32(body, static_cast<uint32_t>(values.size() * 2));
    for (int16_t v : values)
        Put16(body, static_cast<uint16_t>(v));

    std::vector<uint8_t> file;
    PutId(file, "RIFF");
    // The RIFF size counts the body from the WAVE tag on, excluding these first eight bytes.
    Put32(file, static_cast<uint32_t>(body.size()));
    file.insert(file.end(), body.begin(), body.end());
    FILE* out = fopen(path.c_str(), "wb");
    if (!out) return;
    fwrite(file.data(), 1, file.size(), out);
    fclose(out);
}

std::vector<int16_t> Ramp(size_t frames, int16_t step)
{
    std::vector<int16_t> values(frames);
    for (size_t i = 0; i < frames; ++i)
        values[i] = static_cast<int16_t>(static_cast<int>(i) * step);
    return values;
}

} // namespace fixtures
