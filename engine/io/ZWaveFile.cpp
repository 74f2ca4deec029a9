// The engine's reader of RIFF/WAVE files with integer PCM data.
#include "ZUL/ZSoundFile.h"
#include "ZUL/ZULUtil.h"

#include "platform/Platform.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <mutex>
#include <type_traits>

// 16-bit data is read straight into the destination and header fields are
// decoded from little-endian bytes; the former needs a little-endian host.
static_assert(std::endian::native == std::endian::little);

namespace
{

// The conversion scratch buffer shared by every WAV reader of the process.
// Readers run on loading threads and on the engine worker (never on the audio
// thread), so one mutex held for each chunk's read and conversion is enough.
alignas(8) unsigned char scratch[ZWaveFile::ScratchBytes];
std::mutex scratchMutex;

constexpr size_t FormatBytes = 16;
constexpr size_t SamplerHeaderBytes = 36;
constexpr size_t SampleLoopBytes = 24;

uint16_t ReadU16(const unsigned char* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t ReadU32(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

bool Seek(FILE* stream, uint64_t position)
{
    return fseeko(stream, static_cast<off_t>(position), SEEK_SET) == 0;
}

// A 24-bit little-endian value placed in the top three bytes of an int32, i.e. v * 256.
int32_t Read24Shifted(const unsigned char* p)
{
    return static_cast<int32_t>((static_cast<uint32_t>(p[0]) << 8) | (static_cast<uint32_t>(p[1]) << 16) |
                                (static_cast<uint32_t>(p[2]) << 24));
}

int32_t Read32(const unsigned char* p)
{
    return static_cast<int32_t>(ReadU32(p));
}

// Converts count values of the given width from file bytes into the destination.
void Convert(const unsigned char* in, float* out, size_t count, int bytesPerSample)
{
    switch (bytesPerSample)
    {
    case 1:
        for (size_t i = 0; i < count; ++i)
            out[i] = static_cast<float>(in[i] - 128) / 128.0f;
        break;
    case 2:
        for (size_t i = 0; i < count; ++i)
            out[i] = static_cast<float>(static_cast<int16_t>(ReadU16(in + 2 * i))) / 32768.0f;
        break;
    case 3:
        // (v * 256) * 2^-23 * 2^-8 = v / 2^23; every step is exact in float.
        for (size_t i = 0; i < count; ++i)
            out[i] = static_cast<float>(Read24Shifted(in + 3 * i)) * 0x1p-23f * 0x1p-8f;
        break;
    case 4:
        // x is rounded to float first, so values near full scale may reach 1.0.
        for (size_t i = 0; i < count; ++i)
            out[i] = static_cast<float>(Read32(in + 4 * i)) * 0x1p-31f;
        break;
    default:
        break;
    }
}

void Convert(const unsigned char* in, int16_t* out, size_t count, int bytesPerSample)
{
    switch (bytesPerSample)
    {
    case 1:
        for (size_t i = 0; i < count; ++i)
            out[i] = static_cast<int16_t>((in[i] - 128) * 256);
        break;
    case 2:
        for (size_t i = 0; i < count; ++i)
            out[i] = static_cast<int16_t>(ReadU16(in + 2 * i));
        break;
    case 3:
        // (v * 256) * 2^-31 * 32768 = v / 256, truncated toward zero by the conversion.
        for (size_t i = 0; i < count; ++i)
            out[i] = static_cast<int16_t>(static_cast<double>(Read24Shifted(in + 3 * i)) * 0x1p-31 * 32768.0);
        break;
    case 4:
        // x * 2^-31 * 32768 = x / 65536, truncated toward zero.
        for (size_t i = 0; i < count; ++i)
            out[i] = static_cast<int16_t>(static_cast<double>(Read32(in + 4 * i)) * 0x1p-31 * 32768.0);
        break;
    default:
        break;
    }
}

} // namespace

ZWaveFile::ZWaveFile()
{
    std::lock_guard lock(scratchMutex);
    std::memset(scratch, 0, sizeof scratch);
}

ZWaveFile::~ZWaveFile()
{
    Close();
}

void ZWaveFile::ResetFormat()
{
    dataOffset = 0;
    sampleRate = 44100;
    channelCount = 2;
    hasSampleChunk = false;
    hasLoop = false;
    bytesPerSample = 0;
    loopStart = 0;
    loopEnd = 0;
    blockAlign = 0;
    riffSize = 0;
    frameCount = 0;
    rootNote = 0;
    readFrame = 0;
}

bool ZWaveFile::Open(std::string& newPath, FILE*, uint64_t)
{
    Close();
    // A file that cannot be opened leaves the description of the last open in
    // place, so a vanished file keeps its frame count for the sample's ranges.
    FILE* file = ZULUtil::OpenFile(newPath, false);
    if (!file) return false;
    ResetFormat();
    path = newPath;
    stream = file;
    if (!ParseChunks() || !Seek(stream, dataOffset))
    {
        fclose(stream);
        stream = nullptr;
        ResetFormat();
        return false;
    }
    readFrame = 0;
    open = true;
    ++ZULUtil::FileCount;
    return true;
}

// Walks the chunks of the RIFF body. Refuses what the general reader should try
// instead: missing "RIFF"/"WAVE", a missing or unsupported "fmt " chunk, no "data".
bool ZWaveFile::ParseChunks()
{
    unsigned char riff[12];
    if (fread(riff, 1, sizeof riff, stream) != sizeof riff || std::memcmp(riff, "RIFF", 4) != 0 ||
        std::memcmp(riff + 8, "WAVE", 4) != 0)
        return false;
    riffSize = ReadU32(riff + 4);

    bool haveFormat = false;
    bool haveData = false;
    uint64_t dataBytes = 0;
    // Chunk sizes are unsigned 32-bit, so the walk ends below 8 + 4 GiB; it also
    // ends at the first header that cannot be read, so a RIFF size larger than
    // the file costs nothing.
    const uint64_t walkEnd = 8 + riffSize;
    uint64_t header = 12;
    while (riffSize >= 5 && header < walkEnd)
    {
        unsigned char chunk[8];
        if (!Seek(stream, header) || fread(chunk, 1, sizeof chunk, stream) != sizeof chunk) break;
        const uint32_t size = ReadU32(chunk + 4);
        const uint64_t body = header + 8;

        if (std::memcmp(chunk, "fmt ", 4) == 0)
        {
            unsigned char format[FormatBytes];
            if (size < FormatBytes || fread(format, 1, sizeof format, stream) != sizeof format) return false;
            const uint16_t tag = ReadU16(format);
            const uint16_t channels = ReadU16(format + 2);
            const uint32_t rate = ReadU32(format + 4);
            uint64_t align = ReadU16(format + 12);
            const uint16_t bits = ReadU16(format + 14);
            if (tag != 1 || channels == 0 || channels > 2 ||
                (bits != 8 && bits != 16 && bits != 24 && bits != 32))
                return false;
            if (align == 0) align = channels * bits / 8u;
            // Interleaved values of exactly bits/8 bytes: anything else is a layout we do not convert.
            if (align != channels * (bits / 8u)) return false;
            channelCount = channels;
            sampleRate = rate;
            blockAlign = align;
            bytesPerSample = bits / 8;
            haveFormat = true;
        }
        else if (std::memcmp(chunk, "data", 4) == 0)
        {
            // The frame count needs the block alignment, so it is computed after the walk
            // (a "data" chunk may come before "fmt ").
            dataOffset = body;
            dataBytes = size;
            haveData = true;
        }
        else if (std::memcmp(chunk, "smpl", 4) == 0)
        {
            unsigned char sampler[SamplerHeaderBytes];
            if (size >= SamplerHeaderBytes && fread(sampler, 1, sizeof sampler, stream) == sizeof sampler)
            {
                hasSampleChunk = true;
                rootNote = sampler[12];
                const uint32_t loops = ReadU32(sampler + 28);
                // Only the first loop is used; it counts only when its record lies inside the chunk.
                unsigned char loop[SampleLoopBytes];
                if (loops != 0 && size >= SamplerHeaderBytes + SampleLoopBytes &&
                    fread(loop, 1, sizeof loop, stream) == sizeof loop)
                {
                    hasLoop = true;
                    loopStart = ReadU32(loop + 8);
                    loopEnd = ReadU32(loop + 12);
                }
            }
        }
        // "cue ", "inst" and anything else are skipped; odd sizes are followed by a pad byte.
        header = body + size + (size & 1u);
    }

    if (!haveFormat || !haveData) return false;
    // Never promise more frames than the file holds after the data offset.
    const int64_t fileSize = platform::StreamSize(stream);
    if (fileSize >= 0)
    {
        const uint64_t size = static_cast<uint64_t>(fileSize);
        const uint64_t present = size > dataOffset ? size - dataOffset : 0;
        dataBytes = std::min(dataBytes, present);
    }
    frameCount = dataBytes / blockAlign;
    return true;
}

void ZWaveFile::Reopen()
{
    if (!open)
    {
        std::string remembered = path;
        Open(remembered, nullptr, 0);
    }
}

void ZWaveFile::Close()
{
    if (stream)
    {
        fclose(stream);
        stream = nullptr;
    }
    if (open)
    {
        open = false;
        --ZULUtil::FileCount;
    }
}

template <typename T> uint64_t ZWaveFile::ReadFrames(T* destination, uint64_t frames)
{
    if (!stream || blockAlign == 0 || readFrame >= frameCount) return 0;
    frames = std::min(frames, frameCount - readFrame);

    if constexpr (std::is_same_v<T, int16_t>)
    {
        if (bytesPerSample == 2)
        {
            const uint64_t got = fread(destination, blockAlign, frames, stream);
            readFrame += got;
            return got;
        }
    }

    const uint64_t chunkFrames = ScratchBytes / blockAlign;
    const size_t valuesPerFrame = static_cast<size_t>(channelCount);
    uint64_t done = 0;
    while (done < frames)
    {
        const uint64_t wanted = std::min(frames - done, chunkFrames);
        uint64_t got;
        {
            std::lock_guard lock(scratchMutex);
            got = fread(scratch, blockAlign, wanted, stream);
            Convert(scratch, destination + done * valuesPerFrame, got * valuesPerFrame, bytesPerSample);
        }
        done += got;
        readFrame += got;
        if (got < wanted) break;
    }
    return done;
}

uint64_t ZWaveFile::ReadFrames16(int16_t* destination, uint64_t frames)
{
    return ReadFrames(destination, frames);
}

uint64_t ZWaveFile::ReadFramesFloat(float* destination, uint64_t frames)
{
    return ReadFrames(destination, frames);
}

void ZWaveFile::SeekFrame(uint64_t frame)
{
    if (!open) return;
    readFrame = std::min(frame, frameCount);
    Seek(stream, dataOffset + readFrame * blockAlign);
}
