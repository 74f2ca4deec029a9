// ZInstrument::LoadEXS: the groups and zones of an EXS24 instrument appended to
// the instrument as new groups and samples, built through the model's interface.
//
// A zone's sample file is looked for, in order: where an earlier zone of the
// same sample file found it; in its stored folder (or the folder the user named
// for foreign folders); by name in the EXS file's own folder and below, where
// samples usually travel with the instrument; and last through the delegate.
#include "ZUL/ZInstrument.h"
#include "ZUL/ZULUtil.h"
#include "import/ZExsReader.h"
#include "import/ZImportFiles.h"
#include "platform/Platform.h"

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace
{

constexpr int8_t MaxZoneGain = 15; // dB

// Stored folders are absolute paths of the machine that made the file. A POSIX
// folder joins with '/', any other with the stored-path separator.
std::string JoinFolder(std::string folder, const std::string& name)
{
    const bool posix = platform::NativeSeparator() == '/' && !folder.empty() && folder[0] == '/';
    const char slash = posix ? '/' : ZULUtil::PathSlash;
    if (!folder.empty() && folder.back() == slash) folder.pop_back();
    return folder + slash + name;
}

// A stored 0 in the envelope fields means "unchanged", the neutral factor 1
// (newer files store 0 there; taken as a factor it would silence the sustain).
float EnvelopeFactor(int32_t stored)
{
    return stored == 0 ? 1.0f : static_cast<float>(stored);
}

void MapGroup(const exs::Group& from, tagZUL_GroupRecord& to)
{
    to.gain = from.volume;
    to.velocityLow = from.velocityLow;
    to.velocityHigh = from.velocityHigh == 0 ? 127 : from.velocityHigh;
    to.keyLow = from.keyLow;
    to.keyHigh = from.keyHigh == 0 ? 127 : from.keyHigh;
    to.attackFactor = EnvelopeFactor(from.attack);
    to.decayFactor = EnvelopeFactor(from.decay);
    to.sustainFactor = EnvelopeFactor(from.sustain);
    to.releaseFactor = EnvelopeFactor(from.release);
    if (from.releaseTrigger) to.releaseTrigger = 1;
    switch (from.selectionKind)
    {
    case exs::SelectionAlways:
        to.selectionMode = ZUL_SelectAlways;
        break;
    case exs::SelectionKeySwitch:
        to.selectionMode = ZUL_SelectKeySwitch;
        to.keySwitchNote = from.selection[0];
        break;
    case exs::SelectionController:
        to.selectionMode = ZUL_SelectController;
        to.selectController = from.selection[0];
        to.controllerLow = from.selection[1];
        to.controllerHigh = from.selection[2];
        break;
    case exs::SelectionChannel:
        to.selectionMode = ZUL_SelectMidiChannel;
        to.selectChannel = from.selection[0];
        break;
    default:
        break;
    }
}

void MapZone(const exs::Zone& from, tagZUL_SampleRecord& to)
{
    to.staticPitch = from.fixedPitch ? 1 : 0;
    to.loopMode = from.loops ? ZUL_LoopUntilEnd : from.oneShot ? ZUL_OneShot : ZUL_NoLoop;
    to.sampleStart = from.sampleStart;
    to.sampleEnd = from.sampleEnd;
    to.loopStart = from.loopStart;
    to.loopEnd = from.loopEnd;
    to.gain = std::min(from.volume, MaxZoneGain);
    to.pan = from.pan / 100.0f;
    to.tune = from.fineTune;
}

} // namespace

bool ZInstrument::LoadEXS(const std::string& path)
{
    lastFileError.clear();
    FILE* stream = ZULUtil::OpenFile(path, false);
    if (!stream)
    {
        lastFileError = "The file cannot be opened.";
        return false;
    }
    ResetControllers();
    exs::Instrument exsFile;
    const bool isExs = exs::ReadInstrument(stream, exsFile);
    fclose(stream);
    if (!isExs)
    {
        lastFileError = "This is not an EXS24 instrument file.";
        return false;
    }

    const int64_t earlierGroups = GetGroupCount();
    std::string sampleFolder;
    if (exsFile.foreignFolders && uiDelegate) sampleFolder = foreign::AskWhere(*uiDelegate, std::string());

    for (size_t i = 0; i < exsFile.groups.size(); ++i)
    {
        if (!exsFile.groups[i].present) continue;
        ZGroup* group = CreateGroup(exsFile.name + " #" + std::to_string(i + 1));
        MapGroup(exsFile.groups[i], group->record);
    }
    SelectGroup(GetGroup(0));

    const fs::path exsFolder = fs::path(path).parent_path();
    const std::string nearbyFolder = exsFolder.empty() ? std::string(".") : exsFolder.string();
    std::vector<std::string> openedFrom(exsFile.samples.size()); // per sample file, the path that worked
    std::vector<bool> searchedNearby(exsFile.samples.size());    // the tree is searched once per sample file
    const size_t zoneCount = exsFile.zones.size();
    for (size_t j = 0; j < zoneCount; ++j)
    {
        const exs::Zone& zone = exsFile.zones[j];
        if (!zone.present || zone.sampleIndex >= exsFile.samples.size()) continue;
        const exs::SampleFile& file = exsFile.samples[zone.sampleIndex];
        const std::string samplePath =
            JoinFolder(sampleFolder.empty() ? file.folder : sampleFolder, file.name);
        if (uiDelegate)
        {
            std::string noGroup, shown = samplePath;
            uiDelegate->LoadingProgress(static_cast<float>(j) / static_cast<float>(zoneCount), noGroup,
                                        shown);
        }

        const tagZUL_Rect rect{zone.keyLow, zone.keyHigh, zone.velocityHigh, zone.velocityLow};
        ZSample* sample = nullptr;
        std::string& known = openedFrom[zone.sampleIndex];
        const auto tryOpen = [&](const std::string& candidate)
        {
            if (sample || !foreign::IsRegularFile(candidate)) return;
            sample = CreateSample(candidate, rect, zone.rootKey);
            if (sample) known = candidate;
        };
        tryOpen(known);
        tryOpen(samplePath);
        if (!sample && !searchedNearby[zone.sampleIndex])
        {
            searchedNearby[zone.sampleIndex] = true;
            tryOpen(ZULUtil::FindSampleFile(nearbyFolder, file.name));
        }
        if (!sample && uiDelegate) tryOpen(foreign::AskWhere(*uiDelegate, samplePath));
        if (!sample) continue;

        // Group indices count from the first imported group, so -1 ("no group")
        // lands in the last earlier group; an index outside the list, in the first group.
        const int64_t target = earlierGroups + zone.groupIndex;
        ZGroup* group =
            target >= 0 && target < GetGroupCount() ? GetGroup(static_cast<int>(target)) : GetGroup(0);
        if (!group)
        {
            delete sample;
            continue;
        }
        group->AddSample(sample);
        MapZone(zone, sample->record);
        sample->UpdateSampleRange();
        sample->UpdateProperty();
    }

    UpdateProperty();
    return true;
}
