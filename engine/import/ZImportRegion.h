// The plain records every foreign-format importer produces: one Region per
// sample mapping, with the settings the model can hold, and the warnings about
// what it cannot. ZImportBuilder turns the regions into groups and samples.
#pragma once

#include "ZUL/ZULTypes.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

class ZInstrument;

namespace foreign
{

// The settings the model keeps per group. Regions that differ in any of them
// cannot share a group.
struct GroupRule
{
    int32_t overlapMode = ZUL_StackTrigger;
    int32_t selectionMode = ZUL_SelectAlways;
    int32_t selectChannel = 0;
    int32_t keySwitchNote = 0;
    int32_t selectController = 1;
    int32_t controllerLow = 0;
    int32_t controllerHigh = 0;
    bool releaseTrigger = false;

    bool operator==(const GroupRule&) const = default;
};

// One sample file mapped onto keys and velocities. Unset optional fields keep
// what the sample file itself says (its loop, its length).
struct Region
{
    std::string groupName; // the name the file gives the region's group
    std::string samplePath;
    int order = 0; // position among the group's regions (round-robin order)
    GroupRule rule;
    int32_t keyLow = 0, keyHigh = 127, velocityLow = 0, velocityHigh = 127;
    int32_t rootNote = 60;
    std::optional<int32_t> loopMode;
    std::optional<uint64_t> sampleStart, sampleEnd, loopStart, loopEnd; // loopEnd exclusive
    float gain = 0.0f;                                                  // dB
    float pan = 0.0f;                                                   // -1..+1
    float tune = 0.0f;                                                  // cents
    bool staticPitch = false;
    std::optional<float> attack, decay, release; // milliseconds
    std::optional<float> sustain;                // dB
    int32_t chokeCluster = 0;
};

// Counts how many regions use each thing that was not imported, or imported
// only approximately, and words one line per thing.
class Warnings
{
public:
    explicit Warnings(std::string unit) : unit(std::move(unit)) {}

    // One more region uses what (e.g. "`ampeg_hold`"); outcome says what became of it.
    void Count(const std::string& what, const std::string& outcome = "not imported");
    // A remark about the whole file, kept once.
    void Note(const std::string& text);
    // "12 regions use `ampeg_hold`, not imported", in the order first met.
    std::vector<std::string> Lines() const;

private:
    static constexpr size_t MaxKinds = 100; // a hostile file may name a million different opcodes

    std::string unit;
    std::vector<std::pair<std::string, int>> counted; // "what, outcome" and its count
    size_t uncounted = 0;                             // uses of kinds past MaxKinds
    std::vector<std::string> notes;
};

// The instrument-wide filter some formats set per region: applied only when
// every region asks for the same one.
struct FilterVote
{
    void Add(int32_t type, float cutoffHz);
    // Sets the instrument's filter when the votes agree; otherwise warns.
    void Apply(ZInstrument& instrument, Warnings& warnings) const;

    int votes = 0;
    int32_t type = ZUL_FilterNone;
    float cutoffHz = 0.0f;
    bool disagree = false;
};

// A whole number from text, or nothing when the text is not one.
std::optional<long long> ParseInteger(const std::string& text);
// A decimal number (no exponent, no "inf" or "nan"), or nothing.
std::optional<double> ParseNumber(const std::string& text);

// Stores the whole number in [low, high] that text holds; false when it holds none.
template <typename T> bool ParseWhole(const std::string& text, T low, T high, T& to)
{
    const auto number = ParseInteger(text);
    if (!number || *number < static_cast<long long>(low) || *number > static_cast<long long>(high))
        return false;
    to = static_cast<T>(*number);
    return true;
}

// Stores the number in [low, high] that text holds, times scale; false when it holds none.
template <typename T>
bool ParseReal(const std::string& text, double low, double high, T& to, double scale = 1.0)
{
    const auto number = ParseNumber(text);
    if (!number || *number < low || *number > high) return false;
    to = static_cast<T>(*number * scale);
    return true;
}

} // namespace foreign
