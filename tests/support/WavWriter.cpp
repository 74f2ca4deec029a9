/*
 * Builds 16-bit PCM WAV files byte by byte in memory, writes each in one call, and generates
 * sample values for tests. The little-endian helpers append to a byte vector. WriteWav16 assembles
 * everything after the RIFF size field into a separate body first, because that size must be
 * written before the chunks and equals the body's length.
 */
#include "support/WavWriter.h"

#include <fstream>
#include <stdexcept>

namespace support
{

namespace
{

// Little-endian: 0x12345678 is appended as 78 56 34 12.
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

// Copies exactly four characters and leaves out the string's terminator.
void PutId(std::vector<uint8_t>& out, const char* id)
{
    out.insert(out.end(), id, id + 4);
}

} // namespace

void WriteWav16(const std::filesystem::path& path, const std::vector<int16_t>& values, int channels,
                int sampleRate, std::optional<uint8_t> rootNote, std::optional<WavLoop> loop)
{
    std::vector<uint8_t> body;
    PutId(body, "WAVE");
    PutId(body, "fmt ");
    Put32(body, 16);
    Put16(body, 1); // PCM
    Put16(body, static_cast<uint16_t>(channels));
    Put32(body, static_cast<uint32_t>(sampleRate));
    // Byte rate is rate times channels times 2 bytes; 44100 Hz stereo gives 176400.
    Put32(body, static_cast<uint32_t>(sampleRate * channels * 2));
    Put16(body, static_cast<uint16_t>(channels * 2));
    Put16(body, 16);
    if (rootNote || loop)
    {
        PutId(body, "smpl");
        // The sampler chunk holds nine 32-bit fields (36 bytes), plus six more (24 bytes) when a
        // loop follows, matching the writes below.
        Put32(body, 36 + (loop ? 24 : 0));
        for (int i = 0; i < 3; ++i) // manufacturer, product, sample period
            Put32(body, 0);
        // A loop without a root note still writes a root of 60.
        Put32(body, rootNote.value_or(60));
        for (int i = 0; i < 3; ++i) // pitch fraction, SMPTE format and offset
            Put32(body, 0);
        // This is the loop count (0 or 1), followed by a zero sampler-data size.
        Put32(body, loop ? 1 : 0);
        Put32(body, 0);
        if (loop)
        {
            Put32(body, 0); // cue point id
            Put32(body, 0); // forward
            Put32(body, loop->start);
            Put32(body, loop->end);
            Put32(body, 0); // fraction
            Put32(body, 0); // endless
        }
    }
    PutId(body, "data");
    // The size is in bytes: two per value, where values holds the samples of every channel.
    Put32(body, static_cast<uint32_t>(values.size() * 2));
    for (int16_t v : values)
        Put16(body, static_cast<uint16_t>(v));

    std::vector<uint8_t> file;
    PutId(file, "RIFF");
    // The RIFF size covers everything after this field, beginning with the WAVE id stored in body.
    Put32(file, static_cast<uint32_t>(body.size()));
    file.insert(file.end(), body.begin(), body.end());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    if (!out) throw std::runtime_error("cannot write the WAV file " + path.string());
}

std::vector<int16_t> Ramp(size_t frames, int16_t step)
{
    std::vector<int16_t> values(frames);
    for (size_t i = 0; i < frames; ++i)
        values[i] = static_cast<int16_t>(static_cast<int>(i) * step);
    return values;
}

std::vector<int16_t> TestTone(size_t frames)
{
    std::vector<int16_t> values(frames);
    for (size_t i = 0; i < frames; ++i)
    {
        // The saw repeats every 100 frames: i = 0 gives -1, i = 50 gives 0, i = 99 gives 0.98. For
        // i = 25 of 1000 frames, saw -0.5 times decay 0.975 times 20000 gives -9750.
        const double saw = static_cast<double>(i % 100) / 50.0 - 1.0;
        const double decay = 1.0 - static_cast<double>(i) / static_cast<double>(frames);
        values[i] = static_cast<int16_t>(saw * decay * 20000.0);
    }
    return values;
}

} // namespace support
