/*
 * Builds instrument files for the tests from plain descriptions. The Default*Record functions fill
 * engine records with fixed values. OneSampleInstrument assembles one selected group holding one
 * sample over every key. WriteInstrument serializes a description field by field through
 * ByteWriter, which gathers all bytes in memory and writes the file once at the end. Strings are
 * zero-terminated, integers are little-endian, and records are copied as their raw in-memory
 * bytes, so any padding inside them is written too.
 */
#include "InstrumentFixture.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace playerfixture
{

namespace
{

class ByteWriter
{
public:
    void Bytes(const void* data, size_t size)
    {
        const auto* p = static_cast<const uint8_t*>(data);
        out.insert(out.end(), p, p + size);
    }
    void String(const std::string& text)
    {
        Bytes(text.data(), text.size());
        out.push_back(0);
    }
    void Int32(int32_t value)
    {
        // Writes the low byte first, so 0x01020304 becomes 04 03 02 01 whatever the machine's byte
        // order is; the cast to unsigned makes shifting a negative value well defined.
        for (int shift = 0; shift < 32; shift += 8)
            out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(value) >> shift));
    }
    void Int16(int16_t value)
    {
        // Uses the same low-byte-first order as Int32, over two bytes.
        out.push_back(static_cast<uint8_t>(value & 0xff));
        out.push_back(static_cast<uint8_t>((static_cast<uint16_t>(value) >> 8) & 0xff));
    }
    void Save(const std::filesystem::path& path) const
    {
        std::ofstream file(path, std::ios::binary);
        file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
        // The stream's state is checked after the write, so a failed open or a short write throws
        // instead of passing silently.
        if (!file) throw std::runtime_error("cannot write " + path.string());
    }
    std::vector<uint8_t> out;
};

} // namespace

tagZUL_InstrumentRecord DefaultInstrumentRecord()
{
    tagZUL_InstrumentRecord r{};
    r.bufferSize = r.bufferSizePending = 44100;
    r.precision = r.precisionPending = 1;
    r.diskStreaming = r.diskStreamingPending = 0;
    r.maxVoices = r.maxVoicesPending = 32;
    r.resampleQuality = 2;
    r.lfoDestination = 1;
    r.lfoDepthSource = 1;
    r.lfoRate = 3.0f;
    r.ampRangeLow = -48;
    r.outputLimiting = 1;
    return r;
}

tagZUL_GroupRecord DefaultGroupRecord(bool selected)
{
    tagZUL_GroupRecord r{};
    r.selectController = 1;
    r.attackFactor = r.decayFactor = r.sustainFactor = r.releaseFactor = 1.0f;
    r.keyHigh = 127;
    r.velocityHigh = 127;
    r.selected = selected ? 1 : 0;
    return r;
}

tagZUL_SampleRecord DefaultSampleRecord(uint64_t frames, int rootNote)
{
    tagZUL_SampleRecord r{};
    r.rootNote = rootNote;
    r.keyHigh = 127;
    r.velocityHigh = 127;
    // This is the index of the last frame, not a count: a 4000-frame sample ends at 3999, and the
    // loop covers the same whole span.
    r.sampleEnd = frames - 1;
    r.loopEnd = frames - 1;
    r.releaseTime = 100.0f;
    return r;
}

InstrumentDescription OneSampleInstrument(const std::string& name, const std::string& samplePath,
                                          uint64_t frames)
{
    InstrumentDescription item;
    item.name = name;
    item.record = DefaultInstrumentRecord();
    GroupDescription group;
    group.record = DefaultGroupRecord(true);
    // Root note 60, with keys and velocities open up to 127 and zero-initialized lows, so every
    // note plays this one sample.
    group.samples.push_back({samplePath, DefaultSampleRecord(frames, 60)});
    item.groups.push_back(group);
    return item;
}

void WriteInstrument(const std::filesystem::path& path, const InstrumentDescription& item)
{
    ByteWriter w;
    // A four-byte tag, then 255 as a 32-bit value; the single byte after it selects the
    // project-file form.
    w.Bytes("ZUL ", 4);
    w.Int32(255);
    w.out.push_back(0); // project file: samples by path
    w.String(item.name);
    w.String(item.vendor);
    w.Bytes(&item.record, sizeof item.record);
    w.String(""); // skin name
    w.Int32(0);   // skin size
    w.String(item.layoutXml);
    w.Int32(0); // reserved list
    // Each count is written before its list, so a reader knows how many group entries follow, and
    // inside each group how many sample entries follow.
    w.Int32(static_cast<int32_t>(item.groups.size()));
    for (const auto& group : item.groups)
    {
        w.String(group.name);
        w.Bytes(&group.record, sizeof group.record);
        w.Int32(static_cast<int32_t>(group.samples.size()));
        for (const auto& sample : group.samples)
        {
            w.String(sample.path);
            w.Bytes(&sample.record, sizeof sample.record);
        }
    }
    w.Save(path);
}

} // namespace playerfixture
