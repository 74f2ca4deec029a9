// Instrument files written in code for the player's tests. The
// writer follows the instrument file layout byte by byte (project-file form:
// sample paths, no embedded data), independently of the engine's own writer.
#pragma once

#include <ZUL/ZULTypes.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace playerfixture
{

struct SampleDescription
{
    std::string path; // stored as given: a bare file name resolves beside the instrument file
    tagZUL_SampleRecord record{};
};

struct GroupDescription
{
    std::string name = "Default Group";
    tagZUL_GroupRecord record{};
    std::vector<SampleDescription> samples;
};

struct InstrumentDescription
{
    std::string name = "Untitled";
    std::string vendor = "Quenlabs";
    tagZUL_InstrumentRecord record{};
    std::string layoutXml; // the player's layout text
    std::vector<GroupDescription> groups;
};

// Records with the engine's defaults (samples held in memory, so renders are repeatable).
tagZUL_InstrumentRecord DefaultInstrumentRecord();
tagZUL_GroupRecord DefaultGroupRecord(bool selected);
tagZUL_SampleRecord DefaultSampleRecord(uint64_t frames, int rootNote);

// An instrument of one selected group holding one sample over all keys.
InstrumentDescription OneSampleInstrument(const std::string& name, const std::string& samplePath,
                                          uint64_t frames);

void WriteInstrument(const std::filesystem::path& path, const InstrumentDescription& item);

} // namespace playerfixture
