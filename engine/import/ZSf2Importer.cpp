// One SF2 preset mapped onto the model: each instrument the preset uses becomes
// a group named after it, each instrument zone a sample. Generators are
// resolved as the format defines: an instrument zone's value (or the
// instrument's global zone's, or the default) plus the preset zone's (or the
// preset's global zone's) for the additive ones; key and velocity ranges
// intersect. The sample data is written out as WAV files, one per sample, or
// one stereo file for a linked left/right pair of equal length and loop.
#include "ZUL/ZImport.h"
#include "ZUL/ZInstrument.h"
#include "ZUL/ZULUtil.h"
#include "import/ZImportBuilder.h"
#include "import/ZImporters.h"
#include "import/ZSf2Reader.h"

#include <sndfile.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <numbers>

namespace fs = std::filesystem;

namespace foreign
{
namespace
{

using Values = std::array<int32_t, sf2::GeneratorCount>;

constexpr size_t MaxRegions = 65536;
constexpr int32_t NoTime = -12000; // timecents of the envelope stages' default (1 ms)
constexpr uint32_t MinRate = 400, MaxRate = 768000;

Values Defaults()
{
    Values v{};
    v[sf2::InitialFilterFc] = 13500;
    // The delays and stages of the LFOs' and both envelopes' timing.
    for (int g : {21, 23, 25, 26, 27, 28, 30, 33, 34, 35, 36, 38})
        v[static_cast<size_t>(g)] = NoTime;
    v[sf2::KeyRange] = v[sf2::VelocityRange] = 127 << 8;
    v[sf2::FixedKey] = v[sf2::FixedVelocity] = v[sf2::OverridingRootKey] = -1;
    v[sf2::ScaleTuning] = 100;
    return v;
}

// Generators a preset zone cannot change (sample addresses and per-sample settings).
bool InstrumentOnly(uint16_t type)
{
    switch (type)
    {
    case sf2::StartOffset:
    case sf2::EndOffset:
    case sf2::LoopStartOffset:
    case sf2::LoopEndOffset:
    case sf2::StartCoarseOffset:
    case sf2::EndCoarseOffset:
    case sf2::LoopStartCoarseOffset:
    case sf2::LoopEndCoarseOffset:
    case sf2::FixedKey:
    case sf2::FixedVelocity:
    case sf2::SampleModes:
    case sf2::ExclusiveClass:
    case sf2::OverridingRootKey:
        return true;
    default:
        return false;
    }
}

// The generators set by a zone over the given values; the last of a kind wins.
void Overlay(const sf2::Zone& zone, Values& values, bool rangesOnly = false)
{
    for (const sf2::GeneratorValue& g : zone.generators)
        if (g.type < sf2::GeneratorCount &&
            (!rangesOnly || g.type == sf2::KeyRange || g.type == sf2::VelocityRange))
            values[g.type] = g.type == sf2::KeyRange || g.type == sf2::VelocityRange ? g.amount : g.Signed();
}

// A zone is global when it is the first and lacks the terminal generator (instrument or sample).
bool IsGlobal(const std::vector<sf2::Zone>& zones, size_t index, uint16_t terminal)
{
    return index == 0 && (zones[0].generators.empty() || zones[0].generators.back().type != terminal);
}

// The terminal generator's index, or -1.
int Terminal(const sf2::Zone& zone, uint16_t terminal)
{
    return !zone.generators.empty() && zone.generators.back().type == terminal ? zone.generators.back().amount
                                                                               : -1;
}

struct Range
{
    int low, high;
};
Range RangeOf(int32_t amount)
{
    return {amount & 0xFF, (amount >> 8) & 0xFF};
}

// One resolved zone: the final generator values and its sample.
struct ResolvedZone
{
    Values values{};
    size_t sample = 0;
    int instrument = 0;
    uint32_t modulators = 0;
    Range keys{0, 127}, velocities{0, 127};
    int partner = -1;    // the zone whose sample is this one's right half, when merged into a stereo file
    bool merged = false; // this is the right half of a pair and needs no region of its own
};

// SoundFonts are voiced for synthesizers that apply 0.4 of the stored
// attenuation (the hardware the format comes from did; FluidSynth and most
// players follow): taken as stored, quiet zones would come out far too quiet.
constexpr float AttenuationScale = 0.4f;

// A SoundFont pans with a sine law (each side cos or sin of (p + 1) pi / 4, so
// a centred voice plays 3 dB down on both sides); the model pans by balance
// (the nearer side at full level, the other at 1 - |p|). The same two levels
// come from the model's pan with the louder side's level as a gain.
struct PanLevels
{
    float pan;  // -1..+1
    float gain; // dB
};
PanLevels ConvertPan(double pan)
{
    const double angle = (pan + 1.0) * std::numbers::pi / 4.0;
    const double left = std::cos(angle), right = std::sin(angle);
    const double louder = std::max(left, right);
    return {static_cast<float>(left >= right ? right / left - 1.0 : 1.0 - left / right),
            static_cast<float>(20.0 * std::log10(louder))};
}

double TimecentsToMs(int32_t timecents)
{
    return 1000.0 * std::pow(2.0, std::clamp(timecents, -12000, 8000) / 1200.0);
}

const char* GeneratorName(int type)
{
    switch (type)
    {
    case sf2::ModLfoToPitch:
        return "modLfoToPitch";
    case sf2::VibLfoToPitch:
        return "vibLfoToPitch";
    case sf2::ModEnvToPitch:
        return "modEnvToPitch";
    case 10:
        return "modLfoToFilterFc";
    case 11:
        return "modEnvToFilterFc";
    case sf2::ModLfoToVolume:
        return "modLfoToVolume";
    case sf2::ChorusSend:
        return "chorusEffectsSend";
    case sf2::ReverbSend:
        return "reverbEffectsSend";
    case sf2::DelayVolEnv:
        return "delayVolEnv";
    case sf2::HoldVolEnv:
        return "holdVolEnv";
    case sf2::KeyToVolEnvHold:
        return "keynumToVolEnvHold";
    case sf2::KeyToVolEnvDecay:
        return "keynumToVolEnvDecay";
    case sf2::FixedKey:
        return "keynum";
    case sf2::FixedVelocity:
        return "velocity";
    default:
        return nullptr;
    }
}

class Sf2Import
{
public:
    Sf2Import(FILE* stream, const sf2::SoundFont& font, const ZImportRequest& request)
        : stream(stream), font(font), request(request)
    {
    }

    bool Run(ZInstrument& instrument, std::vector<std::string>& lines, std::string& error)
    {
        const sf2::Preset* preset = &font.presets[0];
        if (request.bank >= 0)
        {
            const auto found = std::find_if(
                font.presets.begin(), font.presets.end(),
                [&](const sf2::Preset& p) { return p.bank == request.bank && p.program == request.program; });
            if (found == font.presets.end())
            {
                error = "The SoundFont has no preset in bank " + std::to_string(request.bank) +
                        " at program " + std::to_string(request.program) + ".";
                return false;
            }
            preset = &*found;
        }
        if (!Resolve(*preset, error)) return false;
        PairStereoZones();
        std::vector<Region> regions;
        FilterVote filter;
        for (const ResolvedZone& zone : zones)
            if (zone.merged)
                Warn(zone); // what a stereo pair's right half carries is reported too
            else
            {
                Region region;
                if (!MapZone(zone, region, filter, error))
                {
                    RemoveWritten();
                    return false;
                }
                if (!region.samplePath.empty()) regions.push_back(std::move(region));
            }
        if (!AppendRegions(instrument, std::move(regions), error))
        {
            RemoveWritten();
            return false;
        }
        filter.Apply(instrument, warnings);
        const std::vector<std::string> found = warnings.Lines();
        lines.insert(lines.end(), found.begin(), found.end());
        return true;
    }

private:
    bool Resolve(const sf2::Preset& preset, std::string& error)
    {
        Values presetGlobal{};
        Values presetGlobalRanges = Defaults();
        for (size_t p = 0; p < preset.zones.size(); ++p)
        {
            const sf2::Zone& presetZone = preset.zones[p];
            if (IsGlobal(preset.zones, p, sf2::InstrumentId))
            {
                Overlay(presetZone, presetGlobal);
                Overlay(presetZone, presetGlobalRanges, true);
                continue;
            }
            const int index = Terminal(presetZone, sf2::InstrumentId);
            if (index < 0 || static_cast<size_t>(index) >= font.instruments.size()) continue;
            Values presetValues = presetGlobal;
            Values presetRanges = presetGlobalRanges;
            Overlay(presetZone, presetValues);
            Overlay(presetZone, presetRanges, true);
            const sf2::Instrument& instrument = font.instruments[static_cast<size_t>(index)];
            Values instrumentGlobal = Defaults();
            for (size_t z = 0; z < instrument.zones.size(); ++z)
            {
                const sf2::Zone& zone = instrument.zones[z];
                if (IsGlobal(instrument.zones, z, sf2::SampleId))
                {
                    Overlay(zone, instrumentGlobal);
                    continue;
                }
                const int sample = Terminal(zone, sf2::SampleId);
                if (sample < 0 || static_cast<size_t>(sample) >= font.samples.size()) continue;
                ResolvedZone resolved;
                resolved.values = instrumentGlobal;
                Overlay(zone, resolved.values);
                for (uint16_t g = 0; g < sf2::GeneratorCount; ++g)
                    if (g != sf2::KeyRange && g != sf2::VelocityRange && g != sf2::InstrumentId &&
                        g != sf2::SampleId && !InstrumentOnly(g))
                        resolved.values[g] += presetValues[g];
                const Range keys = RangeOf(resolved.values[sf2::KeyRange]);
                const Range velocities = RangeOf(resolved.values[sf2::VelocityRange]);
                const Range presetKeys = RangeOf(presetRanges[sf2::KeyRange]);
                const Range presetVelocities = RangeOf(presetRanges[sf2::VelocityRange]);
                resolved.keys = {std::max(keys.low, presetKeys.low), std::min(keys.high, presetKeys.high)};
                resolved.velocities = {std::max(velocities.low, presetVelocities.low),
                                       std::min(velocities.high, presetVelocities.high)};
                if (resolved.keys.low > resolved.keys.high ||
                    resolved.velocities.low > resolved.velocities.high || resolved.keys.high > 127 ||
                    resolved.velocities.high > 127)
                    continue;
                resolved.sample = static_cast<size_t>(sample);
                resolved.instrument = index;
                resolved.modulators = zone.modulatorCount + presetZone.modulatorCount;
                if (zones.size() >= MaxRegions)
                {
                    error = "The preset has more than " + std::to_string(MaxRegions) + " zones.";
                    return false;
                }
                zones.push_back(resolved);
            }
        }
        return true;
    }

    // Frames of the zone's sample as written: start and end, and the loop, relative to the sample's start.
    struct Addresses
    {
        uint64_t start, end, loopStart, loopEnd;
        bool operator==(const Addresses&) const = default;
    };
    Addresses AddressesOf(const ResolvedZone& zone) const
    {
        const sf2::SampleHeader& s = font.samples[zone.sample];
        const Values& v = zone.values;
        const int64_t length = static_cast<int64_t>(s.end) - s.start;
        const auto place = [&](int64_t absolute, int fine, int coarse)
        {
            const int64_t relative = absolute - s.start + v[static_cast<size_t>(fine)] +
                                     int64_t{32768} * v[static_cast<size_t>(coarse)];
            return static_cast<uint64_t>(std::clamp<int64_t>(relative, 0, std::max<int64_t>(length, 0)));
        };
        return {place(s.start, sf2::StartOffset, sf2::StartCoarseOffset),
                place(s.end, sf2::EndOffset, sf2::EndCoarseOffset),
                place(s.loopStart, sf2::LoopStartOffset, sf2::LoopStartCoarseOffset),
                place(s.loopEnd, sf2::LoopEndOffset, sf2::LoopEndCoarseOffset)};
    }

    // A left zone and the zone of its linked right sample over the same keys and
    // velocities, with equal lengths and loops, become one stereo region.
    void PairStereoZones()
    {
        std::multimap<size_t, size_t> bySample; // sample -> the zones playing it
        for (size_t z = 0; z < zones.size(); ++z)
            bySample.emplace(zones[z].sample, z);
        for (ResolvedZone& left : zones)
        {
            const sf2::SampleHeader& l = font.samples[left.sample];
            if (!(l.type & sf2::LeftSample) || l.link >= font.samples.size() || left.merged) continue;
            const auto [first, end] = bySample.equal_range(l.link);
            for (auto candidate = first; candidate != end; ++candidate)
            {
                const size_t r = candidate->second;
                ResolvedZone& right = zones[r];
                const sf2::SampleHeader& s = font.samples[right.sample];
                if (right.sample != l.link || right.merged || right.partner >= 0 ||
                    !(s.type & sf2::RightSample) || right.instrument != left.instrument ||
                    right.keys.low != left.keys.low || right.keys.high != left.keys.high ||
                    right.velocities.low != left.velocities.low ||
                    right.velocities.high != left.velocities.high || s.end - s.start != l.end - l.start ||
                    !(AddressesOf(right) == AddressesOf(left)) || s.sampleRate != l.sampleRate)
                    continue;
                left.partner = static_cast<int>(r);
                right.merged = true;
                break;
            }
        }
    }

    static std::string SafeName(const std::string& name)
    {
        std::string safe;
        for (char c : name)
            safe +=
                (std::isalnum(static_cast<unsigned char>(c)) || c == ' ' || c == '-' || c == '_' || c == '#')
                    ? c
                    : '_';
        while (!safe.empty() && safe.back() == ' ')
            safe.pop_back();
        return safe.empty() ? "Sample" : safe;
    }

    // The WAV file of a sample (and its right half), written once; "" when it could not be.
    bool WriteSample(size_t left, int right, std::string& path, std::string& error)
    {
        const auto key = std::make_pair(left, right);
        if (const auto found = written.find(key); found != written.end())
        {
            path = found->second;
            return true;
        }
        const sf2::SampleHeader& s = font.samples[left];
        std::error_code ignored;
        if (!folderChecked)
        {
            // The folders this import creates go again when it fails.
            for (fs::path missing = fs::absolute(request.sampleFolder, ignored);
                 !missing.empty() && !fs::exists(missing, ignored) && missing != missing.parent_path();
                 missing = missing.parent_path())
                createdFolders.push_back(missing);
            folderChecked = true;
        }
        fs::create_directories(request.sampleFolder, ignored);
        std::string name = SafeName(s.name);
        fs::path file = fs::path(request.sampleFolder) / (name + ".wav");
        for (int n = 2; fs::exists(file, ignored); ++n)
            file = fs::path(request.sampleFolder) / (name + " " + std::to_string(n) + ".wav");

        std::vector<int32_t> frames, other;
        const uint64_t count = s.end - s.start;
        if (!sf2::ReadFrames(stream, font, s.start, count, frames) ||
            (right >= 0 &&
             !sf2::ReadFrames(stream, font, font.samples[static_cast<size_t>(right)].start, count, other)))
        {
            error =
                "The SoundFont is damaged: the data of sample '" + s.name + "' lies outside its sample data.";
            return false;
        }
        const int channels = right >= 0 ? 2 : 1;
        std::vector<int32_t> interleaved(count * static_cast<uint64_t>(channels));
        for (uint64_t i = 0; i < count; ++i)
        {
            // 24-bit values to the full 32-bit range libsndfile takes.
            interleaved[i * static_cast<uint64_t>(channels)] =
                static_cast<int32_t>(static_cast<uint32_t>(frames[i]) << 8);
            if (channels == 2)
                interleaved[i * 2 + 1] = static_cast<int32_t>(static_cast<uint32_t>(other[i]) << 8);
        }
        SF_INFO info{};
        info.samplerate = static_cast<int>(s.sampleRate);
        info.channels = channels;
        info.format = SF_FORMAT_WAV | (font.sm24Offset ? SF_FORMAT_PCM_24 : SF_FORMAT_PCM_16);
        SNDFILE* out = sf_open(file.string().c_str(), SFM_WRITE, &info);
        bool ok = out != nullptr;
        if (ok)
        {
            writtenFiles.push_back(file.string());
            ok = sf_writef_int(out, interleaved.data(), static_cast<sf_count_t>(count)) ==
                 static_cast<sf_count_t>(count);
            ok = sf_close(out) == 0 && ok;
        }
        if (!ok)
        {
            error = "The sample file '" + file.string() +
                    "' cannot be written; check that the sample folder '" + request.sampleFolder +
                    "' is writable and the disk has room.";
            return false;
        }
        path = written[key] = file.string();
        return true;
    }

    void RemoveWritten()
    {
        std::error_code ignored;
        for (const std::string& file : writtenFiles)
            fs::remove(file, ignored);
        writtenFiles.clear();
        for (const fs::path& folder : createdFolders) // innermost first; only while empty
            fs::remove(folder, ignored);
        createdFolders.clear();
    }

    void Warn(const ResolvedZone& zone)
    {
        const Values& v = zone.values;
        const Values d = Defaults();
        for (int g : {5, 6, 7, 10, 11, 13, 15, 16, 33, 39, 40, 46, 47})
            if (v[static_cast<size_t>(g)] != d[static_cast<size_t>(g)])
                warnings.Count(std::string("`") + GeneratorName(g) + "`");
        if (zone.modulators > 0) warnings.Count("modulators");
        if (v[sf2::ScaleTuning] != 100 && v[sf2::ScaleTuning] != 0)
            warnings.Count("a `scaleTuning` other than 0 or 100", "played at 100 cents a key");
        if ((v[sf2::SampleModes] & 3) == 3)
            warnings.Count("the loop mode \"loop until release\"", "imported as looping until the end");
        if (v[sf2::HoldVolEnv] > NoTime) warnings.Count("`holdVolEnv`", "folded into the decay");
        if (v[sf2::InitialFilterQ] != 0 && v[sf2::InitialFilterFc] < 13500 && v[10] == 0 && v[11] == 0)
            warnings.Count("`initialFilterQ`", "the instrument's filter has a fixed resonance");
    }

    bool MapZone(const ResolvedZone& zone, Region& region, FilterVote& filter, std::string& error)
    {
        const sf2::SampleHeader& s = font.samples[zone.sample];
        const Values& v = zone.values;
        if (s.type & sf2::RomSample || s.end <= s.start || s.sampleRate < MinRate || s.sampleRate > MaxRate)
        {
            warnings.Count("a ROM sample or a sample without data or rate", "left out");
            return true;
        }
        Warn(zone);
        const int right =
            zone.partner >= 0 ? static_cast<int>(zones[static_cast<size_t>(zone.partner)].sample) : -1;
        if (!WriteSample(zone.sample, right, region.samplePath, error)) return false;

        region.groupName = font.instruments[static_cast<size_t>(zone.instrument)].name;
        region.keyLow = zone.keys.low;
        region.keyHigh = zone.keys.high;
        region.velocityLow = zone.velocities.low;
        region.velocityHigh = zone.velocities.high;
        const int root = v[sf2::OverridingRootKey] >= 0 ? v[sf2::OverridingRootKey] : s.originalPitch;
        region.rootNote = root <= 127 ? root : 60;
        region.tune = static_cast<float>(v[sf2::CoarseTune] * 100 + v[sf2::FineTune] + s.pitchCorrection);
        region.staticPitch = v[sf2::ScaleTuning] == 0;
        // A stereo pair's halves are usually panned hard apart; the stereo file carries that itself.
        const int pan = zone.partner >= 0
                            ? (v[sf2::Pan] + zones[static_cast<size_t>(zone.partner)].values[sf2::Pan]) / 2
                            : v[sf2::Pan];
        PanLevels levels = ConvertPan(std::clamp(pan, -500, 500) / 500.0);
        if (zone.partner >= 0) // each half at the level its own pan gives its side
            levels = {levels.pan, ConvertPan(std::clamp(v[sf2::Pan], -500, 500) / 500.0).gain};
        region.pan = levels.pan;
        region.gain =
            AttenuationScale * -std::clamp(v[sf2::InitialAttenuation], 0, 1440) / 10.0f + levels.gain;
        const Addresses a = AddressesOf(zone);
        region.sampleStart = a.start;
        region.sampleEnd = a.end;
        const int modes = v[sf2::SampleModes] & 3;
        region.loopMode = modes == 1 || modes == 3 ? ZUL_LoopUntilEnd : ZUL_NoLoop;
        region.loopStart = a.loopStart;
        region.loopEnd = a.loopEnd;
        // The volume envelope. Attack: a linear rise, taken as the model's
        // attack time. Decay: the SoundFont falls at 96 dB per decay time
        // towards the sustain level S; the model approaches S exponentially.
        // A time constant of (1 - S) * T / 11.05 gives both the same initial
        // slope in dB (96 dB / T = 20 / ln 10 * (1 - S) / tau), and for S = 0
        // the same curve (96 dB = 11.05 time constants). Release: the
        // SoundFont's falls 40 dB in 40/96 of its time; the model's, from full
        // level, in ln(1.5873 / 0.5973) = 0.977 time constants.
        const double sustainDb = -std::clamp(v[sf2::SustainVolEnv], 0, 1440) / 10.0;
        const double sustainLinear = std::pow(10.0, sustainDb / 20.0);
        region.attack = static_cast<float>(TimecentsToMs(v[sf2::AttackVolEnv]));
        // Hold: the model has none, so the decay is stretched to reach 40 dB down
        // as late as hold and decay together do (40 dB take 4.605 time constants).
        const double holdMs = v[sf2::HoldVolEnv] > NoTime ? TimecentsToMs(v[sf2::HoldVolEnv]) : 0.0;
        region.decay = static_cast<float>((1.0 - sustainLinear) *
                                          (TimecentsToMs(v[sf2::DecayVolEnv]) / 11.0524 + holdMs / 4.6052));
        region.sustain = static_cast<float>(std::max(sustainDb, -100.0));
        region.release = static_cast<float>(TimecentsToMs(v[sf2::ReleaseVolEnv]) * (40.0 / 96.0) /
                                            std::log(1.5873016 / (0.5873016 + 0.01)));
        region.chokeCluster = std::max(0, v[sf2::ExclusiveClass]);
        // A filter that an envelope or LFO opens and closes is no fixed instrument filter.
        const bool modulated = v[10] != 0 || v[11] != 0;
        const bool filtered = v[sf2::InitialFilterFc] < 13500 && !modulated;
        if (v[sf2::InitialFilterFc] < 13500 && modulated)
            warnings.Count("`initialFilterFc` under modulation");
        filter.Add(filtered ? ZUL_FilterLowPass : ZUL_FilterNone,
                   filtered ? static_cast<float>(8.176 * std::pow(2.0, v[sf2::InitialFilterFc] / 1200.0))
                            : 0.0f);
        return true;
    }

    FILE* stream;
    const sf2::SoundFont& font;
    const ZImportRequest& request;
    std::vector<ResolvedZone> zones;
    std::map<std::pair<size_t, int>, std::string> written;
    std::vector<std::string> writtenFiles;
    bool folderChecked = false;
    std::vector<fs::path> createdFolders; // innermost first
    Warnings warnings{"zone"};
};

struct CloseFile
{
    void operator()(FILE* file) const { fclose(file); }
};

} // namespace

bool ImportSf2(ZInstrument& instrument, const ZImportRequest& request, std::vector<std::string>& warnings,
               std::string& error)
{
    const std::unique_ptr<FILE, CloseFile> stream(ZULUtil::OpenFile(request.path, false));
    if (!stream)
    {
        error = "The file cannot be opened.";
        return false;
    }
    sf2::SoundFont font;
    if (!sf2::ReadSoundFont(stream.get(), font, error)) return false;
    if (request.sampleFolder.empty())
    {
        error = "No folder was named for the SoundFont's samples.";
        return false;
    }
    return Sf2Import(stream.get(), font, request).Run(instrument, warnings, error);
}

bool ListSf2Presets(const std::string& path, std::vector<ZImportPreset>& presets, std::string& error)
{
    const std::unique_ptr<FILE, CloseFile> stream(ZULUtil::OpenFile(path, false));
    sf2::SoundFont font;
    if (!stream)
    {
        error = "The file cannot be opened.";
        return false;
    }
    if (!sf2::ReadSoundFont(stream.get(), font, error)) return false;
    for (const sf2::Preset& preset : font.presets)
        presets.push_back({preset.bank, preset.program, preset.name});
    return true;
}

} // namespace foreign
