// The EXS24 chunk walk. Every read is checked against the file's size before it
// is made, and the lists grow only by chunks that were really read, so neither
// a count nor a size field can make the reader allocate or seek without bound.
#include "import/ZExsReader.h"

#include "import/ZFileSource.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>

namespace exs
{
namespace
{

constexpr uint64_t ChunkHeaderBytes = 84;
constexpr uint32_t HeaderDataRead = 40; // the header chunk's data bytes that are read
constexpr size_t ZoneSlotBytes = 436;   // header and at most 352 data bytes
constexpr size_t GroupSlotBytes = 432;  // header and at most 348 data bytes
constexpr size_t SampleReadBytes = 420; // header and 336 data bytes, whatever the size field says
constexpr uint32_t SampleDataBytes = SampleReadBytes - ChunkHeaderBytes;
constexpr uint64_t SampleTrailerBytes = 256;

constexpr size_t SizeField = 4;
constexpr size_t NameOffset = 20;
constexpr size_t NameWidth = 64;
constexpr size_t FolderOffset = 164;
constexpr size_t FolderWidth = 256;

// The chunk data read so far, with fields decoded in the file's byte order.
// Bytes that the chunk did not provide read as zero.
class ChunkView
{
public:
    ChunkView(std::span<const uint8_t> bytes, bool bigEndian) : bytes(bytes), bigEndian(bigEndian) {}

    uint8_t U8(size_t at) const { return at < bytes.size() ? bytes[at] : 0; }
    int8_t I8(size_t at) const { return static_cast<int8_t>(U8(at)); }
    uint16_t U16(size_t at) const
    {
        const uint16_t a = U8(at), b = U8(at + 1);
        return static_cast<uint16_t>(bigEndian ? (a << 8) | b : (b << 8) | a);
    }
    uint32_t U32(size_t at) const
    {
        uint32_t value = 0;
        for (size_t i = 0; i < 4; ++i)
        {
            const uint32_t byte = U8(at + i);
            value |= bigEndian ? byte << (8 * (3 - i)) : byte << (8 * i);
        }
        return value;
    }
    int32_t I32(size_t at) const { return static_cast<int32_t>(U32(at)); }
    // A zero-terminated text of at most width bytes; without a terminator all width bytes.
    std::string Text(size_t at, size_t width) const
    {
        const auto field = Field(at, width);
        return {field.begin(), std::find(field.begin(), field.end(), uint8_t{0})};
    }
    // The field holds the byte anywhere, also after a terminator.
    bool Holds(size_t at, size_t width, uint8_t byte) const
    {
        const auto field = Field(at, width);
        return std::find(field.begin(), field.end(), byte) != field.end();
    }

private:
    std::span<const uint8_t> Field(size_t at, size_t width) const
    {
        if (at >= bytes.size()) return {};
        return bytes.subspan(at, std::min(width, bytes.size() - at));
    }

    std::span<const uint8_t> bytes;
    bool bigEndian;
};

using Source = foreign::FileSource;

// Reads a zone or group chunk at position into slot (zeroed first) and moves the
// position past it. The data size counts in full in a big-endian file, but only
// its low byte in a little-endian one; data beyond the slot is skipped. False
// when the chunk does not lie wholly inside the file.
bool ReadSizedChunk(Source& source, uint64_t& position, bool bigEndian, std::span<uint8_t> slot,
                    uint32_t& dataSize)
{
    std::fill(slot.begin(), slot.end(), uint8_t{0});
    if (!source.ReadAt(position, slot.data(), ChunkHeaderBytes)) return false;
    dataSize = bigEndian ? ChunkView(slot, true).U32(SizeField) : slot[SizeField];
    if (!source.Holds(position + ChunkHeaderBytes, dataSize)) return false;
    const size_t kept = std::min<size_t>(dataSize, slot.size() - ChunkHeaderBytes);
    if (!source.ReadAt(position + ChunkHeaderBytes, slot.data() + ChunkHeaderBytes, kept)) return false;
    position += ChunkHeaderBytes + dataSize;
    return true;
}

Zone DecodeZone(const ChunkView& c, uint32_t dataSize)
{
    Zone zone;
    zone.present = dataSize != 0;
    const uint8_t flags = c.U8(84);
    zone.oneShot = (flags & 1) != 0;
    zone.fixedPitch = (flags & 2) != 0;
    zone.rootKey = c.U8(85);
    zone.fineTune = c.I8(86);
    zone.pan = c.I8(87);
    zone.volume = c.I8(88);
    zone.keyLow = c.U8(90);
    zone.keyHigh = c.U8(91);
    zone.velocityLow = c.U8(93);
    zone.velocityHigh = c.U8(94);
    zone.sampleStart = c.U32(96);
    zone.sampleEnd = c.U32(100);
    zone.loopStart = c.U32(104);
    zone.loopEnd = c.U32(108);
    zone.loops = c.U16(116) != 0;
    zone.groupIndex = c.I32(172);
    zone.sampleIndex = c.U32(176);
    return zone;
}

Group DecodeGroup(const ChunkView& c, uint32_t dataSize)
{
    Group group;
    group.present = dataSize != 0;
    group.volume = c.I8(84);
    group.velocityLow = c.U8(89);
    group.velocityHigh = c.U8(90);
    group.attack = c.I32(140);
    group.decay = c.I32(144);
    group.sustain = c.I32(148);
    group.release = c.I32(152);
    group.releaseTrigger = c.U16(156) != 0;
    group.selectionKind = c.U8(168);
    group.selection[0] = c.U8(169);
    group.selection[1] = c.U8(170);
    group.selection[2] = c.U8(171);
    group.keyLow = c.U8(172);
    group.keyHigh = c.U8(173);
    return group;
}

} // namespace

bool ReadInstrument(FILE* stream, Instrument& instrument)
{
    instrument = Instrument{};
    Source source(stream);

    // The header chunk: its header and first 40 data bytes; the rest of its data is skipped.
    std::array<uint8_t, ChunkHeaderBytes + HeaderDataRead> head{};
    if (!source.ReadAt(0, head.data(), head.size())) return false;
    if (head[17] == 'B' && head[18] == 'O' && head[19] == 'S')
        instrument.bigEndian = false;
    else if (head[16] == 'S' && head[17] == 'O' && head[18] == 'B')
        instrument.bigEndian = true;
    else
        return false;
    const bool big = instrument.bigEndian;
    const ChunkView header(head, big);
    instrument.name = header.Text(NameOffset, NameWidth);
    const uint32_t zoneCount = header.U32(88);
    const uint32_t groupCount = header.U32(92);
    const uint32_t sampleCount = header.U32(96);
    const uint32_t headerSize = header.U32(SizeField);
    uint64_t position = head.size() + (headerSize > HeaderDataRead ? headerSize - HeaderDataRead : 0);

    // Each chunk read moves the position on by at least 84 bytes, so every loop
    // below ends at the end of the file whatever the counts say.
    std::array<uint8_t, ZoneSlotBytes> zoneSlot;
    for (uint32_t i = 0; i < zoneCount; ++i)
    {
        uint32_t dataSize = 0;
        if (!ReadSizedChunk(source, position, big, zoneSlot, dataSize)) return true;
        instrument.zones.push_back(DecodeZone(ChunkView(zoneSlot, big), dataSize));
    }

    std::array<uint8_t, GroupSlotBytes> groupSlot;
    for (uint32_t i = 0; i < groupCount; ++i)
    {
        uint32_t dataSize = 0;
        if (!ReadSizedChunk(source, position, big, groupSlot, dataSize)) return true;
        instrument.groups.push_back(DecodeGroup(ChunkView(groupSlot, big), dataSize));
    }

    // Sample chunks come in two sizes (592 and 600 data bytes). The step to the
    // next one is the declared size when it is plausible; otherwise 420 bytes,
    // plus 256 more as long as no folder holding ':' has been met.
    std::array<uint8_t, SampleReadBytes> sampleSlot;
    for (uint32_t i = 0; i < sampleCount; ++i)
    {
        if (!source.ReadAt(position, sampleSlot.data(), sampleSlot.size())) return true;
        const ChunkView c(sampleSlot, big);
        instrument.samples.push_back({c.Text(NameOffset, NameWidth), c.Text(FolderOffset, FolderWidth)});
        if (c.Holds(FolderOffset, FolderWidth, ':')) instrument.foreignFolders = true;
        const uint32_t declared = c.U32(SizeField);
        if (declared >= SampleDataBytes && source.Holds(position + ChunkHeaderBytes, declared))
            position += ChunkHeaderBytes + declared;
        else
            position += SampleReadBytes + (instrument.foreignFolders ? 0 : SampleTrailerBytes);
    }
    return true;
}

} // namespace exs
