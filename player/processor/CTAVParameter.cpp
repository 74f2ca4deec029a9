/*
 * Maps the five host parameters onto the engine model: the first four read and write the attack,
 * decay, sustain and release factors of the instrument's current client group, the fifth the
 * instrument's filter cutoff. A host value in 0..1 becomes a factor twice as large (0.5 gives
 * 1.0), and a cutoff value is written as its fifth power. The model is touched only when the
 * processor's load mutex is won without waiting; otherwise getValue answers from the cached value
 * kept by setValue and Refresh, and setValue drops the write.
 */
#include "CTAVParameter.h"

#include "CTAV.h"

#include <cmath>

namespace
{

float* GroupFactor(ZGroup* group, int index)
{
    // A missing group or the cutoff index yields nullptr, so reads give 0 and writes are skipped.
    if (group == nullptr) return nullptr;
    switch (index)
    {
    case CTAVParameter::Attack:
        return &group->record.attackFactor;
    case CTAVParameter::Decay:
        return &group->record.decayFactor;
    case CTAVParameter::Sustain:
        return &group->record.sustainFactor;
    case CTAVParameter::Release:
        return &group->record.releaseFactor;
    default:
        return nullptr;
    }
}

} // namespace

CTAVParameter::CTAVParameter(CTAV& ownerIn, int indexIn, juce::AudioProcessor::WrapperType wrapper)
    : AudioProcessorParameterWithID(IdOf(indexIn, wrapper), NameOf(indexIn)), owner(ownerIn), index(indexIn),
      cached(getDefaultValue())
{
}

juce::String CTAVParameter::NameOf(int index)
{
    static const char* const names[] = {"Attack", "Decay", "Sustain", "Release", "Filter Cutoff Frequency"};
    return juce::isPositiveAndBelow(index, CTAV::ParameterCount) ? names[index] : "";
}

juce::String CTAVParameter::IdOf(int index, juce::AudioProcessor::WrapperType wrapper)
{
    if (wrapper == juce::AudioProcessor::wrapperType_VST3) return juce::String(index);
    static const char* const ids[] = {"attack", "decay", "sustain", "release", "filterCutoff"};
    return juce::isPositiveAndBelow(index, CTAV::ParameterCount) ? ids[index] : "";
}

float CTAVParameter::ReadModel() const
{
    if (index == FilterCutoff) return owner.instrument.record.filterCutoff;
    const float* factor = GroupFactor(owner.instrument.GetCurrentClientGroup(), index);
    return factor ? *factor * 0.5f : 0.0f;
}

void CTAVParameter::WriteModel(float newValue)
{
    if (index == FilterCutoff)
    {
        // v^5 as exp(ln(v) / 0.2): the logarithm in single precision, the rest in double.
        const float logarithm = std::log(newValue);
        owner.instrument.record.filterCutoff =
            static_cast<float>(std::exp(static_cast<double>(logarithm) / 0.2));
        owner.instrument.UpdateProperty();
        return;
    }
    ZGroup* group = owner.instrument.GetCurrentClientGroup();
    if (float* factor = GroupFactor(group, index))
    {
        *factor = 2.0f * newValue;
        group->UpdateAllSampleProperty();
    }
}

float CTAVParameter::getValue() const
{
    std::unique_lock lock(owner.loadMutex, std::try_to_lock);
    return lock ? ReadModel() : cached.load();
}

void CTAVParameter::setValue(float newValue)
{
    std::unique_lock lock(owner.loadMutex, std::try_to_lock);
    if (!lock) return;
    WriteModel(juce::jlimit(0.0f, 1.0f, newValue));
    // The cache is refilled from the model, so it holds what the model kept.
    cached = ReadModel();
}

float CTAVParameter::getDefaultValue() const
{
    return index == FilterCutoff ? 0.0f : 0.5f;
}

juce::String CTAVParameter::getText(float value, int maximumStringLength) const
{
    if (index == FilterCutoff) return {};
    // Example: 0.5 shows as "1.00".
    return juce::String(2.0 * value, 2).substring(0, maximumStringLength);
}

float CTAVParameter::getValueForText(const juce::String& text) const
{
    if (index == FilterCutoff) return getValue();
    // Example: "1.5" gives 0.75; anything above 2 clamps to 1.
    return juce::jlimit(0.0f, 1.0f, text.getFloatValue() * 0.5f);
}

void CTAVParameter::Refresh()
{
    const float value = ReadModel();
    // Listeners hear only of real changes, so a reload with equal values sends nothing.
    if (cached.exchange(value) != value) sendValueChangedMessageToListeners(value);
}
