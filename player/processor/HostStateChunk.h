// The player's host state chunk, little-endian:
//
//   file name of the current instrument, UTF-8, zero-terminated (at most 1024
//   bytes with the terminator; a single zero byte when none is loaded)
//   instrument record (592 bytes)
//   int32 group count G, int32 index of the current client group (-1: none)
//   G group records (580 bytes each)
//
// Parsing is bounds-checked: a chunk that ends early yields only its complete
// records. No JUCE; no state; any thread.
#pragma once

#include <ZUL/ZULTypes.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace hoststate
{

constexpr size_t MaxNameBytes = 1023; // without the terminator

struct NameSplit
{
    std::string name;
    size_t recordsStart; // offset just after the terminator
};

// The name up to the first zero byte; nullopt when no zero byte lies inside the chunk.
std::optional<NameSplit> SplitName(const uint8_t* data, size_t size);

struct Records
{
    bool hasInstrument = false;
    tagZUL_InstrumentRecord instrument{};
    bool hasGroupHeader = false; // group count and client index present
    int32_t groupCount = 0;
    int32_t clientIndex = -1;
    bool hasGroups = false; // all groupCount records present
    std::vector<tagZUL_GroupRecord> groups;
};

// Parses the bytes after the name.
Records ParseRecords(const uint8_t* data, size_t size);

std::vector<uint8_t> Build(const std::string& fileName, const tagZUL_InstrumentRecord& instrument,
                           const std::vector<tagZUL_GroupRecord>& groups, int32_t clientIndex);

// Copies the sound settings a host state restores (record bytes 0x20..0x57 and
// 0x5C..0x63: resample quality through amp range, filter type and cutoff); the
// engine settings before 0x20, the reserved field at 0x58 and everything from
// 0x64 on keep the live values.
void CopyRestorableInstrumentFields(tagZUL_InstrumentRecord& live, const tagZUL_InstrumentRecord& saved);

} // namespace hoststate
