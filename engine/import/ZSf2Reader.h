// Reading SF2 SoundFonts into plain records: the RIFF chunk walk, the preset,
// instrument and sample headers with their zones and generators, and the
// sample data of one sample. No engine object is built here; ZSf2Importer.cpp
// maps one preset onto the model.
//
// A SoundFont is a RIFF file of form "sfbk" with three lists: INFO (version,
// name), sdta (16-bit sample data "smpl" and its optional low bytes "sm24")
// and pdta (the "hydra": phdr, pbag, pmod, pgen, inst, ibag, imod, igen, shdr).
// A preset's zones point at instruments, an instrument's zones at samples;
// each zone is a list of generators.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace sf2
{

// Generator numbers used by the importer.
enum Generator : uint16_t
{
    StartOffset = 0,
    EndOffset = 1,
    LoopStartOffset = 2,
    LoopEndOffset = 3,
    StartCoarseOffset = 4,
    ModLfoToPitch = 5,
    VibLfoToPitch = 6,
    ModEnvToPitch = 7,
    InitialFilterFc = 8,
    InitialFilterQ = 9,
    EndCoarseOffset = 12,
    ModLfoToVolume = 13,
    ChorusSend = 15,
    ReverbSend = 16,
    Pan = 17,
    DelayVolEnv = 33,
    AttackVolEnv = 34,
    HoldVolEnv = 35,
    DecayVolEnv = 36,
    SustainVolEnv = 37,
    ReleaseVolEnv = 38,
    KeyToVolEnvHold = 39,
    KeyToVolEnvDecay = 40,
    InstrumentId = 41,
    KeyRange = 43,
    VelocityRange = 44,
    LoopStartCoarseOffset = 45,
    FixedKey = 46,
    FixedVelocity = 47,
    InitialAttenuation = 48,
    LoopEndCoarseOffset = 50,
    CoarseTune = 51,
    FineTune = 52,
    SampleId = 53,
    SampleModes = 54,
    ScaleTuning = 56,
    ExclusiveClass = 57,
    OverridingRootKey = 58,
    GeneratorCount = 61,
};

struct GeneratorValue
{
    uint16_t type = 0;
    uint16_t amount = 0; // signed, unsigned or a low/high byte pair, by type

    int16_t Signed() const { return static_cast<int16_t>(amount); }
    uint8_t Low() const { return static_cast<uint8_t>(amount & 0xFF); }
    uint8_t High() const { return static_cast<uint8_t>(amount >> 8); }
};

struct Zone
{
    std::vector<GeneratorValue> generators;
    uint32_t modulatorCount = 0;
};

struct Preset
{
    std::string name;
    uint16_t program = 0;
    uint16_t bank = 0;
    std::vector<Zone> zones;
};

struct Instrument
{
    std::string name;
    std::vector<Zone> zones;
};

// Sample types (a bit set).
enum SampleType : uint16_t
{
    MonoSample = 1,
    RightSample = 2,
    LeftSample = 4,
    LinkedSample = 8,
    CompressedSample = 0x10, // SF3: Ogg Vorbis data
    RomSample = 0x8000,
};

struct SampleHeader
{
    std::string name;
    uint32_t start = 0, end = 0, loopStart = 0, loopEnd = 0; // in frames of the smpl chunk; end exclusive
    uint32_t sampleRate = 0;
    uint8_t originalPitch = 60;
    int8_t pitchCorrection = 0; // cents
    uint16_t link = 0;
    uint16_t type = MonoSample;
};

struct SoundFont
{
    uint16_t versionMajor = 0, versionMinor = 0;
    std::string name;
    std::vector<Preset> presets; // without the terminal record
    std::vector<Instrument> instruments;
    std::vector<SampleHeader> samples;
    uint64_t smplOffset = 0, smplFrames = 0; // where the 16-bit data lies, and its length in frames
    uint64_t sm24Offset = 0;                 // 0 when the file has no 24-bit low bytes
};

// Reads the structure (not the sample data). False, with error saying what is
// wrong, when the file is no SoundFont, is damaged (a chunk or an index outside
// the file or its list) or is compressed (SF3).
bool ReadSoundFont(FILE* stream, SoundFont& font, std::string& error);

// The frames [start, start + count) of the sample data as 24-bit values
// (16-bit data shifted up by 8 bits). False when they lie outside the data.
bool ReadFrames(FILE* stream, const SoundFont& font, uint64_t start, uint64_t count,
                std::vector<int32_t>& frames);

} // namespace sf2
