// Reader of the one looped sample a SoundFont 2 preset plays, for the
// side-by-side benchmark's workload.
//
// Reads the whole file (size-limited), checks every chunk, record and index
// against its container and fails with a message on anything out of place.
// Plain data; no threads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace benchkit
{

struct Sf2Sample
{
    std::string name;
    int program = 0; // the preset's number and bank
    int bank = 0;
    std::vector<int16_t> frames; // mono
    uint32_t sampleRate = 0;
    int rootKey = 60;
    bool looped = false;
    uint32_t loopStart = 0; // frames from the sample's first frame
    uint32_t loopEnd = 0;   // exclusive
};

// Files beyond this size are refused before they are read.
constexpr uint64_t MaxSf2Bytes = 1ull << 30;

// The sample of the first instrument zone of the preset named presetName
// (exact match of the stored name), with that zone's root key and loop
// offsets applied. False and a message in error when the file or the preset
// does not hold one usable mono 16-bit sample.
bool ParseSf2PresetSample(const uint8_t* data, size_t size, const std::string& presetName, Sf2Sample& sample,
                          std::string& error);
bool ReadSf2PresetSample(const std::string& path, const std::string& presetName, Sf2Sample& sample,
                         std::string& error);

} // namespace benchkit
