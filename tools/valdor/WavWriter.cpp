/*
 * Writes WAV files through OutputFile, so a failure leaves the target as it was. WavWriter writes
 * the header for a frame count announced at Open, converts planar float blocks to interleaved
 * little-endian float or 16-bit values, and on Close pads and commits only when exactly the
 * announced frames arrived. WriteWav16 builds a whole 16-bit file in memory, optionally with a
 * smpl chunk, and writes it at once. Both use Header for everything before the samples.
 */
#include "WavWriter.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace valdor
{
namespace
{

constexpr uint16_t FormatPcm = 1;
constexpr uint16_t FormatFloat = 3;
constexpr uint64_t MaxChunkBytes = 0xFFFFFFFFull;
constexpr uint32_t UnknownSize = 0xFFFFFFFFu; // what a stream that cannot seek back announces

// Bytes are taken by shifting, so the file is little-endian on any host.
void Put16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void PutId(std::vector<uint8_t>& out, const char* id)
{
    out.insert(out.end(), id, id + 4);
}

int BytesPerValue(WavFormat format)
{
    return format == WavFormat::Float32 ? 4 : 2;
}

// Everything before the data chunk's bytes. Float files carry the 18-byte
// format chunk and the "fact" chunk that non-PCM WAV files are expected to have.
// Without sizesKnown the RIFF and data sizes say "unknown".
std::vector<uint8_t> Header(int channels, uint32_t rate, WavFormat format, uint64_t frames,
                            const std::vector<uint8_t>& extraChunks, bool sizesKnown = true)
{
    const bool isFloat = format == WavFormat::Float32;
    // Example: 2 float channels give blockAlign 8, and 1000 frames give dataBytes 8000.
    const uint32_t blockAlign = static_cast<uint32_t>(channels * BytesPerValue(format));
    const uint32_t dataBytes = static_cast<uint32_t>(frames * blockAlign);
    const uint32_t fmtBytes = isFloat ? 18 : 16;

    std::vector<uint8_t> chunks;
    PutId(chunks, "WAVE");
    PutId(chunks, "fmt ");
    Put32(chunks, fmtBytes);
    Put16(chunks, isFloat ? FormatFloat : FormatPcm);
    Put16(chunks, static_cast<uint16_t>(channels));
    Put32(chunks, rate);
    // Byte rate, e.g. 44100 × 8 = 352800.
    Put32(chunks, rate * blockAlign);
    Put16(chunks, static_cast<uint16_t>(blockAlign));
    Put16(chunks, static_cast<uint16_t>(8 * BytesPerValue(format)));
    if (isFloat)
    {
        Put16(chunks, 0); // no format extension
        PutId(chunks, "fact");
        Put32(chunks, 4);
        // For float files the fact chunk holds the frame count.
        Put32(chunks, static_cast<uint32_t>(frames));
    }
    chunks.insert(chunks.end(), extraChunks.begin(), extraChunks.end());
    PutId(chunks, "data");
    Put32(chunks, sizesKnown ? dataBytes : UnknownSize);

    std::vector<uint8_t> header;
    PutId(header, "RIFF");
    // The RIFF size covers everything after it, the data and its pad byte included.
    Put32(header,
          sizesKnown ? static_cast<uint32_t>(chunks.size() + dataBytes + (dataBytes & 1)) : UnknownSize);
    header.insert(header.end(), chunks.begin(), chunks.end());
    return header;
}

std::string ErrnoText()
{
    return std::strerror(errno);
}

} // namespace

WavWriter::~WavWriter()
{
    Abandon();
}

uint64_t WavWriter::MaxFrames(int channels, WavFormat format)
{
    // Leave room for the header chunks within the 32-bit RIFF size.
    constexpr uint64_t headerRoom = 256;
    // Example: stereo float gives (4294967295 − 256) / 8 = 536870879 frames, about 3.4 hours at
    // 44100.
    return (MaxChunkBytes - headerRoom) / static_cast<uint64_t>(channels * BytesPerValue(format));
}

int16_t WavWriter::ToPcm16(float value)
{
    // NaN becomes silence. Clipping to ±1 and scaling by 32767 never yields −32768; for example,
    // 0.5 gives lround(16383.5) = 16384.
    if (std::isnan(value)) return 0;
    const double clipped = std::clamp(static_cast<double>(value), -1.0, 1.0);
    return static_cast<int16_t>(std::lround(clipped * 32767.0));
}

bool WavWriter::Open(const std::string& target, int channelCount, uint32_t rate, WavFormat wavFormat,
                     uint64_t frames, std::string& error)
{
    Abandon();
    // Checked before the output is opened, so a refused length creates nothing.
    if (channelCount <= 0 || frames > MaxFrames(channelCount, wavFormat))
    {
        error = "the output is too long for a WAV file";
        return false;
    }
    if (!output.Open(target, error)) return false;
    channels = channelCount;
    format = wavFormat;
    framesAnnounced = frames;
    framesWritten = 0;
    // On a stream that cannot seek the header announces unknown sizes; otherwise it carries the
    // exact sizes, because the frame count is fixed in advance.
    const std::vector<uint8_t> header = Header(channels, rate, format, frames, {}, output.Seekable());
    if (std::fwrite(header.data(), 1, header.size(), output.Stream()) != header.size())
    {
        error = ErrnoText();
        Abandon();
        return false;
    }
    return true;
}

bool WavWriter::Write(const float* const* planar, int frameCount, std::string& error)
{
    if (!output.Stream() || frameCount < 0 ||
        framesWritten + static_cast<uint64_t>(frameCount) > framesAnnounced)
    {
        error = "more frames than announced";
        return false;
    }
    const size_t valueBytes = static_cast<size_t>(BytesPerValue(format));
    // scratch is reused between calls and grows to the largest block.
    scratch.resize(static_cast<size_t>(frameCount) * static_cast<size_t>(channels) * valueBytes);
    uint8_t* out = scratch.data();
    for (int i = 0; i < frameCount; ++i)
        for (int c = 0; c < channels; ++c)
        {
            const float value = planar[c][i];
            uint32_t bits;
            if (format == WavFormat::Float32)
                std::memcpy(&bits, &value, sizeof bits);
            else
                bits = static_cast<uint16_t>(ToPcm16(value));
            for (size_t b = 0; b < valueBytes; ++b)
                *out++ = static_cast<uint8_t>(bits >> (8 * b));
        }
    if (std::fwrite(scratch.data(), 1, scratch.size(), output.Stream()) != scratch.size())
    {
        error = ErrnoText();
        return false;
    }
    framesWritten += static_cast<uint64_t>(frameCount);
    return true;
}

bool WavWriter::Close(std::string& error)
{
    if (!output.Stream())
    {
        error = "the file is not open";
        return false;
    }
    // An incomplete file would contradict its header, so it is discarded instead of committed.
    if (framesWritten != framesAnnounced)
    {
        error = "fewer frames than announced were written";
        Abandon();
        return false;
    }
    const uint64_t dataBytes = framesWritten * static_cast<uint64_t>(channels * BytesPerValue(format));
    // RIFF chunks are padded to an even size; the header already counts this byte.
    if ((dataBytes & 1) != 0 && std::fputc(0, output.Stream()) == EOF)
    {
        error = ErrnoText();
        Abandon();
        return false;
    }
    // Commit flushes, closes and puts the temporary file in the target's place.
    return output.Commit(error);
}

void WavWriter::Abandon()
{
    output.Discard();
}

bool WriteWav16(const std::string& path, const std::vector<int16_t>& values, int channels, uint32_t rate,
                const std::optional<WavSamplerInfo>& sampler, std::string& error)
{
    if (channels <= 0 || values.size() % static_cast<size_t>(channels) != 0 ||
        values.size() / static_cast<size_t>(channels) > WavWriter::MaxFrames(channels, WavFormat::Pcm16))
    {
        error = "bad sample data";
        return false;
    }
    const uint64_t frames = values.size() / static_cast<size_t>(channels);

    std::vector<uint8_t> extra;
    if (sampler)
    {
        // A loop is written only when both ends are given.
        const bool loop = sampler->loopStart && sampler->loopEnd;
        PutId(extra, "smpl");
        // 36 bytes of fixed fields plus 24 for the one loop record.
        Put32(extra, 36 + (loop ? 24 : 0));
        Put32(extra, 0);                                          // manufacturer
        Put32(extra, 0);                                          // product
        // Example: 44100 Hz gives 22675 ns; the fraction is truncated.
        Put32(extra, static_cast<uint32_t>(1000000000.0 / rate)); // sample period, ns
        Put32(extra, sampler->rootNote);
        Put32(extra, 0); // pitch fraction
        Put32(extra, 0); // SMPTE format
        Put32(extra, 0); // SMPTE offset
        Put32(extra, loop ? 1 : 0);
        Put32(extra, 0); // sampler data
        if (loop)
        {
            Put32(extra, 0); // cue point id
            Put32(extra, 0); // forward loop
            Put32(extra, *sampler->loopStart);
            Put32(extra, *sampler->loopEnd); // the engine reads the end as exclusive
            Put32(extra, 0);                 // fraction
            Put32(extra, 0);                 // play count: endless
        }
    }

    std::vector<uint8_t> bytes = Header(channels, rate, WavFormat::Pcm16, frames, extra);
    bytes.reserve(bytes.size() + values.size() * 2);
    for (int16_t v : values)
        Put16(bytes, static_cast<uint16_t>(v));

    // On an early return the destructor discards the unfinished temporary file.
    OutputFile output;
    if (!output.Open(path, error)) return false;
    if (std::fwrite(bytes.data(), 1, bytes.size(), output.Stream()) != bytes.size())
    {
        error = ErrnoText();
        return false; // the unfinished file is discarded
    }
    return output.Commit(error);
}

} // namespace valdor
