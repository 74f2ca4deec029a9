/*
 * Turns a flat list of imported regions into groups and samples on an instrument. PlanGroups
 * buckets the regions by group name and rule, keeping the order in which each bucket first appears
 * and sorting each bucket by the regions' order field. GroupNames then gives repeated names a
 * number suffix. AppendRegions checks the limits before creating anything, then creates one group
 * per plan and one sample per region whose file can be found. Paths the delegate relinked, or
 * failed to find, are remembered across the whole call, so the delegate is asked at most once per
 * original path.
 */
#include "import/ZImportBuilder.h"

#include "ZUL/ZInstrument.h"
#include "import/ZImportFiles.h"

#include <algorithm>
#include <array>
#include <map>
#include <set>

namespace foreign
{
namespace
{

// One group still to be created; regions are indices into the vector passed to AppendRegions, so a
// plan means nothing apart from that vector.
struct GroupPlan
{
    std::string name;
    GroupRule rule;
    std::vector<size_t> regions; // indices into the region list
};

void ApplyRule(const GroupRule& rule, tagZUL_GroupRecord& to)
{
    to.overlapMode = rule.overlapMode;
    to.selectionMode = rule.selectionMode;
    to.selectChannel = rule.selectChannel;
    to.keySwitchNote = rule.keySwitchNote;
    to.selectController = rule.selectController;
    to.controllerLow = rule.controllerLow;
    to.controllerHigh = rule.controllerHigh;
    to.releaseTrigger = rule.releaseTrigger ? 1 : 0;
}

void ApplyRegion(const Region& from, tagZUL_SampleRecord& to)
{
    // Unset optional fields leave the record's value as it is, so only what the region states is
    // overwritten.
    if (from.loopMode) to.loopMode = *from.loopMode;
    if (from.sampleStart) to.sampleStart = *from.sampleStart;
    if (from.sampleEnd) to.sampleEnd = *from.sampleEnd;
    if (from.loopStart) to.loopStart = *from.loopStart;
    if (from.loopEnd) to.loopEnd = *from.loopEnd;
    to.gain = from.gain;
    // Pan is clamped to -1..1, times are floored at 0 and sustain is capped at 0 dB, so a sustain
    // of +3 becomes 0 while -6 stays -6.
    to.pan = std::clamp(from.pan, -1.0f, 1.0f);
    to.tune = from.tune;
    to.staticPitch = from.staticPitch ? 1 : 0;
    if (from.attack) to.attackTime = std::max(0.0f, *from.attack);
    if (from.decay) to.decayTime = std::max(0.0f, *from.decay);
    if (from.sustain) to.sustainLevel = std::min(0.0f, *from.sustain);
    if (from.release) to.releaseTime = std::max(0.0f, *from.release);
    to.chokeCluster = from.chokeCluster;
}

// The groups in the order their first region appears.
std::vector<GroupPlan> PlanGroups(const std::vector<Region>& regions)
{
    std::vector<GroupPlan> plans;
    using RuleKey = std::array<int32_t, 8>;
    std::map<std::pair<std::string, RuleKey>, size_t> index; // name and rule -> plan
    for (size_t i = 0; i < regions.size(); ++i)
    {
        const Region& region = regions[i];
        const GroupRule& r = region.rule;
        // The rule is flattened into an array so it can form part of the map key. Two regions
        // share a plan only when the name and all eight values match.
        const RuleKey rule{r.overlapMode,      r.selectionMode, r.selectChannel,  r.keySwitchNote,
                           r.selectController, r.controllerLow, r.controllerHigh, r.releaseTrigger ? 1 : 0};
        // try_emplace stores the next plan index only for a new key, and found points at the entry
        // either way. The push_back must therefore come before plans is indexed with
        // found->second.
        const auto [found, added] = index.try_emplace({region.groupName, rule}, plans.size());
        if (added) plans.push_back({region.groupName, region.rule, {}});
        plans[found->second].regions.push_back(i);
    }
    // A stable sort keeps file order among equal order fields. For example, orders 2, 1, 1 at
    // indices 0, 1, 2 become 1, 2, 0.
    for (GroupPlan& plan : plans)
        std::stable_sort(plan.regions.begin(), plan.regions.end(),
                         [&](size_t a, size_t b) { return regions[a].order < regions[b].order; });
    return plans;
}

// A name shared by several groups gets " 2", " 3" ... from its second group on.
std::vector<std::string> GroupNames(const std::vector<GroupPlan>& plans)
{
    std::vector<std::string> names;
    std::map<std::string, int> uses;
    for (const GroupPlan& plan : plans)
    {
        // The post-increment yields the count before this use, so three "Pad" plans are named
        // "Pad", "Pad 2" and "Pad 3".
        const int earlier = uses[plan.name]++;
        names.push_back(earlier == 0 ? plan.name : plan.name + " " + std::to_string(earlier + 1));
    }
    return names;
}

} // namespace

bool AppendRegions(ZInstrument& instrument, std::vector<Region> regions, std::string& error)
{
    const std::vector<GroupPlan> plans = PlanGroups(regions);
    // Both limits are checked before any CreateGroup call, so a refusal leaves the instrument
    // untouched.
    if (plans.size() > MaxImportedGroups || regions.size() > MaxImportedRegions)
    {
        error = "The file would make " + std::to_string(plans.size()) + " groups of " +
                std::to_string(regions.size()) + " samples; at most " + std::to_string(MaxImportedGroups) +
                " groups and " + std::to_string(MaxImportedRegions) + " samples are imported.";
        return false;
    }
    const std::vector<std::string> names = GroupNames(plans);
    ZULDelegate* delegate = instrument.GetUIDelegate();
    std::map<std::string, std::string> relinked; // a path and where it was found
    std::set<std::string> unfound;               // asked for in vain: not asked again
    // done also counts regions that end up skipped, so with 3 regions the reported progress is 0,
    // 1/3 and 2/3.
    size_t done = 0;
    ZGroup* first = nullptr;
    for (size_t g = 0; g < plans.size(); ++g)
    {
        ZGroup* group = instrument.CreateGroup(names[g]);
        ApplyRule(plans[g].rule, group->record);
        if (!first) first = group;
        for (size_t index : plans[g].regions)
        {
            const Region& region = regions[index];
            std::string path = region.samplePath;
            if (delegate)
            {
                std::string noGroup;
                delegate->LoadingProgress(static_cast<float>(done) / static_cast<float>(regions.size()),
                                          noGroup, path);
            }
            ++done;
            // Both lookups are keyed by the original samplePath, so one answer serves every region
            // naming that path.
            if (const auto found = relinked.find(region.samplePath); found != relinked.end())
                path = found->second;
            const bool knownMissing = unfound.count(region.samplePath) > 0;
            // If the answer is not a regular file, the path is recorded as unfound and path
            // becomes that answer. The check below then skips the region.
            if (!IsRegularFile(path) && delegate && !knownMissing)
            {
                const std::string answer = AskWhere(*delegate, region.samplePath);
                if (IsRegularFile(answer))
                    relinked.emplace(region.samplePath, answer);
                else
                    unfound.insert(region.samplePath);
                path = answer;
            }
            if (!IsRegularFile(path)) continue;
            const tagZUL_Rect rect{region.keyLow, region.keyHigh, region.velocityHigh, region.velocityLow};
            // The root note is clamped before narrowing, so 200 becomes 127 instead of wrapping
            // round.
            ZSample* sample = instrument.CreateSample(
                path, rect, static_cast<uint8_t>(std::clamp(region.rootNote, 0, 127)));
            if (!sample) continue;
            group->AddSample(sample, false);
            // Region settings are applied after the sample is created and added, and the two
            // updates then run on the imported values.
            ApplyRegion(region, sample->record);
            sample->UpdateSampleRange();
            sample->UpdateProperty();
        }
        // The mapping is updated once per group, after all of its samples are added.
        group->UpdateSampleMapping();
    }
    // With no plans nothing is selected, yet the instrument is still updated and true is returned.
    if (first) instrument.SelectGroup(first);
    instrument.UpdateProperty();
    return true;
}

} // namespace foreign
