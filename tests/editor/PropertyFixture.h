// The real main component with two sample files in its current group, and the
// ways a user edits a property row: typing into its value box and pressing
// Enter, a mouse drag, a wheel step, arrow keys, a click, a choice.
#pragma once

#include "DocumentFixture.h"
#include "document/CUIListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>
#include <vector>

class PropertyFixture : public DocumentFixture
{
protected:
    static constexpr int sampleFrames = 1000;

    void SetUp() override;
    // The audio device of the machine, if any, would render the same instrument.
    void CloseAudio() { main->GetDeviceManager().closeAudioDevice(); }
    // Adds a.wav and b.wav (sampleFrames frames each) to the current group.
    void AddSamples();
    // Makes the first count samples of the current group its client samples (rebuilds the rows).
    void SelectSamples(int count);
    ZSample* Sample(int index) { return CurrentGroup()->GetSample(index); }

    // The row of the panel (by default the main component's) with this label in this section; null when
    // absent.
    juce::PropertyComponent* Row(const juce::String& section, const juce::String& label,
                                 juce::Component* panel = nullptr);
    // The labels of the rows of a section of the main component's panel, in order.
    juce::StringArray Labels(const juce::String& section);

    std::vector<ZSample*> samples;
};

// Finds the first descendant of the given type (depth first), or null.
template <typename T> T* FindChild(juce::Component& parent)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* found = dynamic_cast<T*>(child)) return found;
        if (auto* found = FindChild<T>(*child)) return found;
    }
    return nullptr;
}

// Passes every report on to the main component and notes the reports of data
// changes: "InstrumentPropertyChanged Set Volume", "SampleMappingChanged remap Set Resample".
class ReportTap : public CUIListener
{
public:
    explicit ReportTap(CUIListener& mainComponent) : target(mainComponent) {}
    std::vector<std::string> reports;

    void AddSamples(int key, const juce::StringArray& files) override { target.AddSamples(key, files); }
    void DeleteSample(ZSample* sample, bool ask) override { target.DeleteSample(sample, ask); }
    void DeleteGroup(ZGroup* group) override { target.DeleteGroup(group); }
    void ToggleGroupSelection(ZGroup* group) override
    {
        Note("ToggleGroupSelection", "");
        target.ToggleGroupSelection(group);
    }
    void NamesChanged() override
    {
        Note("NamesChanged", "");
        target.NamesChanged();
    }
    void CurrentGroupChanged() override { target.CurrentGroupChanged(); }
    void SampleSelectionChanged(bool fromTable) override { target.SampleSelectionChanged(fromTable); }
    void SampleMappingChanged(bool remap, const juce::String& action) override
    {
        Note(remap ? "SampleMappingChanged remap" : "SampleMappingChanged", action);
        target.SampleMappingChanged(remap, action);
    }
    void SamplePropertyChanged(bool wholeGroup, const juce::String& action) override
    {
        Note(wholeGroup ? "SamplePropertyChanged group" : "SamplePropertyChanged", action);
        target.SamplePropertyChanged(wholeGroup, action);
    }
    void SampleRangeChanged(const juce::String& action) override
    {
        Note("SampleRangeChanged", action);
        target.SampleRangeChanged(action);
    }
    void InstrumentPropertyChanged(const juce::String& action) override
    {
        Note("InstrumentPropertyChanged", action);
        target.InstrumentPropertyChanged(action);
    }
    void ChangeSampleMappings(const std::vector<CSampleMappingEdit>& edits,
                              const juce::String& action) override
    {
        target.ChangeSampleMappings(edits, action);
    }
    void MoveGroup(int from, int to) override { target.MoveGroup(from, to); }
    void DeleteClientSamples() override { target.DeleteClientSamples(); }
    bool IsInstrumentBusy() const override { return target.IsInstrumentBusy(); }

private:
    void Note(const std::string& report, const juce::String& action)
    {
        reports.push_back(action.isEmpty() ? report : report + " " + action.toStdString());
    }
    CUIListener& target;
};

namespace PropertyInput
{
// Types text into the row's value box (of its slider or text field) and commits it as Enter does.
void Type(juce::Component& row, const juce::String& text);
// Drags the row's slider with the mouse from one fraction of its width to
// another; between: called after the drag's moves, before the button is released.
void Drag(juce::Component& row, float fromFraction, float toFraction,
          const std::function<void()>& between = {});
void Wheel(juce::Component& row, float deltaY);
void Key(juce::Component& row, int keyCode);
// Clicks the row's button and lets the click's message arrive.
void Click(juce::Component& row);
void Choose(juce::Component& row, int index);
} // namespace PropertyInput
