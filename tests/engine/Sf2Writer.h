// SF2 SoundFonts written in code, for the importer's tests and the command
// line's: presets, instruments and samples described as plain lists, laid out
// as the format has them (terminal records, bag indices, padded samples).
#pragma once

#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

namespace fixtures
{

// One generator record as written to pgen or igen: type then amount, each a little-endian 16-bit
// word, four bytes in all.
struct Sf2Generator
{
    uint16_t type;
    uint16_t amount;
};

// Packs a range with low in the low byte and high in the high byte: Sf2Range(0, 59) gives 59 × 256
// = 15104.
inline uint16_t Sf2Range(uint8_t low, uint8_t high)
{
    return static_cast<uint16_t>(low | high << 8);
}

// Stores a signed amount as two's complement in the 16-bit field: Sf2Signed(-1200) gives 65536 −
// 1200 = 64336.
inline uint16_t Sf2Signed(int value)
{
    return static_cast<uint16_t>(static_cast<int16_t>(value));
}

// A zone's generators as written (the terminal instrument or sample generator
// last, when the zone has one) and the number of (empty) modulators it carries.
struct Sf2Zone
{
    std::vector<Sf2Generator> generators;
    // Each modulator is written as ten zero bytes and counted in the bag's modulator index.
    uint16_t modulators = 0;
};

struct Sf2Instrument
{
    std::string name;
    std::vector<Sf2Zone> zones;
};

struct Sf2Preset
{
    std::string name;
    uint16_t program = 0, bank = 0;
    std::vector<Sf2Zone> zones;
};

struct Sf2Sample
{
    std::string name;
    std::vector<int16_t> frames;
    std::vector<uint8_t> low;            // the sm24 bytes; all samples have them or none
    uint32_t loopStart = 0, loopEnd = 0; // relative to the sample's first frame
    uint32_t rate = 44100;
    uint8_t pitch = 60;
    int8_t correction = 0;
    // Index into samples of the paired sample; the test font's left and right samples point at
    // each other.
    uint16_t link = 0;
    uint16_t type = 1;
};

class Sf2Writer
{
public:
    uint16_t versionMajor = 2, versionMinor = 1;
    std::vector<Sf2Preset> presets;
    std::vector<Sf2Instrument> instruments;
    std::vector<Sf2Sample> samples;

    // Lays out INFO, sdta and pdta under an sfbk RIFF chunk; the records in pdta refer to each
    // other by running indices, which Zones and Terminals keep.
    std::vector<uint8_t> Bytes() const
    {
        std::vector<uint8_t> info = List("INFO", Cat({Chunk("ifil", Words({versionMajor, versionMinor})),
                                                      Chunk("INAM", Text("Test Font", 10))}));
        std::vector<uint8_t> smpl, sm24;
        std::vector<uint32_t> starts;
        for (const Sf2Sample& s : samples)
        {
            // Starts are counted in frames, two bytes each in smpl, and each sample is followed by
            // 46 zero frames, so after a 1000-frame first sample the second starts at 1046.
            starts.push_back(static_cast<uint32_t>(smpl.size() / 2));
            for (int16_t v : s.frames)
                Put16(smpl, static_cast<uint16_t>(v));
            sm24.insert(sm24.end(), s.low.begin(), s.low.end());
            // The padding adds a zero byte to sm24 as well, keeping its bytes in step with smpl's
            // frames.
            for (int i = 0; i < 46; ++i) // the zero frames that follow every sample
                Put16(smpl, 0), sm24.push_back(0);
        }
        bool hasLow = false;
        for (const Sf2Sample& s : samples)
            hasLow = hasLow || !s.low.empty();
        std::vector<uint8_t> sdta = Chunk("smpl", smpl);
        // sm24 is written only when some sample has low bytes.
        if (hasLow) sdta = Cat({sdta, Chunk("sm24", sm24)});

        std::vector<uint8_t> phdr, pbag, pmod, pgen, inst, ibag, imod, igen, shdr;
        // bag, gen and mod run across all presets, so each preset's bag index and each zone's
        // generator index point into the list-wide arrays.
        uint16_t bag = 0, gen = 0, mod = 0;
        for (const Sf2Preset& p : presets)
        {
            Append(phdr, Text(p.name, 20));
            Put16(phdr, p.program), Put16(phdr, p.bank), Put16(phdr, bag);
            Put32(phdr, 0), Put32(phdr, 0), Put32(phdr, 0);
            Zones(p.zones, pbag, pmod, pgen, bag, gen, mod);
        }
        Append(phdr, Text("EOP", 20));
        // The EOP terminal carries the final bag count, marking where the last preset's zones end.
        Put16(phdr, 0), Put16(phdr, 0), Put16(phdr, bag), Put32(phdr, 0), Put32(phdr, 0), Put32(phdr, 0);
        Terminals(pbag, pmod, pgen, gen, mod);
        // Instruments index their own ibag, imod and igen lists, so the counters restart at 0.
        bag = gen = mod = 0;
        for (const Sf2Instrument& i : instruments)
        {
            Append(inst, Text(i.name, 20));
            Put16(inst, bag);
            Zones(i.zones, ibag, imod, igen, bag, gen, mod);
        }
        Append(inst, Text("EOI", 20));
        Put16(inst, bag);
        Terminals(ibag, imod, igen, gen, mod);
        for (size_t i = 0; i < samples.size(); ++i)
        {
            const Sf2Sample& s = samples[i];
            Append(shdr, Text(s.name, 20));
            // End is start plus the frame count, and loop points become smpl-wide frames by adding
            // the start: loopStart 100 of the second sample above lands at 1146.
            Put32(shdr, starts[i]), Put32(shdr, starts[i] + static_cast<uint32_t>(s.frames.size()));
            Put32(shdr, starts[i] + s.loopStart), Put32(shdr, starts[i] + s.loopEnd), Put32(shdr, s.rate);
            shdr.push_back(s.pitch), shdr.push_back(static_cast<uint8_t>(s.correction));
            Put16(shdr, s.link), Put16(shdr, s.type);
        }
        Append(shdr, Text("EOS", 20));
        // The EOS terminal is a 20-byte name plus 26 zero bytes, the same 46 bytes as each sample
        // header (20 + 5 × 4 + 2 + 2 × 2).
        shdr.resize(shdr.size() + 26, 0);
        const std::vector<uint8_t> pdta =
            Cat({Chunk("phdr", phdr), Chunk("pbag", pbag), Chunk("pmod", pmod), Chunk("pgen", pgen),
                 Chunk("inst", inst), Chunk("ibag", ibag), Chunk("imod", imod), Chunk("igen", igen),
                 Chunk("shdr", shdr)});
        std::vector<uint8_t> body = {'s', 'f', 'b', 'k'};
        Append(body, Cat({info, List("sdta", sdta), List("pdta", pdta)}));
        return Chunk("RIFF", body);
    }

    void Write(const std::string& path) const
    {
        const std::vector<uint8_t> bytes = Bytes();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

private:
    static std::vector<uint8_t> Cat(std::initializer_list<std::vector<uint8_t>> parts)
    {
        std::vector<uint8_t> joined;
        for (const std::vector<uint8_t>& part : parts)
            joined.insert(joined.end(), part.begin(), part.end());
        return joined;
    }
    static void Append(std::vector<uint8_t>& to, const std::vector<uint8_t>& bytes)
    {
        to.insert(to.end(), bytes.begin(), bytes.end());
    }
    static void Put16(std::vector<uint8_t>& to, uint16_t v)
    {
        to.push_back(static_cast<uint8_t>(v)), to.push_back(static_cast<uint8_t>(v >> 8));
    }
    static void Put32(std::vector<uint8_t>& to, uint32_t v)
    {
        Put16(to, static_cast<uint16_t>(v)), Put16(to, static_cast<uint16_t>(v >> 16));
    }
    static std::vector<uint8_t> Words(std::initializer_list<uint16_t> words)
    {
        std::vector<uint8_t> bytes;
        for (uint16_t w : words)
            Put16(bytes, w);
        return bytes;
    }
    // Truncates or zero-pads to width; a name of width bytes or more gets no terminating zero.
    static std::vector<uint8_t> Text(const std::string& text, size_t width)
    {
        std::vector<uint8_t> bytes(text.begin(), text.end());
        bytes.resize(width, 0);
        return bytes;
    }
    // Writes the id, the data size as a 32-bit little-endian word, and the data, then one zero pad
    // byte when the size is odd; the size excludes the pad.
    static std::vector<uint8_t> Chunk(const char* id, const std::vector<uint8_t>& data)
    {
        std::vector<uint8_t> chunk(id, id + 4);
        Put32(chunk, static_cast<uint32_t>(data.size()));
        Append(chunk, data);
        if (data.size() % 2) chunk.push_back(0);
        return chunk;
    }
    // A LIST chunk whose data starts with the four-byte list type.
    static std::vector<uint8_t> List(const char* type, const std::vector<uint8_t>& chunks)
    {
        std::vector<uint8_t> data(type, type + 4);
        Append(data, chunks);
        return Chunk("LIST", data);
    }
    // Each zone's bag record holds the current generator and modulator indices, so its generators
    // run from there up to the next bag's index.
    static void Zones(const std::vector<Sf2Zone>& zones, std::vector<uint8_t>& bags,
                      std::vector<uint8_t>& mods, std::vector<uint8_t>& gens, uint16_t& bag, uint16_t& gen,
                      uint16_t& mod)
    {
        for (const Sf2Zone& zone : zones)
        {
            Put16(bags, gen), Put16(bags, mod);
            ++bag;
            for (const Sf2Generator& g : zone.generators)
                Put16(gens, g.type), Put16(gens, g.amount), ++gen;
            for (uint16_t m = 0; m < zone.modulators; ++m)
                mods.resize(mods.size() + 10, 0), ++mod;
        }
    }
    // Closes a list with one more bag record pointing past the last generator and modulator, then
    // a zero modulator record and a zero generator record.
    static void Terminals(std::vector<uint8_t>& bags, std::vector<uint8_t>& mods, std::vector<uint8_t>& gens,
                          uint16_t gen, uint16_t mod)
    {
        Put16(bags, gen), Put16(bags, mod);
        mods.resize(mods.size() + 10, 0);
        gens.resize(gens.size() + 4, 0);
    }
};

} // namespace fixtures
