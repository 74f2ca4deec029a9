// Reading EXS24 sampler instruments into plain records: the byte order, the
// chunk walk and the fields the importer maps. No engine object is built here;
// ZInstrument::LoadEXS (ZExsImporter.cpp) turns the records into groups and samples.
//
// An EXS24 file is a run of chunks, each an 84-byte header (signature, data
// size, byte-order mark, name) and its data: one header chunk, the zone chunks,
// the group chunks and the sample chunks, counted by the header chunk.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace exs
{

// One zone: a sample file mapped onto keys and velocities.
struct Zone
{
    bool present = false; // a zone whose size field is 0 is left out
    bool oneShot = false;
    bool fixedPitch = false;
    bool loops = false;
    uint8_t rootKey = 0;
    int8_t fineTune = 0; // cents
    int8_t pan = 0;      // -100..+100
    int8_t volume = 0;   // dB
    uint8_t keyLow = 0;
    uint8_t keyHigh = 0;
    uint8_t velocityLow = 0;
    uint8_t velocityHigh = 0;
    uint32_t sampleStart = 0;
    uint32_t sampleEnd = 0;
    uint32_t loopStart = 0;
    uint32_t loopEnd = 0;
    int32_t groupIndex = 0;
    uint32_t sampleIndex = 0;
};

// Selection kinds of a group chunk.
enum SelectionKind : uint8_t
{
    SelectionAlways = 0,
    SelectionKeySwitch = 1,
    SelectionController = 3,
    SelectionChannel = 5,
};

struct Group
{
    bool present = false; // a group whose size field is 0 is left out
    int8_t volume = 0;    // dB
    uint8_t velocityLow = 0;
    uint8_t velocityHigh = 0; // as stored: 0 stands for 127
    int32_t attack = 0;
    int32_t decay = 0;
    int32_t sustain = 0;
    int32_t release = 0;
    bool releaseTrigger = false;
    uint8_t selectionKind = SelectionAlways;
    uint8_t selection[3] = {}; // note, controller or channel; controller low and high
    uint8_t keyLow = 0;
    uint8_t keyHigh = 0; // as stored: 0 stands for 127
};

// Where a sample file was when the instrument was made.
struct SampleFile
{
    std::string name;
    std::string folder;
};

struct Instrument
{
    bool bigEndian = false;
    std::string name;
    // The chunks the file really holds, at most as many as the header chunk counts.
    std::vector<Zone> zones;
    std::vector<Group> groups;
    std::vector<SampleFile> samples;
    // Some folder field holds ':', the separator of folders written on another system.
    bool foreignFolders = false;
};

// Reads the instrument from the stream's start. False when the stream does not
// hold an EXS24 header chunk (too short, or neither byte-order mark). A file
// that ends early or holds absurd counts or sizes still reads: the lists then
// stop at the last chunk that lies wholly inside the file.
bool ReadInstrument(FILE* stream, Instrument& instrument);

} // namespace exs
