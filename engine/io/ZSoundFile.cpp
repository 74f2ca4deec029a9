// Shared parts of the sound sources: writing a source as an embedded block and
// the short file name.
#include "ZUL/ZSoundFile.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

static_assert(std::endian::native == std::endian::little, "embedded blocks are written in host byte order");

namespace
{

// Frames converted and written per step, so that long samples need no sample-sized allocation.
constexpr uint64_t WriteChunkFrames = 65536;

template <typename T>
bool WriteFrames(ZSoundFile& source, FILE* stream, uint64_t channels, uint64_t frames, bool canRead,
                 uint64_t (ZSoundFile::*read)(T*, uint64_t))
{
    bool complete = canRead;
    if (channels == 0) return complete;
    std::vector<T> chunk(static_cast<size_t>(std::min(frames, WriteChunkFrames) * channels));
    for (uint64_t done = 0; done < frames;)
    {
        const uint64_t wanted = std::min(frames - done, WriteChunkFrames);
        uint64_t got = 0;
        if (complete)
        {
            got = std::min((source.*read)(chunk.data(), wanted), wanted);
            complete = got == wanted;
        }
        // Whatever could not be read is written as silence: the block must hold
        // exactly channels * frames values to match its header.
        std::fill(chunk.begin() + static_cast<ptrdiff_t>(got * channels),
                  chunk.begin() + static_cast<ptrdiff_t>(wanted * channels), T{});
        if (fwrite(chunk.data(), sizeof(T) * channels, wanted, stream) != wanted) return false;
        done += wanted;
    }
    return complete;
}

} // namespace

bool ZSoundFile::WriteIntoCompactFile(FILE* stream, ZUL_SampleType type)
{
    const int32_t channels = GetChannelCount();
    const uint64_t frames = GetFrameCount();

    unsigned char header[24] = {};
    const int32_t typeValue = type;
    const int32_t rate = GetSampleRate();
    const int64_t frameValue = static_cast<int64_t>(frames);
    std::memcpy(header + 0, &typeValue, 4);
    std::memcpy(header + 4, &rate, 4);
    std::memcpy(header + 8, &channels, 4);
    std::memcpy(header + 16, &frameValue, 8);
    if (fwrite(header, 1, sizeof header, stream) != sizeof header) return false;
    if (type != ZUL_SampleInt16 && type != ZUL_SampleFloat32) return false;

    const bool openedHere = !IsOpen();
    if (openedHere)
    {
        std::string name = GetFilename();
        Open(name, nullptr, 0);
    }
    // A file replaced since the header's values were taken may have another
    // channel count; its frames would not fit the block (nor the read buffer).
    const bool canRead = IsOpen() && GetChannelCount() == channels;
    if (canRead) SeekFrame(0);

    const uint64_t valuesPerFrame = channels > 0 ? static_cast<uint64_t>(channels) : 0;
    const bool written = type == ZUL_SampleInt16 ? WriteFrames<int16_t>(*this, stream, valuesPerFrame, frames,
                                                                        canRead, &ZSoundFile::ReadFrames16)
                                                 : WriteFrames<float>(*this, stream, valuesPerFrame, frames,
                                                                      canRead, &ZSoundFile::ReadFramesFloat);
    if (openedHere) Close();
    return written;
}

std::string& ZSoundFile::GetFilenameShort()
{
    // Both separators count: stored paths use backslashes, native ones slashes.
    const std::string name = GetFilename();
    const size_t slash = name.find_last_of("\\/");
    if (slash != std::string::npos) shortName = name.substr(slash + 1);
    return shortName;
}
