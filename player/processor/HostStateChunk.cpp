/*
 * Writes and reads the player's host state chunk as raw bytes. Build writes the name, its
 * terminator, the instrument record, the group header and the group records in that order. The
 * reader takes the same layout in two steps: SplitName separates the name, then ParseRecords reads
 * the bytes after its terminator. The header integers are little-endian whatever the machine, but
 * both record types are copied whole with memcpy, so their bytes follow the in-memory layout of
 * the structs.
 */
#include "HostStateChunk.h"

#include <algorithm>
#include <cstring>

namespace hoststate
{

namespace
{

constexpr size_t InstrumentRecordSize = sizeof(tagZUL_InstrumentRecord);
constexpr size_t GroupRecordSize = sizeof(tagZUL_GroupRecord);
// Two int32 fields of 4 bytes each: the group count, then the client group index.
constexpr size_t GroupHeaderSize = 8;

void AppendBytes(std::vector<uint8_t>& out, const void* data, size_t size)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    out.insert(out.end(), bytes, bytes + size);
}

// Writes the low byte first on any machine, so -1 becomes FF FF FF FF and 2 becomes 02 00 00 00.
void AppendInt32(std::vector<uint8_t>& out, int32_t value)
{
    const auto v = static_cast<uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<uint8_t>(v >> shift));
}

// The inverse of AppendInt32: it builds the value from the highest byte down to the lowest. The
// caller must make sure four bytes can be read.
int32_t ReadInt32(const uint8_t* data)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | data[i];
    return static_cast<int32_t>(v);
}

} // namespace

std::optional<NameSplit> SplitName(const uint8_t* data, size_t size)
{
    if (data == nullptr) return std::nullopt;
    // memchr never looks past size, so a name that runs to the end of the chunk gives nullopt
    // instead of a read beyond it.
    const uint8_t* zero = static_cast<const uint8_t*>(std::memchr(data, 0, size));
    if (zero == nullptr) return std::nullopt;
    const size_t length = static_cast<size_t>(zero - data);
    // Example: the bytes "a.zul" followed by a zero give length 5 and recordsStart 6. A leading
    // zero byte gives an empty name with recordsStart 1.
    return NameSplit{std::string(reinterpret_cast<const char*>(data), length), length + 1};
}

Records ParseRecords(const uint8_t* data, size_t size)
{
    Records records;
    if (data == nullptr || size < InstrumentRecordSize) return records;
    records.hasInstrument = true;
    std::memcpy(&records.instrument, data, InstrumentRecordSize);

    size_t at = InstrumentRecordSize;
    // Here at equals InstrumentRecordSize, which is no larger than size, so the subtraction cannot
    // wrap.
    if (size - at < GroupHeaderSize) return records;
    records.hasGroupHeader = true;
    records.groupCount = ReadInt32(data + at);
    records.clientIndex = ReadInt32(data + at + 4);
    at += GroupHeaderSize;

    // A negative count leaves hasGroupHeader set but hasGroups false.
    if (records.groupCount < 0) return records;
    // The product is computed in 64 bits, so a huge count read from the chunk cannot overflow
    // before the bounds check.
    const uint64_t needed = static_cast<uint64_t>(records.groupCount) * GroupRecordSize;
    if (needed > size - at) return records;
    records.hasGroups = true;
    records.groups.resize(static_cast<size_t>(records.groupCount));
    for (auto& group : records.groups)
    {
        std::memcpy(&group, data + at, GroupRecordSize);
        at += GroupRecordSize;
    }
    return records;
}

std::vector<uint8_t> Build(const std::string& fileName, const tagZUL_InstrumentRecord& instrument,
                           const std::vector<tagZUL_GroupRecord>& groups, int32_t clientIndex)
{
    std::vector<uint8_t> out;
    // A name cannot hold a zero byte: it would end the name early.
    const size_t nameLength = std::min({fileName.size(), MaxNameBytes, fileName.find('\0')});
    AppendBytes(out, fileName.data(), nameLength);
    out.push_back(0);
    AppendBytes(out, &instrument, InstrumentRecordSize);
    AppendInt32(out, static_cast<int32_t>(groups.size()));
    AppendInt32(out, clientIndex);
    for (const auto& group : groups)
        AppendBytes(out, &group, GroupRecordSize);
    return out;
}

void CopyRestorableInstrumentFields(tagZUL_InstrumentRecord& live, const tagZUL_InstrumentRecord& saved)
{
    auto* to = reinterpret_cast<uint8_t*>(&live);
    const auto* from = reinterpret_cast<const uint8_t*>(&saved);
    // The first range is 0x58 - 0x20 = 56 bytes and the second is 0x64 - 0x5C = 8 bytes.
    std::memcpy(to + 0x20, from + 0x20, 0x58 - 0x20);
    std::memcpy(to + 0x5C, from + 0x5C, 0x64 - 0x5C);
}

} // namespace hoststate
