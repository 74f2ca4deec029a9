// DecentSampler samples mapped onto the model. A sample's attributes are
// those of the <groups> element, overridden by its <group>'s, overridden by
// its own; each <group> becomes a group of the same name.
#include "ZUL/ZInstrument.h"
#include "import/ZDsReader.h"
#include "import/ZImportBuilder.h"
#include "import/ZImportFiles.h"
#include "import/ZImporters.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace foreign
{
namespace
{

// 32 shifted left by 20 bits, that is 32 × 1,048,576 bytes; ReadText refuses larger files and
// reports the limit as 32 MB.
constexpr uintmax_t MaxPresetBytes = uintmax_t{32} << 20;

// Values that cannot go straight into a Region: the path, which is joined to the preset's folder
// afterwards, and the loop end and loop switch, which are converted only after all three attribute
// levels have been read.
struct SampleFacts
{
    std::string path;
    std::optional<bool> loopEnabled;
    std::optional<uint64_t> loopEnd;
};

using Handler = std::function<bool(Region&, SampleFacts&, const std::string&)>; // false: value not understood

// Accepts whole frame counts from 0 to half of UINT64_MAX; the comma expression assigns the
// optional only after a successful parse, so a rejected value leaves any value set by an outer
// level.
bool Frames(const std::string& value, std::optional<uint64_t>& to)
{
    uint64_t frames = 0;
    return ParseWhole<uint64_t>(value, 0, UINT64_MAX / 2, frames) && (to = frames, true);
}

// As with Frames, the optional is assigned only when ParseReal accepts the value within the bounds
// 0 to 100 and the factor 1000.
bool Seconds(const std::string& value, std::optional<float>& to)
{
    float ms = 0.0f;
    return ParseReal(value, 0.0, 100.0, ms, 1000.0) && (to = ms, true);
}

// Volume: a linear factor ("0.5") or decibels ("-6dB").
bool Volume(const std::string& value, float& db)
{
    // A trailing "dB" or "db" selects decibels from -144 to 48, parsed from the text before the
    // suffix; the size check requires at least one character besides the suffix, so a bare "dB"
    // goes to the linear parse.
    if (value.size() > 2 && (value.ends_with("dB") || value.ends_with("db")))
        return ParseReal(value.substr(0, value.size() - 2), -144, 48, db);
    double linear = 0;
    if (!ParseReal(value, 0, 16, linear)) return false;
    // A linear factor becomes 20·log10 of itself, so 0.5 gives about -6.02 dB and 2 gives about
    // 6.02 dB; a factor of 0 maps to -100 dB because log10(0) is minus infinity.
    db = linear > 0 ? static_cast<float>(20.0 * std::log10(linear)) : -100.0f;
    return true;
}

// Every attribute name the importer accepts, each mapped to a handler that writes into the region
// or the sample's facts and returns false when it rejects the value. The table is a function-local
// static, built on the first call. name, and seqLength when its value parses, return true without
// storing anything.
const std::map<std::string, Handler>& Handlers()
{
    static const std::map<std::string, Handler> handlers = {
        {"path", [](Region&, SampleFacts& f, const std::string& v) { return f.path = v, !v.empty(); }},
        {"name", [](Region&, SampleFacts&, const std::string&) { return true; }},
        {"rootNote",
         [](Region& r, SampleFacts&, const std::string& v) { return ParseWhole(v, 0, 127, r.rootNote); }},
        {"loNote",
         [](Region& r, SampleFacts&, const std::string& v) { return ParseWhole(v, 0, 127, r.keyLow); }},
        {"hiNote",
         [](Region& r, SampleFacts&, const std::string& v) { return ParseWhole(v, 0, 127, r.keyHigh); }},
        {"loVel",
         [](Region& r, SampleFacts&, const std::string& v) { return ParseWhole(v, 0, 127, r.velocityLow); }},
        {"hiVel",
         [](Region& r, SampleFacts&, const std::string& v) { return ParseWhole(v, 0, 127, r.velocityHigh); }},
        {"start", [](Region& r, SampleFacts&, const std::string& v) { return Frames(v, r.sampleStart); }},
        {"end", [](Region& r, SampleFacts&, const std::string& v) { return Frames(v, r.sampleEnd); }},
        {"loopStart", [](Region& r, SampleFacts&, const std::string& v) { return Frames(v, r.loopStart); }},
        {"loopEnd", [](Region&, SampleFacts& f, const std::string& v) { return Frames(v, f.loopEnd); }},
        {"loopEnabled", [](Region&, SampleFacts& f, const std::string& v)
         { return (v == "true" || v == "false") && (f.loopEnabled = v == "true", true); }},
        {"attack", [](Region& r, SampleFacts&, const std::string& v) { return Seconds(v, r.attack); }},
        {"decay", [](Region& r, SampleFacts&, const std::string& v) { return Seconds(v, r.decay); }},
        {"release", [](Region& r, SampleFacts&, const std::string& v) { return Seconds(v, r.release); }},
        {"sustain",
         [](Region& r, SampleFacts&, const std::string& v)
         {
             double level = 0;
             if (!ParseReal(v, 0, 1, level)) return false;
             // Sustain is given as a level from 0 to 1 and stored in decibels, the same way as a
             // linear volume: 0.5 gives about -6.02 dB, and 0 gives -100.
             r.sustain = level > 0 ? static_cast<float>(20.0 * std::log10(level)) : -100.0f;
             return true;
         }},
        {"volume", [](Region& r, SampleFacts&, const std::string& v) { return Volume(v, r.gain); }},
        {"pan",
         [](Region& r, SampleFacts&, const std::string& v) { return ParseReal(v, -100, 100, r.pan, 0.01); }},
        {"tuning",
         [](Region& r, SampleFacts&, const std::string& v) { return ParseReal(v, -96, 96, r.tune, 100); }},
        {"trigger", [](Region& r, SampleFacts&, const std::string& v)
         { return (v == "attack" || v == "release") && (r.rule.releaseTrigger = v == "release", true); }},
        {"seqMode",
         [](Region& r, SampleFacts&, const std::string& v)
         {
             // A seqMode value that is not in this table is rejected, so the caller warns about
             // it.
             static const std::map<std::string, int32_t> modes = {{"always", ZUL_StackTrigger},
                                                                  {"round_robin", ZUL_RoundRobin},
                                                                  {"random", ZUL_RandomRobin},
                                                                  {"true_random", ZUL_TotalRandom}};
             const auto mode = modes.find(v);
             return mode != modes.end() && (r.rule.overlapMode = mode->second, true);
         }},
        {"seqPosition",
         [](Region& r, SampleFacts&, const std::string& v) { return ParseWhole(v, 0, 100000, r.order); }},
        {"seqLength",
         [](Region&, SampleFacts&, const std::string& v)
         {
             int length = 0; // the model counts a group's samples itself
             // The length is parsed only so that a bad value is warned about; the parsed value is
             // then dropped.
             return ParseWhole(v, 0, 100000, length);
         }},
    };
    return handlers;
}

bool ReadText(const std::string& path, std::string& text, std::string& error)
{
    std::error_code ignored;
    const uintmax_t size = fs::file_size(path, ignored);
    // file_size reports failure as (uintmax_t)-1 and its error code is ignored, so a path that is
    // not a regular file and a failed size query give the same message.
    if (!IsRegularFile(path) || size == static_cast<uintmax_t>(-1))
    {
        error = "The file cannot be opened.";
        return false;
    }
    // The size is checked before anything is read, so an oversized file is never loaded into
    // memory.
    if (size > MaxPresetBytes)
    {
        error = "The preset file is larger than " + std::to_string(MaxPresetBytes >> 20) + " MB.";
        return false;
    }
    std::ifstream stream(path, std::ios::binary);
    std::stringstream content;
    // Reads the whole file in binary mode, so the bytes reach the XML parser unchanged.
    content << stream.rdbuf();
    text = content.str();
    return true;
}

} // namespace

// Reads and parses the preset, builds one Region per <sample> that ends up with a path, and
// appends all of them in a single call. Only after that succeeds are the collected warning lines
// added, so a failure returns false with error set and leaves warningLines untouched.
bool ImportDecentSampler(ZInstrument& instrument, const std::string& path,
                         std::vector<std::string>& warningLines, std::string& error)
{
    std::string text;
    ds::Preset preset;
    if (!ReadText(path, text, error) || !ds::ReadPreset(text, preset, error)) return false;

    Warnings warnings("sample");
    for (const std::string& element : preset.otherElements)
        warnings.Note("the `<" + element + ">` elements are not imported");
    const fs::path folder = fs::path(path).parent_path();
    std::vector<Region> regions;
    for (size_t g = 0; g < preset.groups.size(); ++g)
    {
        const ds::Group& group = preset.groups[g];
        // An unnamed group gets its position counted from 1, so the third group becomes "Group 3"
        // when none of its name attributes is non-empty; among several name attributes, the last
        // non-empty one wins.
        std::string name = "Group " + std::to_string(g + 1);
        for (const auto& [key, value] : group.attributes)
            if (key == "name" && !value.empty()) name = value;
        for (const ds::Sample& sample : group.samples)
        {
            Region region;
            SampleFacts facts;
            // The sets record each problem key once per sample, even when several levels carry it,
            // so a key rejected at both the group level and the sample level is counted only once
            // for that sample.
            std::set<std::string> unknown, wrong;
            // Levels run from outermost to innermost, so the sample's own attributes are handled
            // last and override those of its <group> and of the <groups> element.
            for (const ds::Attributes* level : std::initializer_list<const ds::Attributes*>{
                     &preset.groupsAttributes, &group.attributes, &sample.attributes})
                for (const auto& [key, value] : *level)
                {
                    const auto handler = Handlers().find(key);
                    if (handler == Handlers().end())
                    {
                        unknown.insert(key);
                    }
                    else if (!handler->second(region, facts, value))
                        wrong.insert(key);
                }
            for (const std::string& key : unknown)
                warnings.Count("`" + key + "`");
            for (const std::string& key : wrong)
                warnings.Count("a value of `" + key + "` that is out of range or not understood", "ignored");
            // The path handler assigns before it rejects an empty value, so an empty path at an
            // inner level clears a path set further out, and the sample is then counted and
            // skipped.
            if (facts.path.empty())
            {
                warnings.Count("no `path`", "left out");
                continue;
            }
            std::string relative = facts.path;
            // Backslashes become slashes before the path is joined to the preset's folder and
            // normalised: folder /p with "Samples\..\a.wav" gives /p/a.wav, and an absolute stored
            // path replaces the folder under filesystem's operator/.
            std::replace(relative.begin(), relative.end(), '\\', '/');
            region.samplePath = (folder / relative).lexically_normal().string();
            region.groupName = name;
            // The loop end names the loop's last frame; the model's is the first after it.
            if (facts.loopEnd) region.loopEnd = *facts.loopEnd + 1;
            // loopMode is set only when some level gave loopEnabled; otherwise the Region keeps
            // its own default.
            if (facts.loopEnabled) region.loopMode = *facts.loopEnabled ? ZUL_LoopUntilEnd : ZUL_NoLoop;
            regions.push_back(std::move(region));
        }
    }
    // No warnings are added when this fails; error is then whatever AppendRegions set.
    if (!AppendRegions(instrument, std::move(regions), error)) return false;
    const std::vector<std::string> lines = warnings.Lines();
    warningLines.insert(warningLines.end(), lines.begin(), lines.end());
    return true;
}

} // namespace foreign
