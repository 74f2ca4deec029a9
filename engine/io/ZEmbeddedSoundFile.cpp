// Frames of one sample stored as a block inside an exported instrument file.
#include "ZUL/ZSoundFile.h"

#include "platform/Platform.h"

#include <algorithm>
#include <bit>

static_assert(std::endian::native == std::endian::little, "embedded blocks are stored in host byte order");

namespace
{

bool Seek(FILE* stream, uint64_t position)
{
    return fseeko(stream, static_cast<off_t>(position), SEEK_SET) == 0;
}

} // namespace

// The block header is checked against the stream's size: a hostile file must not
// make a source promise frames (and the loader allocate memory) it does not hold.
bool ZEmbeddedSoundFile::Open(std::string&, FILE* newStream, uint64_t offset)
{
    open = false;
    header = {};
    readFrame = 0;
    if (!newStream) return false;
    stream = newStream;
    blockOffset = offset;

    BlockHeader read{};
    platform::LockStream(stream);
    const bool gotHeader = Seek(stream, offset) && fread(&read, sizeof read, 1, stream) == 1;
    platform::UnlockStream(stream);
    if (!gotHeader) return false;
    if ((read.type != ZUL_SampleInt16 && read.type != ZUL_SampleFloat32) ||
        (read.channels != 1 && read.channels != 2) || read.frames < 0 || read.sampleRate <= 0)
        return false;

    const int64_t streamSize = platform::StreamSize(stream);
    if (streamSize < 0 || offset > static_cast<uint64_t>(streamSize) ||
        static_cast<uint64_t>(streamSize) - offset < HeaderBytes)
        return false;
    const uint64_t frameBytes = static_cast<uint64_t>(read.channels) * static_cast<uint64_t>(read.type);
    const uint64_t room = static_cast<uint64_t>(streamSize) - offset - HeaderBytes;
    if (static_cast<uint64_t>(read.frames) > room / frameBytes) return false;

    header = read;
    open = true;
    return true;
}

// The stream is shared by every embedded source of the instrument, so the read
// position lives here and each read positions the stream itself, under the
// stream's lock, immediately before reading.
template <typename T>
uint64_t ZEmbeddedSoundFile::ReadRaw(T* destination, uint64_t frames, int32_t wantedType)
{
    static_assert(sizeof(T) == 2 || sizeof(T) == 4);
    if (!open || header.type != wantedType) return 0;
    const uint64_t total = static_cast<uint64_t>(header.frames);
    if (readFrame >= total) return 0;
    frames = std::min(frames, total - readFrame);
    const uint64_t frameBytes = static_cast<uint64_t>(header.channels) * sizeof(T);

    platform::LockStream(stream);
    uint64_t got = 0;
    if (Seek(stream, blockOffset + HeaderBytes + readFrame * frameBytes))
        got = fread(destination, frameBytes, frames, stream);
    platform::UnlockStream(stream);
    readFrame += got;
    return got;
}

uint64_t ZEmbeddedSoundFile::ReadFrames16(int16_t* destination, uint64_t frames)
{
    return ReadRaw(destination, frames, ZUL_SampleInt16);
}

uint64_t ZEmbeddedSoundFile::ReadFramesFloat(float* destination, uint64_t frames)
{
    return ReadRaw(destination, frames, ZUL_SampleFloat32);
}

void ZEmbeddedSoundFile::SeekFrame(uint64_t frame)
{
    if (open) readFrame = std::min(frame, static_cast<uint64_t>(header.frames));
}

uint64_t ZEmbeddedSoundFile::GetDataSize()
{
    return HeaderBytes + static_cast<uint64_t>(header.channels) * static_cast<uint64_t>(header.frames) *
                             static_cast<uint64_t>(header.type);
}

uint64_t ZEmbeddedSoundFile::GetBlockEnd()
{
    return blockOffset + GetDataSize();
}

std::string ZEmbeddedSoundFile::DataIdentity()
{
    return "embedded:" + std::to_string(reinterpret_cast<uintptr_t>(stream)) + ":" +
           std::to_string(blockOffset);
}
