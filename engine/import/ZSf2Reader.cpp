// The SoundFont chunk walk. Chunk sizes are checked against their list and the
// file before anything is read; record counts come from chunk sizes, so the
// lists never grow past what the file holds; every index from one record list
// into another is checked before it is followed.
#include "import/ZSf2Reader.h"

#include "import/ZFileSource.h"

#include <algorithm>
#include <cstring>

namespace sf2
{
namespace
{

// Sizes in bytes of one record of each hydra chunk; ReadRecords requires each chunk's size to be a
// whole multiple of its record size.
constexpr size_t PresetBytes = 38, BagBytes = 4, ModulatorBytes = 10, GeneratorBytes = 4;
constexpr size_t InstrumentBytes = 22, SampleBytes = 46;
// Names that fill their fixed field without a NUL come out at exactly this many characters.
constexpr size_t NameWidth = 20;
// A 64 MiB cap on the summed sizes of all pdta chunks, checked before any hydra record is read
// into memory.
constexpr uint64_t MaxHydraBytes = uint64_t{64} << 20;

// Little-endian, as RIFF stores all its integers.
uint16_t U16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t U32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

std::string Name(const uint8_t* p)
{
    const uint8_t* end = std::find(p, p + NameWidth, uint8_t{0});
    return {p, end};
}

struct Chunk
{
    char id[5] = {};
    // Absolute file offset, just past the chunk's 8-byte id and size header.
    uint64_t data = 0; // offset of the data
    uint32_t size = 0;
};

// The chunks of the range [from, to), each checked to lie inside it.
bool ListChunks(foreign::FileSource& source, uint64_t from, uint64_t to, std::vector<Chunk>& chunks)
{
    uint64_t at = from;
    // Fewer than 8 bytes left before the end cannot hold a header and are ignored.
    while (at + 8 <= to)
    {
        uint8_t head[8];
        if (!source.ReadAt(at, head, 8)) return false;
        Chunk chunk;
        std::memcpy(chunk.id, head, 4);
        chunk.size = U32(head + 4);
        chunk.data = at + 8;
        // Comparing with to - data avoids an overflow of data + size; data never exceeds to, since
        // at + 8 <= to.
        if (chunk.size > to - chunk.data) return false;
        chunks.push_back(chunk);
        // For example, a chunk of size 5 at offset 12 has its data at 20 and the next header at
        // 26; padding that steps past the end simply ends the loop.
        at = chunk.data + chunk.size + (chunk.size & 1); // chunks are padded to even sizes
        // At most 4096 chunks per range, so a file of many tiny chunks is reported as damaged
        // instead of growing the list without bound.
        if (chunks.size() > 4096) return false;
    }
    return true;
}

// Only the first chunk with the id is found; later duplicates are ignored.
const Chunk* FindChunk(const std::vector<Chunk>& chunks, const char* id)
{
    for (const Chunk& chunk : chunks)
        if (std::memcmp(chunk.id, id, 4) == 0) return &chunk;
    return nullptr;
}

// The records of a hydra chunk, which must hold a whole number of them and at
// least the terminal one.
bool ReadRecords(foreign::FileSource& source, const std::vector<Chunk>& chunks, const char* id,
                 size_t recordBytes, std::vector<uint8_t>& bytes, size_t& count)
{
    const Chunk* chunk = FindChunk(chunks, id);
    // A missing or empty chunk fails. For example, a 76-byte phdr holds two 38-byte records: one
    // real preset and the terminal one.
    if (!chunk || chunk->size % recordBytes != 0 || chunk->size < recordBytes) return false;
    bytes.resize(chunk->size);
    count = chunk->size / recordBytes;
    return source.ReadAt(chunk->data, bytes.data(), bytes.size());
}

struct Hydra
{
    // Indexed by HydraChunk, whose order matches HydraIds and HydraBytes.
    std::vector<uint8_t> bytes[9];
    size_t counts[9] = {};
};
enum HydraChunk
{
    Phdr,
    Pbag,
    Pmod,
    Pgen,
    Inst,
    Ibag,
    Imod,
    Igen,
    Shdr
};
constexpr const char* HydraIds[9] = {"phdr", "pbag", "pmod", "pgen", "inst", "ibag", "imod", "igen", "shdr"};
constexpr size_t HydraBytes[9] = {PresetBytes,    BagBytes,        ModulatorBytes,
                                  GeneratorBytes, InstrumentBytes, BagBytes,
                                  ModulatorBytes, GeneratorBytes,  SampleBytes};

// The zones of a preset or instrument: bags [firstBag, endBag), each with the
// generators and modulator count its bag index and the next one's delimit.
bool ReadZones(const Hydra& hydra, HydraChunk bagChunk, size_t firstBag, size_t endBag,
               std::vector<Zone>& zones)
{
    const size_t bags = hydra.counts[bagChunk];
    const HydraChunk genChunk = bagChunk == Pbag ? Pgen : Igen;
    const HydraChunk modChunk = bagChunk == Pbag ? Pmod : Imod;
    // endBag must stay below the bag count because each bag's end indices are read from the
    // following bag record; the terminal bag supplies them for the last real bag.
    if (firstBag > endBag || endBag >= bags) return false;
    const uint8_t* bag = hydra.bytes[bagChunk].data();
    for (size_t b = firstBag; b < endBag; ++b)
    {
        // A bag record holds its first generator index in bytes 0 and 1 and its first modulator
        // index in bytes 2 and 3. If bag 3 starts at generator 10 and bag 4 at generator 14, bag 3
        // owns generators 10 to 13.
        const size_t genFirst = U16(bag + b * BagBytes), genEnd = U16(bag + (b + 1) * BagBytes);
        const size_t modFirst = U16(bag + b * BagBytes + 2), modEnd = U16(bag + (b + 1) * BagBytes + 2);
        if (genFirst > genEnd || genEnd > hydra.counts[genChunk] || modFirst > modEnd ||
            modEnd > hydra.counts[modChunk])
            return false;
        Zone zone;
        // Only the number of modulators is kept; their records are not decoded.
        zone.modulatorCount = static_cast<uint32_t>(modEnd - modFirst);
        const uint8_t* gen = hydra.bytes[genChunk].data();
        for (size_t g = genFirst; g < genEnd; ++g)
            zone.generators.push_back({U16(gen + g * GeneratorBytes), U16(gen + g * GeneratorBytes + 2)});
        zones.push_back(std::move(zone));
    }
    return true;
}

// Always returns false, so callers can return its result directly.
bool Damaged(std::string& error, const std::string& what)
{
    error = "The SoundFont is damaged: " + what + ".";
    return false;
}

} // namespace

bool ReadSoundFont(FILE* stream, SoundFont& font, std::string& error)
{
    // Each call starts from an empty SoundFont.
    font = SoundFont{};
    foreign::FileSource source(stream);
    uint8_t riff[12];
    if (!source.ReadAt(0, riff, sizeof riff) || std::memcmp(riff, "RIFF", 4) != 0 ||
        std::memcmp(riff + 8, "sfbk", 4) != 0)
    {
        error = "This is not an SF2 SoundFont file.";
        return false;
    }
    // The walk is clamped to the real file size when the RIFF header claims more bytes; the 8
    // covers the RIFF id and size fields.
    const uint64_t riffEnd = std::min<uint64_t>(source.Size(), uint64_t{8} + U32(riff + 4));
    std::vector<Chunk> top;
    if (!ListChunks(source, 12, riffEnd, top))
        return Damaged(error, "a chunk reaches past the end of the file");

    // The three lists: each a LIST chunk whose data starts with its type.
    std::vector<Chunk> info, sdta, pdta;
    for (const Chunk& chunk : top)
    {
        char type[4] = {};
        // Only LIST chunks that hold at least their 4-byte type are considered; anything else at
        // the top level is skipped.
        if (std::memcmp(chunk.id, "LIST", 4) != 0 || chunk.size < 4 || !source.ReadAt(chunk.data, type, 4))
            continue;
        std::vector<Chunk>* list = std::memcmp(type, "INFO", 4) == 0   ? &info
                                   : std::memcmp(type, "sdta", 4) == 0 ? &sdta
                                   : std::memcmp(type, "pdta", 4) == 0 ? &pdta
                                                                       : nullptr;
        // Sub-chunks start after the list's 4-byte type. Lists of other types are ignored, and a
        // second list of the same type adds its chunks to the first's.
        if (list && !ListChunks(source, chunk.data + 4, chunk.data + chunk.size, *list))
            return Damaged(error, "a chunk reaches past the end of its list");
    }

    // The version and name are optional: a missing or short chunk, or a failed read, leaves the
    // defaults.
    if (const Chunk* ifil = FindChunk(info, "ifil"); ifil && ifil->size >= 4)
    {
        uint8_t version[4];
        if (source.ReadAt(ifil->data, version, 4))
            font.versionMajor = U16(version), font.versionMinor = U16(version + 2);
    }
    if (const Chunk* inam = FindChunk(info, "INAM"); inam && inam->size > 0)
    {
        // At most 256 bytes are read, and assigning through c_str cuts the name at its first NUL,
        // dropping any padding.
        std::string name(std::min<uint32_t>(inam->size, 256), '\0');
        if (source.ReadAt(inam->data, name.data(), name.size())) font.name = name.c_str();
    }
    // Rejected before any sample or hydra data is read.
    if (font.versionMajor >= 3)
    {
        error =
            "This SoundFont is compressed (SF3), which cannot be imported; convert it to an SF2 file first.";
        return false;
    }
    if (const Chunk* smpl = FindChunk(sdta, "smpl"))
    {
        font.smplOffset = smpl->data;
        // Each frame is a 16-bit word; an odd trailing byte is not counted.
        font.smplFrames = smpl->size / 2;
        const Chunk* sm24 = FindChunk(sdta, "sm24");
        // The low bytes count only when there is one for every frame.
        if (sm24 && sm24->size >= font.smplFrames) font.sm24Offset = sm24->data;
    }

    // Every pdta chunk counts toward the cap, including any that are never read.
    uint64_t hydraBytes = 0;
    for (const Chunk& chunk : pdta)
        hydraBytes += chunk.size;
    if (hydraBytes > MaxHydraBytes) return Damaged(error, "its preset data is implausibly large");
    Hydra hydra;
    // All nine chunks are required; any one missing or of a bad size rejects the whole font.
    for (int i = 0; i < 9; ++i)
        if (!ReadRecords(source, pdta, HydraIds[i], HydraBytes[i], hydra.bytes[i], hydra.counts[i]))
            return Damaged(error,
                           std::string("the '") + HydraIds[i] + "' chunk is missing or of a wrong size");

    // Each list ends with a terminal record, which only delimits the last real one.
    for (size_t i = 0; i + 1 < hydra.counts[Shdr]; ++i)
    {
        const uint8_t* p = hydra.bytes[Shdr].data() + i * SampleBytes;
        SampleHeader sample{Name(p),     U32(p + 20), U32(p + 24), U32(p + 28),
                            U32(p + 32), U32(p + 36), p[40],       static_cast<int8_t>(p[41]),
                            U16(p + 42), U16(p + 44)};
        // A single compressed sample rejects the font, whatever its version says.
        if (sample.type & CompressedSample)
        {
            error =
                "This SoundFont holds compressed samples (SF3), which cannot be imported; convert it to an "
                "SF2 file first.";
            return false;
        }
        font.samples.push_back(std::move(sample));
    }
    for (size_t i = 0; i + 1 < hydra.counts[Inst]; ++i)
    {
        const uint8_t* p = hydra.bytes[Inst].data() + i * InstrumentBytes;
        Instrument instrument{Name(p), {}};
        // An instrument's bags run from its own bag index up to the next record's, which the
        // terminal record supplies for the last instrument. The i + 1 bound keeps p +
        // InstrumentBytes inside the buffer.
        if (!ReadZones(hydra, Ibag, U16(p + 20), U16(p + InstrumentBytes + 20), instrument.zones))
            return Damaged(error, "instrument '" + instrument.name + "' has zones outside the zone list");
        font.instruments.push_back(std::move(instrument));
    }
    for (size_t i = 0; i + 1 < hydra.counts[Phdr]; ++i)
    {
        const uint8_t* p = hydra.bytes[Phdr].data() + i * PresetBytes;
        Preset preset{Name(p), U16(p + 20), U16(p + 22), {}};
        // Uses the same scheme as instruments: each preset's bags end where the next preset
        // record's begin.
        if (!ReadZones(hydra, Pbag, U16(p + 24), U16(p + PresetBytes + 24), preset.zones))
            return Damaged(error, "preset '" + preset.name + "' has zones outside the zone list");
        font.presets.push_back(std::move(preset));
    }
    // A font with no real preset is treated as damaged; the importer's default choice depends on
    // at least one preset existing.
    if (font.presets.empty()) return Damaged(error, "it holds no preset");
    return true;
}

bool ReadFrames(FILE* stream, const SoundFont& font, uint64_t start, uint64_t count,
                std::vector<int32_t>& frames)
{
    // Written so that start + count is never computed and cannot overflow. With smplFrames 100,
    // start 90 and count 20 fails.
    if (start > font.smplFrames || count > font.smplFrames - start) return false;
    foreign::FileSource source(stream);
    std::vector<uint8_t> high(count * 2), low(font.sm24Offset ? count : 0);
    if (!source.ReadAt(font.smplOffset + start * 2, high.data(), high.size())) return false;
    if (font.sm24Offset && !source.ReadAt(font.sm24Offset + start, low.data(), low.size())) return false;
    frames.resize(count);
    for (uint64_t i = 0; i < count; ++i)
    {
        // The high word is taken as signed, and the sm24 byte fills in the lowest 8 bits. A high
        // word of 0xFFFF (-1) with a low byte of 0x80 gives -256 + 128 = -128. Without sm24 the
        // 16-bit value is simply scaled by 256.
        const int32_t value = static_cast<int16_t>(U16(&high[i * 2]));
        frames[i] = value * 256 + (low.empty() ? 0 : low[i]);
    }
    return true;
}

} // namespace sf2
