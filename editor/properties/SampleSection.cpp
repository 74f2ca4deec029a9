// The rows of "Sample Properties": every row writes the field of all client
// samples of the group and shows the first one's value. The four frame
// positions appear only for a single sample, over its whole file.
#include "properties/CBooleanProperty.h"
#include "properties/CChoiceProperty.h"
#include "properties/CLabelProperty.h"
#include "properties/CNoteProperty.h"
#include "properties/CPropertyReload.h"
#include "properties/CPropertyUpdate.h"
#include "properties/CRangeProperty.h"
#include "properties/PropertySections.h"

#include <algorithm>
#include <vector>

namespace
{
// ChokeChoices uses this count, so the choice list has 21 entries: index 0 is "No Choke", and
// indexes 1 to 20 name the clusters.
constexpr int chokeClusterCount = 20;

// The field of every sample, in client order.
template <typename Field>
std::vector<Field*> Fields(const std::vector<ZSample*>& samples, Field tagZUL_SampleRecord::*field)
{
    // One pointer per sample, in the order given, to that sample's own record field. An empty
    // input gives an empty vector. The pointers stay valid only while those samples live.
    std::vector<Field*> fields;
    for (ZSample* sample : samples)
        fields.push_back(&(sample->record.*field));
    return fields;
}

// "a.wav;b.wav;": the short file name of each, followed by ";".
juce::String SampleNames(const std::vector<ZSample*>& samples)
{
    // A sample with no sound file adds only the ";". For example, a first sample with "a.wav" and
    // a second with no file give "a.wav;;".
    juce::String names;
    for (const ZSample* sample : samples)
    {
        ZSoundFile* file = sample->GetSoundFile();
        names << (file != nullptr ? juce::String::fromUTF8(file->GetFilenameShort().c_str()) : juce::String())
              << ";";
    }
    return names;
}

juce::StringArray ChokeChoices()
{
    // "No Choke" is added first so that it holds index 0, ahead of clusters 1 to 20.
    juce::StringArray choices{"No Choke"};
    for (int i = 1; i <= chokeClusterCount; ++i)
        choices.add("Choke Cluster " + juce::String(i));
    return choices;
}

void AddPositionRows(juce::Array<juce::PropertyComponent*>& rows, ZSample& sample, CUIListener& l,
                     juce::PropertyComponent* loopModeRow)
{
    // The four position rows edit this one sample's record only, unlike the other rows, which take
    // every client sample.
    auto& r = sample.record;
    // The sliders span the whole file (a range needs two distinct ends).
    const double last = static_cast<double>(std::max<uint64_t>(sample.GetSourceFrameCount(), 2) - 1);
    // For example, a 44100-frame file gives sliders from 0 to 44099. A file of 0 or 1 frames is
    // raised to 2 frames, so its sliders run from 0 to 1.
    rows.add(
        new CPropertyReload(l, "Sample Start", "Where to start playing", "", 0, last, 1, &r.sampleStart));
    rows.add(new CPropertyReload(l, "Sample End", "Where to stop playing", "", 0, last, 1, &r.sampleEnd));
    // The ready-made Loop Mode row is placed between the play range and the loop range, so the
    // single-sample order is start, end, mode, loop start, loop end.
    rows.add(loopModeRow);
    rows.add(new CPropertyReload(l, "Loop Start", "Where to start looping", "", 0, last, 1, &r.loopStart));
    rows.add(new CPropertyReload(l, "Loop End", "Where to stop looping", "", 0, last, 1, &r.loopEnd));
}
} // namespace

juce::Array<juce::PropertyComponent*> PropertySections::SampleRows(ZGroup& group, CUIListener& l)
{
    // The client samples are gathered in index order. That order fixes the order of every pointer
    // vector below, and front() is the sample whose value the rows show.
    std::vector<ZSample*> samples;
    for (int i = 0; i < group.GetClientSampleCount(); ++i)
        samples.push_back(group.GetClientSample(i));
    // With no client sample, the section is a single label row and offers nothing to edit.
    if (samples.empty()) return {new CLabelProperty("Name", "Sample Name", "No sample selected")};

    using Look = CPropertyUpdate::Look;
    using R = tagZUL_SampleRecord;
    // The lambda captures l and samples by reference. It is only called within this function,
    // before they go out of scope. Every numeric row it makes gets the same trailing 1 and
    // CReport::samples.
    const auto update = [&](const char* name, const char* tooltip, const char* unit, double minimum,
                            double maximum, double interval, float R::*field, Look look)
    {
        return new CPropertyUpdate(l, name, tooltip, unit, minimum, maximum, interval, Fields(samples, field),
                                   look, 1, CReport::samples);
    };

    juce::Array<juce::PropertyComponent*> rows{
        new CLabelProperty("Name", "Sample Name", SampleNames(samples)),
        new CNoteProperty(l, "Root Note", "The original key of this sample", Fields(samples, &R::rootNote)),
        new CRangeProperty(l, "Key Range", "Note range", 0, 127, Fields(samples, &R::keyLow),
                           Fields(samples, &R::keyHigh)),
        new CRangeProperty(l, "Vel. Range", "Velocity range", 0, 127, Fields(samples, &R::velocityLow),
                           Fields(samples, &R::velocityHigh)),
    };
    // The row is made once, before the branch, so each path adds this same object exactly once.
    auto* loopMode = new CChoiceProperty(l, "Loop Mode", "Should this sample be looped or not?",
                                         {"No Loop", "One Shot", "Loop Until End"},
                                         Fields(samples, &R::loopMode), CReport::range);
    // The position rows need one file to size their sliders, so with two or more samples only the
    // Loop Mode row is added.
    if (samples.size() == 1)
        AddPositionRows(rows, *samples.front(), l, loopMode);
    else
        rows.add(loopMode);

    // Every row in the list is built before the loop starts, and the rows are appended in the
    // order listed. Gain runs -30 to 12 dB, Sustain -30 to 0 dB, the times 0 to 10000 ms, and Tune
    // ±100 cents.
    for (auto* row : std::initializer_list<juce::PropertyComponent*>{
             update("Gain", "how loud?", " dB", -30, 12, 0.1, &R::gain, Look::horizontal),
             update("Pan", "left or right?", "", -1, 1, 0.001, &R::pan, Look::horizontal),
             update("Attack", "Attack Time", " ms", 0, 10000, 1, &R::attackTime, Look::bar),
             update("Decay", "Decay Time", " ms", 0, 10000, 1, &R::decayTime, Look::bar),
             update("Sustain", "Sustain Level", " dB", -30, 0, 0.1, &R::sustainLevel, Look::bar),
             update("Release", "Release Time", " ms", 0, 10000, 1, &R::releaseTime, Look::bar),
             update("Tune", "Microtune", " cent", -100, 100, 1, &R::tune, Look::horizontal),
             new CBooleanProperty(l, "Static Pitch", "Constant Pitch", Fields(samples, &R::staticPitch)),
             new CBooleanProperty(l, "Static Vel.", "Constant Velocity", Fields(samples, &R::staticVelocity)),
             new CChoiceProperty(l, "Choke Cluster", "Exclusive Sample Cluster", ChokeChoices(),
                                 Fields(samples, &R::chokeCluster), CReport::range),
         })
        rows.add(row);
    return rows;
}
