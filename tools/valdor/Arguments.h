// Command-line parsing of `valdor`: the subcommand, its positional arguments
// and the options it accepts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace valdor
{

struct Arguments
{
    std::string command;
    std::vector<std::string> positional;
    std::optional<std::string> samples; // --samples DIR
    bool exported = false;              // save --exported (or an OUT ending in .zul)
    bool dropMissing = false;           // save --drop-missing
    // render
    uint32_t rate = 44100;
    int block = 512;
    int channels = 2;
    double tail = 2.0;
    bool pcm16 = false;
    // import
    std::optional<std::pair<int, int>> preset; // --preset BANK:PROGRAM
    std::optional<std::string> sampleFolder;   // --sample-folder DIR
    bool listPresets = false;                  // --list-presets: FILE only, no OUT
    // export
    std::string format;            // --format: vst3, lv2, vst2 or zul
    std::string name;              // --name
    std::string vendor;            // --vendor
    std::optional<std::string> id; // --id, four printable ASCII characters
};

struct ParseOutcome
{
    std::optional<Arguments> arguments; // the command to run; empty otherwise
    std::string error;                  // a usage error
    std::optional<std::string> help;    // help asked for: a command's name, or empty for all of them
    bool version = false;               // --version asked for
};

ParseOutcome ParseArguments(int argc, const char* const* argv);

// Limits of the render options.
constexpr uint32_t MinRate = 1000, MaxRate = 768000;
constexpr int MaxBlock = 65536;
constexpr int MaxChannels = 32;
constexpr double MaxTailSeconds = 3600.0;

} // namespace valdor
