// SFZ regions mapped onto the model. Each region's opcodes (inherited ones
// first) are applied in order; then the file-wide settings are worked out:
// choke clusters from group/off_by, round robin from seq_length and random
// choice from lorand/hirand, the instrument's filter when all regions agree.
#include "ZUL/ZInstrument.h"
#include "import/ZImportBuilder.h"
#include "import/ZImporters.h"
#include "import/ZSfzReader.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <set>

namespace fs = std::filesystem;

namespace foreign
{
namespace
{

// Returned by PercentToDb for any level at or below zero, where log10 has no finite value.
constexpr float SilentDb = -100.0f; // what a level of 0 % becomes

// Turns a percentage of full level into a decibel gain: 100 gives 0 dB, 50 gives 20·log10(0.5) ≈
// -6.02 dB, 10 gives -20 dB, and 0 or less gives SilentDb.
float PercentToDb(double percent)
{
    return percent <= 0.0 ? SilentDb : static_cast<float>(20.0 * std::log10(percent / 100.0));
}

// What one region says beyond the model's sample fields; settled once all regions are read.
struct RegionFacts
{
    // Length of the round-robin cycle. Only a value above 1 turns the region's group into round
    // robin, with seqPosition as its order.
    int seqLength = 1;
    int seqPosition = 1;
    // The lorand/hirand bounds. The defaults 0 and 1 mean no random choice; any narrower range
    // makes ImportSfz pick random selection, and only the low bound survives, as the order.
    double randLow = 0.0, randHigh = 1.0;
    double amplitude = 100.0; // percent, on top of volume
    // The group and off_by numbers. An offBy of 0 keeps the region out of the choke linking,
    // though its group can still join a cluster through another region's off_by.
    long long chokeGroup = 0, offBy = 0;
    // Set only by sw_last. When present, it wins the group's selection over channel and controller
    // ranges.
    std::optional<int> switchLast;
    // The defaults 1 and 16 cover every channel, and only a narrower range counts as a selection.
    int channelLow = 1, channelHigh = 16;
    // An entry starts as the full range 0..127 when its first locc or hicc is seen. Only entries
    // narrower than that become a selection.
    std::map<int, std::pair<int, int>> controllers; // number -> low, high
    // Set only by cutoff, so fil_type on its own leaves the region with no filter.
    bool hasFilter = false;
    int32_t filterType = ZUL_FilterLowPass;
    float cutoff = 0.0f;
    std::string label;
    // The raw sample value. ImportSfz joins defaultPath in front of it and resolves the result
    // against the folder of the SFZ file.
    std::string sample;
    std::string defaultPath;
};

// The state one region's handlers write into: the model region, the facts settled after all
// regions are read, the shared warnings, and the transpose.
struct Mapping
{
    Region& region;
    RegionFacts& facts;
    Warnings& warnings;
    // Kept out of the region because it is applied to rootNote only after every opcode has been
    // read. That way a later key or pitch_keycenter still counts: pitch_keycenter=60 with
    // transpose=12 gives a root of 48.
    int transpose = 0;
};

using Handler = std::function<bool(Mapping&, const std::string&)>; // false: value not understood

// Writes the target only on success, so a bad note leaves the value set by an earlier opcode as it
// was.
bool Note(const std::string& value, int32_t& to)
{
    const int note = sfz::ParseNote(value);
    if (note < 0) return false;
    to = note;
    return true;
}

// The upper limit of UINT64_MAX / 2 keeps frames + add from overflowing. The add is 1 for the
// end-type opcodes, so end=999 stores 1000.
bool Frames(const std::string& value, std::optional<uint64_t>& to, uint64_t add = 0)
{
    uint64_t frames = 0;
    if (!ParseWhole<uint64_t>(value, 0, UINT64_MAX / 2, frames)) return false;
    to = frames + add;
    return true;
}

// The range 0 to 100 applies to the value as written in the file. The target is written only when
// parsing succeeds; the comma expression assigns it and then yields true.
bool Seconds(const std::string& value, std::optional<float>& to)
{
    float ms = 0.0f;
    return ParseReal(value, 0.0, 100.0, ms, 1000.0) && (to = ms, true);
}

// Built once, on first use. The label opcodes that carry nothing for the model still return true,
// so they are never reported as unknown.
const std::map<std::string, Handler>& Handlers()
{
    static const std::map<std::string, Handler> handlers = {
        {"sample", [](Mapping& m, const std::string& v) { return m.facts.sample = v, !v.empty(); }},
        {"default_path", [](Mapping& m, const std::string& v) { return m.facts.defaultPath = v, true; }},
        {"group_label", [](Mapping& m, const std::string& v) { return m.facts.label = v, true; }},
        {"master_label", [](Mapping&, const std::string&) { return true; }},
        {"global_label", [](Mapping&, const std::string&) { return true; }},
        {"region_label", [](Mapping&, const std::string&) { return true; }},
        {"lokey", [](Mapping& m, const std::string& v) { return Note(v, m.region.keyLow); }},
        {"hikey", [](Mapping& m, const std::string& v) { return Note(v, m.region.keyHigh); }},
        {"key",
         [](Mapping& m, const std::string& v)
         {
             // Sets the low key, high key and root at once. A later lokey, hikey or
             // pitch_keycenter in the same region still overrides them, because opcodes are
             // applied in order.
             if (!Note(v, m.region.keyLow)) return false;
             m.region.keyHigh = m.region.rootNote = m.region.keyLow;
             return true;
         }},
        {"pitch_keycenter", [](Mapping& m, const std::string& v) { return Note(v, m.region.rootNote); }},
        {"lovel", [](Mapping& m, const std::string& v) { return ParseWhole(v, 0, 127, m.region.velocityLow); }},
        {"hivel", [](Mapping& m, const std::string& v) { return ParseWhole(v, 0, 127, m.region.velocityHigh); }},
        {"tune", [](Mapping& m, const std::string& v) { return ParseReal(v, -9600, 9600, m.region.tune); }},
        {"transpose", [](Mapping& m, const std::string& v) { return ParseWhole(v, -127, 127, m.transpose); }},
        {"volume", [](Mapping& m, const std::string& v) { return ParseReal(v, -144, 48, m.region.gain); }},
        {"amplitude", [](Mapping& m, const std::string& v) { return ParseReal(v, 0, 100, m.facts.amplitude); }},
        {"pan", [](Mapping& m, const std::string& v) { return ParseReal(v, -100, 100, m.region.pan, 0.01); }},
        {"offset", [](Mapping& m, const std::string& v) { return Frames(v, m.region.sampleStart); }},
        // SFZ's end and loop end name the last frame played; the model's the first one after it.
        {"end", [](Mapping& m, const std::string& v) { return Frames(v, m.region.sampleEnd, 1); }},
        {"loop_start", [](Mapping& m, const std::string& v) { return Frames(v, m.region.loopStart); }},
        {"loopstart", [](Mapping& m, const std::string& v) { return Frames(v, m.region.loopStart); }},
        {"loop_end", [](Mapping& m, const std::string& v) { return Frames(v, m.region.loopEnd, 1); }},
        {"loopend", [](Mapping& m, const std::string& v) { return Frames(v, m.region.loopEnd, 1); }},
        {"loop_mode",
         [](Mapping& m, const std::string& v)
         {
             // Any value other than the four named here returns false and is counted as not
             // understood.
             if (v == "no_loop")
                 m.region.loopMode = ZUL_NoLoop;
             else if (v == "one_shot")
                 m.region.loopMode = ZUL_OneShot;
             else if (v == "loop_continuous")
                 m.region.loopMode = ZUL_LoopUntilEnd;
             else if (v == "loop_sustain")
             {
                 // Mapped onto the same mode as loop_continuous, with a counted warning that says
                 // so.
                 m.region.loopMode = ZUL_LoopUntilEnd;
                 m.warnings.Count("`loop_mode=loop_sustain`", "imported as looping until the end");
             }
             else
                 return false;
             return true;
         }},
        {"ampeg_attack", [](Mapping& m, const std::string& v) { return Seconds(v, m.region.attack); }},
        {"ampeg_decay", [](Mapping& m, const std::string& v) { return Seconds(v, m.region.decay); }},
        {"ampeg_release", [](Mapping& m, const std::string& v) { return Seconds(v, m.region.release); }},
        {"ampeg_sustain",
         [](Mapping& m, const std::string& v)
         {
             // A sustain level in percent becomes decibels through PercentToDb: 50 gives about
             // -6.02 dB, and 0 gives SilentDb.
             double percent = 0;
             return ParseReal(v, 0, 100, percent) && (m.region.sustain = PercentToDb(percent), true);
         }},
        {"trigger",
         [](Mapping& m, const std::string& v)
         {
             // Only attack and release are accepted. Any other value leaves releaseTrigger as it
             // was and is reported.
             if (v != "attack" && v != "release") return false;
             m.region.rule.releaseTrigger = v == "release";
             return true;
         }},
        {"pitch_keytrack",
         [](Mapping& m, const std::string& v)
         {
             // Only full tracking or none is accepted. A value of 0 fixes the pitch, 100 keeps
             // normal tracking, and any value in between is rejected as not understood.
             if (v != "0" && v != "100") return false;
             m.region.staticPitch = v == "0";
             return true;
         }},
        {"seq_length", [](Mapping& m, const std::string& v) { return ParseWhole(v, 1, 1000, m.facts.seqLength); }},
        {"seq_position", [](Mapping& m, const std::string& v) { return ParseWhole(v, 1, 1000, m.facts.seqPosition); }},
        {"lorand", [](Mapping& m, const std::string& v) { return ParseReal(v, 0, 1, m.facts.randLow); }},
        {"hirand", [](Mapping& m, const std::string& v) { return ParseReal(v, 0, 1, m.facts.randHigh); }},
        {"group",
         [](Mapping& m, const std::string& v)
         { return ParseWhole<long long>(v, -(1LL << 40), 1LL << 40, m.facts.chokeGroup); }},
        {"off_by",
         [](Mapping& m, const std::string& v) { return ParseWhole<long long>(v, -(1LL << 40), 1LL << 40, m.facts.offBy); }},
        {"off_mode", [](Mapping&, const std::string& v) { return v == "fast"; }},
        {"sw_last",
         [](Mapping& m, const std::string& v)
         {
             // Parsed into a local first, so the optional is set only for a valid note.
             int32_t note = 0;
             return Note(v, note) && (m.facts.switchLast = note, true);
         }},
        {"sw_lokey", [](Mapping&, const std::string& v) { return sfz::ParseNote(v) >= 0; }},
        {"sw_hikey", [](Mapping&, const std::string& v) { return sfz::ParseNote(v) >= 0; }},
        {"lochan", [](Mapping& m, const std::string& v) { return ParseWhole(v, 1, 16, m.facts.channelLow); }},
        {"hichan", [](Mapping& m, const std::string& v) { return ParseWhole(v, 1, 16, m.facts.channelHigh); }},
        {"fil_type",
         [](Mapping& m, const std::string& v)
         {
             // The one-pole and two-pole variants map to the same model type, so the pole count is
             // lost.
             if (v == "lpf_1p" || v == "lpf_2p")
                 m.facts.filterType = ZUL_FilterLowPass;
             else if (v == "hpf_1p" || v == "hpf_2p")
                 m.facts.filterType = ZUL_FilterHighPass;
             else
                 return false;
             return true;
         }},
        {"cutoff",
         [](Mapping& m, const std::string& v)
         { return ParseReal(v, 1, 30000, m.facts.cutoff) && (m.facts.hasFilter = true); }},
    };
    return handlers;
}

// loccN / hiccN: N is the controller number.
bool ControllerBound(Mapping& m, const std::string& name, const std::string& value)
{
    // rfind at position 0 is a prefix test. The function returns false only when the name is not
    // locc or hicc followed by a number from 0 to 127, so the caller then reports the opcode as
    // unknown.
    const bool low = name.rfind("locc", 0) == 0;
    if (!low && name.rfind("hicc", 0) != 0) return false;
    int number = 0, bound = 0;
    // The digits after the four-letter prefix: locc64 gives controller 64, while locc200 or loccx
    // fail here.
    if (!ParseWhole(name.substr(4), 0, 127, number)) return false;
    // Returning true here keeps the opcode out of both the unknown and the not-understood
    // warnings.
    if (!ParseWhole(value, 0, 127, bound)) return true; // a controller bound out of range is ignored
    // The first bound seen creates the full range, so locc1=20 on its own yields 20..127.
    auto& range = m.facts.controllers.try_emplace(number, 0, 127).first->second;
    (low ? range.first : range.second) = bound;
    return true;
}

// Key switch, channel or controller: the model has one selection per group.
void ChooseSelection(const RegionFacts& facts, GroupRule& rule, Warnings& warnings)
{
    // True for any channel range other than the full 1..16.
    const bool channels = facts.channelLow != 1 || facts.channelHigh != 16;
    std::vector<std::pair<int, std::pair<int, int>>> controllers;
    // Controllers whose range is still 0..127 select nothing and are dropped.
    for (const auto& entry : facts.controllers)
        if (entry.second != std::pair{0, 127}) controllers.push_back(entry);
    // Counts how many of the three selection kinds are present. More than one kind, or more than
    // one narrowed controller, brings a warning.
    const int kinds = (facts.switchLast ? 1 : 0) + (channels ? 1 : 0) + (controllers.empty() ? 0 : 1);
    if (kinds > 1 || controllers.size() > 1)
        warnings.Count("more than one of `sw_last`, `lochan`/`hichan` and `loccN`/`hiccN`",
                       "only the first kept (a group has one selection)");
    // The priority is key switch first, then channel, then controller.
    if (facts.switchLast)
    {
        rule.selectionMode = ZUL_SelectKeySwitch;
        rule.keySwitchNote = *facts.switchLast;
    }
    else if (channels)
    {
        rule.selectionMode = ZUL_SelectMidiChannel;
        // SFZ channels count from 1, and the rule stores them one lower: lochan=10 gives 9.
        rule.selectChannel = facts.channelLow - 1;
        if (facts.channelHigh != facts.channelLow)
            warnings.Count("a range of MIDI channels", "only its first channel kept");
    }
    else if (!controllers.empty())
    {
        rule.selectionMode = ZUL_SelectController;
        // The entries come from a std::map in key order, so the lowest controller number is the
        // one kept.
        rule.selectController = controllers[0].first;
        rule.controllerLow = controllers[0].second.first;
        rule.controllerHigh = controllers[0].second.second;
    }
}

// Choke: a region of group g is cut off by regions of group off_by. The model's
// choke cluster works both ways among its samples, so the groups linked by any
// off_by form one cluster.
void AssignChokeClusters(const std::vector<RegionFacts>& facts, std::vector<Region>& regions,
                         Warnings& warnings)
{
    // A union-find over group numbers. root uses at(), so every group passed to it must already
    // have an entry; both groups are inserted before they are joined.
    std::map<long long, long long> parent;
    const std::function<long long(long long)> root = [&](long long g)
    {
        // Path halving: each step points g's entry at its grandparent and then moves there, which
        // shortens later lookups.
        while (parent.at(g) != g)
            g = parent[g] = parent.at(parent.at(g));
        return g;
    };
    for (const RegionFacts& f : facts)
    {
        if (f.offBy == 0) continue;
        parent.try_emplace(f.chokeGroup, f.chokeGroup);
        parent.try_emplace(f.offBy, f.offBy);
        // Joins the two groups' sets: the root of the group's set is hung under the root of the
        // off_by set.
        parent[root(f.chokeGroup)] = root(f.offBy);
        // An off_by naming its own group is a self-choke, which the two-way cluster already
        // reproduces, so no warning is given.
        if (f.offBy != f.chokeGroup)
            warnings.Count("`off_by` naming another group", "imported as a choke both ways");
    }
    // Cluster numbers are handed out from 1, in the order in which regions first reach each root.
    // For example, groups 5 and 7 linked together, then group 9 on its own, become clusters 1 and
    // 2.
    std::map<long long, int> clusters;
    for (size_t i = 0; i < regions.size(); ++i)
    {
        // facts and regions are the same length and order because ImportSfz pushes both together.
        // A region whose group was never linked keeps its chokeCluster unchanged.
        if (!parent.count(facts[i].chokeGroup)) continue;
        const long long cluster = root(facts[i].chokeGroup);
        // The new number is computed before try_emplace runs, so it is the size before insertion
        // plus one. A root already present keeps its number.
        regions[i].chokeCluster =
            clusters.try_emplace(cluster, static_cast<int>(clusters.size()) + 1).first->second;
    }
}

} // namespace

bool ImportSfz(ZInstrument& instrument, const std::string& path, std::vector<std::string>& warningLines,
               std::string& error)
{
    sfz::Document document;
    // ReadFile fails on damaged syntax, include errors or size limits, and nothing is added to the
    // instrument in that case.
    if (!sfz::ReadFile(path, document, error)) return false;

    Warnings warnings("region");
    for (const std::string& header : document.otherHeaders)
        warnings.Note("the `<" + header + ">` headers are not imported");
    for (const std::string& name : document.undefinedVariables)
        warnings.Note("the variable `" + name + "` is used but never defined");
    for (const std::string& word : document.strayText)
        warnings.Note("the text `" + word.substr(0, 40) + "` is no header and no opcode, skipped");

    // Sample paths are resolved against the folder of the main file, even when the region came
    // from an included file.
    const fs::path folder = fs::path(path).parent_path();
    // The file name without its extension is the last fallback for a group name.
    const std::string stem = fs::path(path).stem().string();
    std::vector<Region> regions;
    std::vector<RegionFacts> facts;
    FilterVote filter;
    for (const sfz::Region& source : document.regions)
    {
        Region region;
        RegionFacts fact;
        // Holds references to region and fact, which live only for this iteration.
        Mapping mapping{region, fact, warnings};
        // Sets, so that each unknown or badly valued opcode name gives one warning per region,
        // however often it repeats through inheritance.
        std::set<std::string> unknown, wrong;
        for (const sfz::Opcode& opcode : source.opcodes)
        {
            const auto handler = Handlers().find(opcode.name);
            bool understood = true;
            if (handler != Handlers().end())
                understood = handler->second(mapping, opcode.value);
            else if (!ControllerBound(mapping, opcode.name, opcode.value))
            {
                // An unknown opcode skips the not-understood check below.
                unknown.insert(opcode.name);
                continue;
            }
            if (!understood) wrong.insert(opcode.name);
        }
        for (const std::string& name : unknown)
            warnings.Count("`" + name + "`");
        for (const std::string& name : wrong)
            warnings.Count("a value of `" + name + "` that is out of range or not understood", "ignored");
        // A sample starting with '*' names no file here, so the region is counted and left out,
        // the same as a region with no sample.
        if (fact.sample.empty() || fact.sample[0] == '*')
        {
            warnings.Count(fact.sample.empty() ? "no `sample`" : "`sample=" + fact.sample + "`", "left out");
            continue;
        }
        std::string sample = fact.defaultPath + fact.sample;
        std::replace(sample.begin(), sample.end(), '\\', '/');
        // lexically_normal removes "." and ".." segments in the text alone, without touching the
        // disk.
        region.samplePath = (folder / sample).lexically_normal().string();
        // Amplitude adds to volume: volume=-6 with amplitude=50 gives about -12.02 dB.
        region.gain += PercentToDb(fact.amplitude);
        // Transpose is applied as an opposite shift of the root note, clamped to 0..127.
        region.rootNote = std::clamp(region.rootNote - mapping.transpose, 0, 127);
        // The group name comes from group_label first. Next comes "Group N" for regions under a
        // <group> header; the reader numbers those headers from 1, and 0 means there was none.
        // Last comes the file stem.
        region.groupName = !fact.label.empty()  ? fact.label
                           : source.groupNumber ? "Group " + std::to_string(source.groupNumber)
                                                : stem;
        ChooseSelection(fact, region.rule, warnings);
        // seq_length takes precedence over lorand/hirand when both are present.
        if (fact.seqLength > 1)
        {
            region.rule.overlapMode = ZUL_RoundRobin;
            region.order = fact.seqPosition;
        }
        else if (fact.randLow > 0.0 || fact.randHigh < 1.0)
        {
            region.rule.overlapMode = ZUL_TotalRandom;
            // The low random bound, scaled to thousandths: lorand=0.25 gives order 250.
            region.order = static_cast<int>(std::clamp(fact.randLow, 0.0, 1.0) * 1000.0);
        }
        // Regions without a cutoff vote for no filter, so they take part in the vote too.
        filter.Add(fact.hasFilter ? fact.filterType : ZUL_FilterNone, fact.hasFilter ? fact.cutoff : 0.0f);
        regions.push_back(std::move(region));
        // Pushed right after its region, so AssignChokeClusters can index both lists by the same
        // position.
        facts.push_back(std::move(fact));
    }
    AssignChokeClusters(facts, regions, warnings);
    // One note for the whole file, no matter how many regions use random bounds.
    for (const RegionFacts& f : facts)
        if (f.randLow > 0.0 || f.randHigh < 1.0)
        {
            warnings.Note("`lorand`/`hirand` choose at random with the model's equal chances");
            break;
        }
    // If appending fails, the collected warnings are not handed back.
    if (!AppendRegions(instrument, std::move(regions), error)) return false;
    filter.Apply(instrument, warnings);
    const std::vector<std::string> lines = warnings.Lines();
    // Appended, so lines the caller already holds are kept.
    warningLines.insert(warningLines.end(), lines.begin(), lines.end());
    return true;
}

} // namespace foreign
