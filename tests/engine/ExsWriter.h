// EXS24 instrument files written in code, in either layout and byte order,
// for the importer's tests and the command line's.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace fixtures
{

// Data sizes of the two layouts found in real files; the group size is ours
// (large enough for every mapped field).
struct ExsLayout
{
    const char* label;
    // Bytes of data after each chunk's 84-byte prefix, one per chunk kind; Bytes() writes them
    // into each chunk's size field unless a description overrides it.
    uint32_t headerData, zoneData, groupData, sampleData;
};
// The two layouts differ only in header, zone and sample data sizes and share the 104-byte group
// data, so every group offset up to 173 fits in the 188-byte group chunk.
inline constexpr ExsLayout Older{"Older", 80, 136, 104, 592};
inline constexpr ExsLayout Newer{"Newer", 88, 148, 104, 600};

struct ZoneDescription
{
    uint8_t flags = 0; // bit 0 one-shot, bit 1 fixed pitch
    uint8_t root = 60;
    int8_t tune = 0, pan = 0, volume = 0;
    uint8_t keyLow = 0, keyHigh = 127, velocityLow = 0, velocityHigh = 127;
    uint32_t start = 0, end = 0, loopStart = 0, loopEnd = 0;
    uint16_t loop = 0;
    int32_t group = 0;
    uint32_t sample = 0;
    std::optional<uint32_t> sizeField; // default: the layout's
    std::optional<size_t> written;     // data bytes written; default: what the size field says
};

struct GroupDescription
{
    int8_t volume = 0;
    uint8_t velocityLow = 0, velocityHigh = 127;
    int32_t attack = 0, decay = 0, sustain = 0, release = 0;
    uint16_t releaseTrigger = 0;
    uint8_t kind = 0;
    uint8_t selection[3] = {};
    uint8_t keyLow = 0, keyHigh = 127;
    std::optional<uint32_t> sizeField;
};

struct SampleDescription
{
    std::string name;
    std::string folder;
    std::optional<uint32_t> sizeField; // default: the layout's
    std::optional<size_t> written;     // bytes written for the chunk; default 84 + size field
};

// Builds EXS24 files in either layout and byte order.
class ExsWriter
{
public:
    ExsWriter(ExsLayout layout, bool bigEndian) : layout(layout), bigEndian(bigEndian) {}

    std::string name = "Keys";
    std::vector<ZoneDescription> zones;
    std::vector<GroupDescription> groups;
    std::vector<SampleDescription> samples;
    // Counts written into the header in place of the vectors' sizes, so a header can claim, say, 5
    // zones while only 2 follow.
    std::optional<uint32_t> zoneCount, groupCount, sampleCount;

    std::vector<uint8_t> Bytes() const
    {
        // The header is chunk kind 0 and carries name; its three counts sit at data bytes 4, 8 and
        // 12.
        std::vector<uint8_t> file = Chunk(0, layout.headerData, 84 + layout.headerData, name);
        Put32(file, 88, zoneCount.value_or(static_cast<uint32_t>(zones.size())));
        Put32(file, 92, groupCount.value_or(static_cast<uint32_t>(groups.size())));
        Put32(file, 96, sampleCount.value_or(static_cast<uint32_t>(samples.size())));
        for (const ZoneDescription& z : zones)
        {
            const uint32_t size = z.sizeField.value_or(layout.zoneData);
            std::vector<uint8_t> c =
                Chunk(1, size, 84 + z.written.value_or(bigEndian ? size : size & 0xFF), "");
            // Zone bytes from data offset 0: flags, root, tune, pan, volume, a zero, key range, a
            // zero, velocity range; the signed values are stored as two's-complement bytes.
            const uint8_t bytes[] = {
                z.flags,   z.root, uint8_t(z.tune), uint8_t(z.pan), uint8_t(z.volume), 0, z.keyLow,
                z.keyHigh, 0,      z.velocityLow,   z.velocityHigh};
            std::memcpy(&c[84], bytes, sizeof bytes);
            Put32(c, 96, z.start);
            Put32(c, 100, z.end);
            Put32(c, 104, z.loopStart);
            Put32(c, 108, z.loopEnd);
            Put16(c, 116, z.loop);
            // The cast keeps the bit pattern, so group -1 is written as 0xFFFFFFFF.
            Put32(c, 172, static_cast<uint32_t>(z.group));
            Put32(c, 176, z.sample);
            Append(file, c);
        }
        for (const GroupDescription& g : groups)
        {
            const uint32_t size = g.sizeField.value_or(layout.groupData);
            // Groups have no written override; their length follows the same full-or-low-byte rule
            // as zones.
            std::vector<uint8_t> c = Chunk(2, size, 84 + (bigEndian ? size : size & 0xFF), "ignored");
            c[84] = uint8_t(g.volume);
            c[89] = g.velocityLow;
            c[90] = g.velocityHigh;
            Put32(c, 140, static_cast<uint32_t>(g.attack));
            Put32(c, 144, static_cast<uint32_t>(g.decay));
            Put32(c, 148, static_cast<uint32_t>(g.sustain));
            Put32(c, 152, static_cast<uint32_t>(g.release));
            Put16(c, 156, g.releaseTrigger);
            c[168] = g.kind;
            std::memcpy(&c[169], g.selection, 3);
            c[172] = g.keyLow;
            c[173] = g.keyHigh;
            Append(file, c);
        }
        for (const SampleDescription& s : samples)
        {
            const uint32_t size = s.sizeField.value_or(layout.sampleData);
            // Here written, when set, is the whole chunk length including the 84-byte prefix,
            // unlike a zone's written, which counts data bytes only.
            std::vector<uint8_t> c = Chunk(3, size, s.written.value_or(84 + size), s.name);
            // The folder starts at data offset 80 and takes at most 256 bytes; longer folders are
            // cut and shorter ones stay zero-padded.
            std::memcpy(&c[164], s.folder.data(), std::min<size_t>(s.folder.size(), 256));
            Append(file, c);
        }
        return file;
    }

    void Write(const std::string& path) const
    {
        const std::vector<uint8_t> bytes = Bytes();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

private:
    // A chunk of length bytes (fields beyond it are written into scratch space and cut off).
    std::vector<uint8_t> Chunk(uint8_t type, uint32_t sizeField, size_t length,
                               const std::string& chunkName) const
    {
        // At least 436 zeroed bytes, so the prefix fields below offset 84 can be written even when
        // length is smaller; the resize then trims to length, e.g. a length of 10 keeps only the
        // first 10 bytes.
        std::vector<uint8_t> c(std::max<size_t>(length, 436), 0);
        c[0] = c[1] = 1;
        c[3] = type;
        Put32(c, 4, sizeField);
        std::memcpy(&c[16], bigEndian ? "SOBT" : "TBOS", 4);
        // Names are cut at 64 bytes (offsets 20 to 83); a name of exactly 64 bytes gets no
        // terminating zero.
        std::memcpy(&c[20], chunkName.data(), std::min<size_t>(chunkName.size(), 64));
        c.resize(length);
        return c;
    }
    static void Append(std::vector<uint8_t>& to, const std::vector<uint8_t>& bytes)
    {
        to.insert(to.end(), bytes.begin(), bytes.end());
    }
    void Put32(std::vector<uint8_t>& c, size_t at, uint32_t v) const
    {
        // Byte order follows bigEndian: 0x01020304 is stored as 01 02 03 04 big-endian and 04 03
        // 02 01 little-endian.
        for (size_t i = 0; i < 4; ++i)
            c[at + i] = static_cast<uint8_t>(v >> (bigEndian ? 24 - 8 * i : 8 * i));
    }
    void Put16(std::vector<uint8_t>& c, size_t at, uint16_t v) const
    {
        c[at + (bigEndian ? 1 : 0)] = static_cast<uint8_t>(v);
        c[at + (bigEndian ? 0 : 1)] = static_cast<uint8_t>(v >> 8);
    }

    ExsLayout layout;
    bool bigEndian;
};

} // namespace fixtures
