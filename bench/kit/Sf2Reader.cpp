/*
 * Finds the one sample a named SoundFont 2 preset plays and copies its frames out of a file image
 * held in memory. The parser checks the RIFF "sfbk" header, then walks the top-level chunks and
 * each LIST body to find the "smpl" data and the seven hydra tables. It then follows a chain: the
 * preset, its first zone that names an instrument, that instrument's first zone with a sample laid
 * over its global zone, and finally the sample header. Each index is checked against its table
 * before it is used, and every failure goes through Fail, which stores the message and returns
 * false. ReadSf2PresetSample loads the whole file into a vector and hands it to the parser.
 */
#include "Sf2Reader.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace benchkit
{
namespace
{

uint16_t U16(const uint8_t* p)
{
    // Little-endian: the bytes 0x34, 0x12 give 0x1234.
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
uint32_t U32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
// The same 16 bits read as two's complement, so 0xFFFF becomes -1.
int16_t S16(const uint8_t* p)
{
    return static_cast<int16_t>(U16(p));
}

struct Span
{
    const uint8_t* data = nullptr;
    size_t size = 0;
};

// Walks the chunks of a RIFF list body; false when a chunk overruns the body.
template <class Visit> bool ForEachChunk(Span body, Visit visit)
{
    size_t at = 0;
    // Bytes left over at the end that are too few for a chunk header are ignored.
    while (at + 8 <= body.size)
    {
        const uint8_t* header = body.data + at;
        const uint32_t size = U32(header + 4);
        // The check is written as a subtraction so that at + 8 + size cannot overflow; body.size -
        // at - 8 cannot underflow because of the loop condition.
        if (size > body.size - at - 8) return false;
        visit(std::string(reinterpret_cast<const char*>(header), 4), Span{header + 8, size});
        // An odd-sized chunk is followed by a pad byte, so a chunk of size 5 moves at forward by
        // 14.
        at += 8 + size + (size & 1);
    }
    return true;
}

// Records of one hydra table.
struct Table
{
    Span span;
    size_t recordSize = 0;
    // Integer division drops a trailing partial record; every table built here has a nonzero
    // recordSize.
    size_t Count() const { return span.size / recordSize; }
    const uint8_t* At(size_t i) const { return span.data + i * recordSize; }
};

// Generator numbers used here.
enum : uint16_t
{
    StartOffset = 0,
    EndOffset = 1,
    StartLoopOffset = 2,
    EndLoopOffset = 3,
    StartCoarseOffset = 4,
    EndCoarseOffset = 12,
    Instrument = 41,
    StartLoopCoarseOffset = 45,
    EndLoopCoarseOffset = 50,
    SampleId = 53,
    SampleModes = 54,
    OverridingRootKey = 58,
};
constexpr int GeneratorCount = 64;

struct Zone
{
    bool set[GeneratorCount]{};
    int16_t value[GeneratorCount]{};
    void Apply(const uint8_t* generator)
    {
        const uint16_t op = U16(generator);
        // Generator numbers of 64 and above are dropped; a later generator with the same number
        // replaces an earlier one in the zone.
        if (op >= GeneratorCount) return;
        set[op] = true;
        value[op] = S16(generator + 2);
    }
    int Get(int op, int fallback) const { return set[op] ? value[op] : fallback; }
};

// The generators of bag b of a bag table into zone; false on bad indices.
bool ReadBag(const Table& bags, const Table& generators, size_t b, Zone& zone)
{
    // A bag's generators run from its own index up to the next bag's index, so bag b + 1 has to
    // exist.
    if (b + 1 >= bags.Count()) return false;
    const size_t first = U16(bags.At(b)), last = U16(bags.At(b + 1));
    if (first > last || last > generators.Count()) return false;
    for (size_t g = first; g < last; ++g)
        zone.Apply(generators.At(g));
    return true;
}

bool Fail(std::string& error, const std::string& message)
{
    error = message;
    return false;
}

} // namespace

bool ParseSf2PresetSample(const uint8_t* data, size_t size, const std::string& presetName, Sf2Sample& sample,
                          std::string& error)
{
    sample = Sf2Sample{};
    // Checking for at least 12 bytes first keeps both memcmp calls inside the data.
    if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "sfbk", 4) != 0)
        return Fail(error, "not a SoundFont 2 file");
    const uint32_t riffSize = U32(data + 4);
    // riffSize counts everything after the size field, including the 4-byte "sfbk", so the chunk
    // body starts at 12 and is riffSize - 4 bytes long.
    if (riffSize < 4 || riffSize > size - 8) return Fail(error, "truncated RIFF chunk");

    Span samples;
    // These are the hydra record sizes in bytes: 38 for phdr, 22 for inst, 46 for shdr and 4 for
    // each bag and generator table.
    Table phdr{{}, 38}, pbag{{}, 4}, pgen{{}, 4}, inst{{}, 22}, ibag{{}, 4}, igen{{}, 4}, shdr{{}, 46};
    const struct
    {
        const char* id;
        Table* table;
    } hydra[] = {{"phdr", &phdr}, {"pbag", &pbag}, {"pgen", &pgen}, {"inst", &inst},
                 {"ibag", &ibag}, {"igen", &igen}, {"shdr", &shdr}};
    bool listsOk = true;
    const auto visitList = [&](const std::string& type, Span inner)
    {
        return ForEachChunk(inner,
                            [&](const std::string& id, Span chunk)
                            {
                                // If an id repeats, the later chunk replaces the earlier one.
                                if (type == "sdta" && id == "smpl") samples = chunk;
                                if (type == "pdta")
                                    for (const auto& h : hydra)
                                        if (id == h.id) h.table->span = chunk;
                            });
    };
    const bool chunksOk =
        ForEachChunk(Span{data + 12, riffSize - 4},
                     [&](const std::string& id, Span body)
                     {
                         if (id != "LIST" || body.size < 4) return;
                         const std::string type(reinterpret_cast<const char*>(body.data), 4);
                         // visitList is called before && reads listsOk, so every list is still
                         // walked after an earlier failure.
                         listsOk = visitList(type, Span{body.data + 4, body.size - 4}) && listsOk;
                     });
    if (!chunksOk || !listsOk) return Fail(error, "a chunk overruns its container");
    if (!samples.data) return Fail(error, "no sample data (smpl chunk)");
    // Each table needs a terminal record plus at least one real one.
    for (const Table* t : {&phdr, &pbag, &pgen, &inst, &ibag, &igen, &shdr})
        if (t->Count() < 2) return Fail(error, "missing or empty preset, instrument or sample tables");

    // The preset, by name (the last record only terminates the list).
    size_t preset = phdr.Count();
    for (size_t p = 0; p + 1 < phdr.Count(); ++p)
    {
        char name[21] = {};
        // The name is copied into a 21-byte zeroed buffer, so it is terminated even when all 20
        // bytes are used.
        std::memcpy(name, phdr.At(p), 20);
        if (presetName == name)
        {
            preset = p;
            break;
        }
    }
    if (preset == phdr.Count()) return Fail(error, "no preset named '" + presetName + "'");
    const int program = U16(phdr.At(preset) + 20), bank = U16(phdr.At(preset) + 22);

    // Its first zone that names an instrument.
    const size_t presetBags = U16(phdr.At(preset) + 24), presetBagsEnd = U16(phdr.At(preset + 1) + 24);
    if (presetBags > presetBagsEnd) return Fail(error, "bad preset zone indices");
    int instrument = -1;
    for (size_t b = presetBags; b < presetBagsEnd && instrument < 0; ++b)
    {
        Zone zone;
        if (!ReadBag(pbag, pgen, b, zone)) return Fail(error, "bad preset generator indices");
        // The value is cast through uint16_t so that instrument numbers above 32767 stay positive.
        if (zone.set[Instrument]) instrument = static_cast<uint16_t>(zone.value[Instrument]);
    }
    if (instrument < 0 || static_cast<size_t>(instrument) + 1 >= inst.Count())
        return Fail(error, "the preset names no valid instrument");

    // The instrument's first zone with a sample, over its global zone.
    const size_t bags = U16(inst.At(instrument) + 20), bagsEnd = U16(inst.At(instrument + 1) + 20);
    if (bags > bagsEnd) return Fail(error, "bad instrument zone indices");
    Zone global, chosen;
    bool found = false;
    // Only the first bag can serve as the global zone. For example, if bag 0 sets root key 64 but
    // no sample, and bag 1 sets sample 3, the chosen zone gets root 64 and sample 3.
    for (size_t b = bags; b < bagsEnd && !found; ++b)
    {
        Zone zone;
        if (!ReadBag(ibag, igen, b, zone)) return Fail(error, "bad instrument generator indices");
        if (zone.set[SampleId])
        {
            chosen = global;
            for (int g = 0; g < GeneratorCount; ++g)
                if (zone.set[g]) chosen.set[g] = true, chosen.value[g] = zone.value[g];
            found = true;
        }
        else if (b == bags)
            global = zone;
    }
    if (!found) return Fail(error, "the instrument has no sample");
    const size_t sampleIndex = static_cast<uint16_t>(chosen.value[SampleId]);
    if (sampleIndex + 1 >= shdr.Count()) return Fail(error, "bad sample index");

    const uint8_t* header = shdr.At(sampleIndex);
    const uint16_t type = U16(header + 44);
    // In sampleType, bit 0x8000 marks a sample held in ROM.
    if (type & 0x8000) return Fail(error, "the sample lives in ROM");
    // Each frame is a 16-bit value, so the frame count is the byte count divided by 2.
    const int64_t total = static_cast<int64_t>(samples.size / 2);
    // Coarse offsets count in steps of 32768 frames. A header start of 100 with coarse 1 and fine
    // -4 gives 100 + 32768 - 4 = 32864; int64_t keeps these sums from overflowing.
    const int64_t start = static_cast<int64_t>(U32(header + 20)) + chosen.Get(StartOffset, 0) +
                          32768ll * chosen.Get(StartCoarseOffset, 0);
    const int64_t end = static_cast<int64_t>(U32(header + 24)) + chosen.Get(EndOffset, 0) +
                        32768ll * chosen.Get(EndCoarseOffset, 0);
    const int64_t loopStart = static_cast<int64_t>(U32(header + 28)) + chosen.Get(StartLoopOffset, 0) +
                              32768ll * chosen.Get(StartLoopCoarseOffset, 0);
    const int64_t loopEnd = static_cast<int64_t>(U32(header + 32)) + chosen.Get(EndLoopOffset, 0) +
                            32768ll * chosen.Get(EndLoopCoarseOffset, 0);
    // end is exclusive, so these checks keep every frame read later inside "smpl".
    if (start < 0 || end <= start || end > total)
        return Fail(error, "the sample's range lies outside the data");
    const int mode = chosen.Get(SampleModes, 0);
    // Modes 1 and 3 loop. A loop that falls outside [start, end] leaves looped false, and
    // loopStart and loopEnd stay 0.
    sample.looped = (mode == 1 || mode == 3) && start <= loopStart && loopStart < loopEnd && loopEnd <= end;

    char name[21] = {};
    std::memcpy(name, header, 20);
    sample.name = name;
    sample.program = program;
    sample.bank = bank;
    sample.sampleRate = U32(header + 36);
    if (sample.sampleRate == 0 || sample.sampleRate > 1000000) return Fail(error, "bad sample rate");
    const int root = chosen.Get(OverridingRootKey, -1);
    // The override is used only within 0..127, then the header's pitch byte at offset 40. For
    // example, with no override and a header byte of 255, the root key is 60.
    sample.rootKey = root >= 0 && root <= 127 ? root : (header[40] <= 127 ? header[40] : 60);
    sample.frames.resize(static_cast<size_t>(end - start));
    for (int64_t i = start; i < end; ++i)
        sample.frames[static_cast<size_t>(i - start)] = S16(samples.data + 2 * i);
    if (sample.looped)
    {
        // Loop points are stored relative to start: a start of 1000 and a loopStart of 1500 give
        // 500.
        sample.loopStart = static_cast<uint32_t>(loopStart - start);
        sample.loopEnd = static_cast<uint32_t>(loopEnd - start);
    }
    return true;
}

bool ReadSf2PresetSample(const std::string& path, const std::string& presetName, Sf2Sample& sample,
                         std::string& error)
{
    // The deleter closes the file on every return path.
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file) return Fail(error, "cannot open '" + path + "'");
    if (std::fseek(file.get(), 0, SEEK_END) != 0) return Fail(error, "cannot read '" + path + "'");
    const long size = std::ftell(file.get());
    // ftell returns -1 on failure, which the size < 0 test catches.
    if (size < 0 || static_cast<uint64_t>(size) > MaxSf2Bytes)
        return Fail(error, "'" + path + "' is too large");
    std::vector<uint8_t> data(static_cast<size_t>(size));
    std::rewind(file.get());
    // A short read counts as a failure rather than parsing a partial image.
    if (std::fread(data.data(), 1, data.size(), file.get()) != data.size())
        return Fail(error, "cannot read '" + path + "'");
    return ParseSf2PresetSample(data.data(), data.size(), presetName, sample, error);
}

} // namespace benchkit
