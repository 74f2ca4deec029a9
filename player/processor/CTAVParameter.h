// The five host parameters of the player: the envelope factors of the current
// client group and the instrument's filter cutoff.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

class CTAV;

// Each parameter has a string ID named after what it controls ("attack" ..
// "filterCutoff"), which LV2 hosts see as the control's symbol. VST3 hosts
// know a parameter by a number derived from its string ID; for VST3 the IDs
// stay the parameter's index as text ("0" .. "4"), so that the numbers that
// sessions and automation already hold still find their parameters.
//
// Owned by the processor (AudioProcessor::addParameter). getValue and setValue
// may arrive on any thread, the audio thread included: they only try the
// processor's load mutex, and while a load holds it they read the value cached
// after the last change and drop writes (the load replaces the values anyway).
class CTAVParameter : public juce::AudioProcessorParameterWithID
{
public:
    enum Index
    {
        Attack,
        Decay,
        Sustain,
        Release,
        FilterCutoff
    };

    // wrapper: the plug-in format the processor is built for (its string IDs differ, see above).
    CTAVParameter(CTAV& owner, int index, juce::AudioProcessor::WrapperType wrapper);

    static juce::String NameOf(int index);
    static juce::String IdOf(int index, juce::AudioProcessor::WrapperType wrapper);

    float getValue() const override;
    void setValue(float newValue) override;
    float getDefaultValue() const override;
    juce::String getText(float value, int maximumStringLength) const override;
    float getValueForText(const juce::String& text) const override;
    bool isAutomatable() const override { return true; }

    // After a load or a restored state (load mutex held): recompute the cached
    // value and tell the host when it changed.
    void Refresh();

private:
    float ReadModel() const; // load mutex held
    void WriteModel(float newValue);

    CTAV& owner;
    const int index;
    std::atomic<float> cached;
};
