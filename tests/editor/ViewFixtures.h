// Shared by the view tests: an instrument with samples whose files need not
// exist (the views read only records and names), a listener that records what
// the views report and carries out mapping changes and group moves as the main
// component does, and synthetic mouse events.
#pragma once

#include "document/CUIListener.h"
#include "support/TempFolder.h"
#include "support/WavWriter.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

// Each callback appends a short string to calls, while mapping changes and group moves are also
// applied to the instrument, so views see their results.
class RecordingListener : public CUIListener
{
public:
    // The instrument is held by reference and must outlive the listener.
    explicit RecordingListener(ZInstrument& instrumentToChange) : instrument(instrumentToChange) {}

    std::vector<std::string> calls; // "AddSamples 40 2", "SampleSelectionChanged map", ...
    // mappingActions and mappingEdits gain one entry per ChangeSampleMappings call, in order; such
    // calls are not added to calls.
    std::vector<juce::String> mappingActions;
    std::vector<std::vector<CSampleMappingEdit>> mappingEdits;
    // Holds the files of the last AddSamples only.
    juce::StringArray addedFiles;
    // Returned by IsInstrumentBusy, so a test can make the views treat the instrument as busy.
    bool busy = false;

    void AddSamples(int key, const juce::StringArray& files) override
    {
        addedFiles = files;
        // Records the key and the number of files, e.g. "AddSamples 40 2"; the names go to
        // addedFiles.
        calls.push_back("AddSamples " + std::to_string(key) + " " + std::to_string(files.size()));
    }
    // Samples are named by their position in the current group ("DeleteSample 1 ask").
    void DeleteSample(ZSample* sample, bool ask) override
    {
        // The index is -1 when there is no current group or the sample is not in it.
        const ZGroup* group = instrument.GetCurrentClientGroup();
        int index = -1;
        for (int i = 0; group != nullptr && i < group->GetSampleCount(); ++i)
            if (group->GetSample(i) == sample) index = i;
        calls.push_back("DeleteSample " + std::to_string(index) + (ask ? " ask" : ""));
    }
    void DeleteGroup(ZGroup* group) override { calls.push_back("DeleteGroup " + group->name); }
    void ToggleGroupSelection(ZGroup* group) override
    {
        calls.push_back("ToggleGroupSelection " + group->name);
    }
    void NamesChanged() override { calls.push_back("NamesChanged"); }
    void CurrentGroupChanged() override { calls.push_back("CurrentGroupChanged"); }
    void SampleSelectionChanged(bool fromTable) override
    {
        calls.push_back(std::string("SampleSelectionChanged ") + (fromTable ? "table" : "map"));
    }
    // The action name is dropped; only whether a remap was asked for is kept.
    void SampleMappingChanged(bool remap, const juce::String&) override
    {
        calls.push_back(remap ? "SampleMappingChanged remap" : "SampleMappingChanged");
    }
    void SamplePropertyChanged(bool, const juce::String&) override
    {
        calls.push_back("SamplePropertyChanged");
    }
    void SampleRangeChanged(const juce::String&) override { calls.push_back("SampleRangeChanged"); }
    void InstrumentPropertyChanged(const juce::String&) override
    {
        calls.push_back("InstrumentPropertyChanged");
    }
    void ChangeSampleMappings(const std::vector<CSampleMappingEdit>& edits,
                              const juce::String& actionName) override
    {
        mappingActions.push_back(actionName);
        mappingEdits.push_back(edits);
        // Each edit copies the key range, the velocity range and the root note into its sample's
        // record; edit.sample must not be null.
        for (const auto& edit : edits)
        {
            auto& r = edit.sample->record;
            r.keyLow = edit.zone.keyLow;
            r.keyHigh = edit.zone.keyHigh;
            r.velocityHigh = edit.zone.velocityHigh;
            r.velocityLow = edit.zone.velocityLow;
            r.rootNote = edit.rootNote;
        }
    }
    void MoveGroup(int from, int to) override
    {
        calls.push_back("MoveGroup " + std::to_string(from) + " " + std::to_string(to));
        instrument.MoveGroup(from, to);
        // Making the destination current matches a main component that follows the moved group.
        instrument.SetCurrentClientGroup(to);
    }
    void DeleteClientSamples() override { calls.push_back("DeleteClientSamples"); }
    bool IsInstrumentBusy() const override { return busy; }

    bool Called(const std::string& call) const
    {
        // Exact match against any recorded call, in any position.
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    }

private:
    ZInstrument& instrument;
};

// An instrument without groups (a new one holds a default group).
class EmptyInstrument : public ZInstrument
{
public:
    EmptyInstrument() { RemoveAllGroups(); }
};

// A sample of the group whose file does not exist, mapped onto the zone.
inline ZSample* AddTestSample(ZInstrument& instrument, ZGroup& group, const std::string& name, int keyLow,
                              int keyHigh, int velocityLow = 0, int velocityHigh = 127, int root = 60)
{
    // The record fields are set directly, so a test can give any zone, such as velocities 32 to
    // 95.
    auto* sample = new ZSample(&instrument, "/no/such/folder/" + name);
    auto& r = sample->record;
    r.keyLow = keyLow;
    r.keyHigh = keyHigh;
    r.velocityLow = velocityLow;
    r.velocityHigh = velocityHigh;
    r.rootNote = root;
    group.AddSample(sample);
    return sample;
}

// A sample of a short WAV file written into folder, for views that show names.
inline ZSample* AddSampleFile(ZInstrument& instrument, ZGroup& group, const support::TempFolder& folder,
                              const std::string& name, tagZUL_Rect zone)
{
    const std::string path = folder.File(name);
    support::WriteWav16(path, support::Ramp(16));
    // CreateSample can return null; then nothing is added and the caller gets nullptr, which tests
    // check with ASSERT_NE.
    ZSample* sample = instrument.CreateSample(path, zone, 60);
    if (sample != nullptr) group.AddSample(sample);
    return sample;
}

inline juce::MouseEvent MouseEventAt(juce::Component& component, juce::Point<float> position,
                                     juce::ModifierKeys modifiers = {}, int clicks = 1,
                                     std::optional<juce::Point<float>> downPosition = std::nullopt)
{
    const auto now = juce::Time::getCurrentTime();
    // The component is both the event's component and its originator, and event and press share
    // the current time; the last argument marks the mouse as dragged only when a downPosition is
    // given, so Drag steps count as moves while a click does not.
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), position, modifiers,
                            juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &component,
                            &component, now, downPosition.value_or(position), now, clicks,
                            downPosition.has_value());
}

inline juce::Colour PixelAt(juce::Component& component, int x, int y)
{
    // Renders the whole component to read one pixel, so every call paints afresh.
    return component.createComponentSnapshot(component.getLocalBounds()).getPixelAt(x, y);
}

// Colour channels equal within the tolerance (blending rounds).
inline bool Near(juce::Colour actual, int red, int green, int blue, int tolerance = 3)
{
    // For example Near(c, 211, 211, 211) accepts any channel from 208 to 214.
    return std::abs(actual.getRed() - red) <= tolerance && std::abs(actual.getGreen() - green) <= tolerance &&
           std::abs(actual.getBlue() - blue) <= tolerance;
}
