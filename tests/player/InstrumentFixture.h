// Instrument files and WAV files written in code for the player's tests. The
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

struct SampleSpec
{
    std::string path; // stored as given: a bare file name resolves beside the instrument file
    tagZUL_SampleRecord record{};
};

struct GroupSpec
{
    std::string name = "Default Group";
    tagZUL_GroupRecord record{};
    std::vector<SampleSpec> samples;
};

struct InstrumentSpec
{
    std::string name = "Untitled";
    std::string vendor = "Quenlabs";
    tagZUL_InstrumentRecord record{};
    std::string layoutXml; // the player's layout text
    std::vector<GroupSpec> groups;
};

// Records with the engine's defaults (samples held in memory, so renders are repeatable).
tagZUL_InstrumentRecord DefaultInstrumentRecord();
tagZUL_GroupRecord DefaultGroupRecord(bool selected);
tagZUL_SampleRecord DefaultSampleRecord(uint64_t frames, int rootNote);

// An instrument of one selected group holding one sample over all keys.
InstrumentSpec OneSampleInstrument(const std::string& name, const std::string& samplePath, uint64_t frames);

void WriteInstrument(const std::filesystem::path& path, const InstrumentSpec& item);

// A 16-bit mono WAV; a decaying saw so that every frame differs.
std::vector<int16_t> TestTone(size_t frames);
void WriteWav16(const std::filesystem::path& path, const std::vector<int16_t>& values,
                int sampleRate = 44100);

// A fresh folder under the temporary folder, removed on destruction.
class TempFolder
{
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& Path() const { return path; }

private:
    std::filesystem::path path;
};

} // namespace playerfixture
