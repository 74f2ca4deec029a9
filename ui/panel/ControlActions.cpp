/*
 * Translates the panel's controls into instrument and group settings and reads those settings back
 * for display. Knobs carry a position that ApplyKnob maps onto fields of the instrument's or each
 * target group's record, and KnobValue maps back. Combo boxes carry an item index, and group
 * buttons carry an on/off state. The groups a control acts on come from ResolveTargets, which
 * turns the control's target text into group pointers; callers pass those to the Apply and read
 * functions. The rest supplies label texts, a panic request, a URL check and code-to-name tables
 * for the layout editor's menus.
 */
#include "ui/panel/ControlActions.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace ControlActions
{

namespace
{

// Group gain and instrument volume share a scale: 0..1 maps to -30..+6 dB.
float DecibelsFromPosition(double x)
{
    // Linear in position: x = 0 gives -30 dB, x = 0.5 gives -12 dB and x = 1 gives +6 dB.
    // PositionFromDecibels below is its exact inverse, so -12 dB maps back to 0.5.
    return static_cast<float>((x - 1.0) * 36.0 + 6.0);
}

double PositionFromDecibels(float decibels)
{
    return (decibels - 6.0) / 36.0 + 1.0;
}

std::optional<double> Finite(double value)
{
    // A non-finite reading becomes position 0.0 instead of being passed on, so the result is never
    // NaN or infinite.
    if (!std::isfinite(value)) return 0.0;
    return value;
}

// Integer part, saturated to the int range (record values may be anything).
int32_t Truncated(double value)
{
    // Saturates instead of overflowing the cast: 3e10 gives 2147483647, -2.7 gives -2, and NaN or
    // infinity gives 0.
    if (!std::isfinite(value)) return 0;
    return static_cast<int32_t>(juce::jlimit(-2147483648.0, 2147483647.0, std::trunc(value)));
}

} // namespace

std::vector<ZGroup*> ResolveTargets(const ZInstrument& instrument, const juce::String& targets)
{
    std::vector<ZGroup*> result;
    const int groupCount = instrument.GetGroupCount();
    const juce::String text = targets.trimStart();
    // A leading '-' or an empty text selects nothing here, and neither does an instrument without
    // groups. These cases, like a number with no set bit below groupCount, fall back to the
    // current client group.
    if (text.isNotEmpty() && !text.startsWithChar('-') && groupCount > 0)
    {
        // The decimal number as base-10^9 limbs, most significant first; bit i
        // is the remainder of the i-th halving.
        std::vector<uint32_t> limbs;
        // Digits stop at the first non-digit, so "5abc" reads as 5. With no digits left there are
        // no limbs: the first pass finds remainder 0 and nonZero false and stops.
        juce::String digits = text.startsWithChar('+') ? text.substring(1) : text;
        digits = digits.initialSectionContainingOnly("0123456789");
        for (int end = digits.length(); end > 0; end -= 9)
        {
            // Chunks of at most nine digits always fit a uint32, since 999999999 < 2^32.
            const int start = std::max(0, end - 9);
            limbs.insert(limbs.begin(),
                         static_cast<uint32_t>(digits.substring(start, end).getLargeIntValue()));
        }
        // Long division by 2 over the limbs yields one bit per pass. For "5": pass 0 leaves 2 with
        // remainder 1 (group 0), pass 1 leaves 1 with remainder 0, and pass 2 leaves 0 with
        // remainder 1 (group 2) and stops. Bits at or above groupCount are never read.
        for (int bit = 0; bit < groupCount; ++bit)
        {
            uint64_t remainder = 0;
            bool nonZero = false;
            for (uint32_t& limb : limbs)
            {
                const uint64_t current = remainder * 1000000000u + limb;
                limb = static_cast<uint32_t>(current / 2);
                remainder = current % 2;
                nonZero = nonZero || limb != 0;
            }
            if (remainder) result.push_back(instrument.GetGroup(bit));
            if (!nonZero) break;
        }
    }
    if (result.empty())
        if (ZGroup* current = instrument.GetCurrentClientGroup()) result.push_back(current);
    return result;
}

bool ApplyKnob(ZInstrument& instrument, int code, const std::vector<ZGroup*>& targets, double x)
{
    auto& r = instrument.record;
    switch (code)
    {
    // Cases that break fall through to UpdateProperty at the end. Cases that return true change
    // the record or the pitch bend without that call.
    case KnobGain:
        r.volume = DecibelsFromPosition(x);
        break;
    case KnobPan:
        r.pan = static_cast<float>((x - 0.5) * 2.0);
        break;
    case KnobLfoRate:
        // Position 0..1 maps to a rate of about 0.02..20.02.
        r.lfoRate = static_cast<float>(std::fabs(x + 0.001) * 20.0);
        break;
    case KnobLfoDepth:
        r.lfoDepth = static_cast<float>(std::fabs(x));
        return true;
    case KnobReverb:
        r.reverbAmount = static_cast<float>(std::fabs(x));
        return true;
    case KnobAmpRangeLow:
        // Position 1 gives 0, and position 0 gives -60 here or -30 for the high end. Both are
        // truncated toward zero.
        r.ampRangeLow = Truncated((x - 1.0) * 60.0);
        break;
    case KnobAmpRangeHigh:
        r.ampRangeHigh = Truncated((x - 1.0) * 30.0);
        break;
    case KnobPitchBend:
        instrument.SetPitchBend(static_cast<float>((x - 0.5) * 2.0));
        return true;
    case KnobGlideTime:
        r.glideTime = static_cast<float>(std::fabs(x * 1000.0));
        return true;
    case KnobFilterCutoff:
        r.filterCutoff = static_cast<float>(x);
        break;
    case KnobGroupGain:
    case KnobGroupPan:
    case KnobGroupAttack:
    case KnobGroupDecay:
    case KnobGroupSustain:
    case KnobGroupRelease:
    case KnobGroupReleaseTriggerDecay:
        // Group codes need a target. Each target gets the same value and its sample properties are
        // refreshed one group at a time.
        if (targets.empty()) return false;
        for (ZGroup* group : targets)
        {
            auto& g = group->record;
            if (code == KnobGroupGain) g.gain = DecibelsFromPosition(x);
            if (code == KnobGroupPan) g.pan = static_cast<float>((x - 0.5) * 2.0);
            // The envelope factors span 0..2, so position 0.5 gives factor 1.
            if (code == KnobGroupAttack) g.attackFactor = static_cast<float>(2.0 * x);
            if (code == KnobGroupDecay) g.decayFactor = static_cast<float>(2.0 * x);
            if (code == KnobGroupSustain) g.sustainFactor = static_cast<float>(2.0 * x);
            if (code == KnobGroupRelease) g.releaseFactor = static_cast<float>(2.0 * x);
            if (code == KnobGroupReleaseTriggerDecay) g.releaseTriggerDecay = static_cast<float>(x * 1000.0);
            group->UpdateAllSampleProperty();
        }
        return true;
    default:
        if (code >= KnobMidiControllerFirst && code <= KnobMidiControllerLast)
        {
            // The position scales to a 0..127 controller value, clamped. It is sent as a control
            // change (status 0xB0) whose controller number is the code's offset from
            // KnobMidiControllerFirst.
            const int value = juce::jlimit(0, 127, Truncated(x * 127.0));
            instrument.AddMIDIMessage(0xB0, 0, static_cast<uint8_t>(code - KnobMidiControllerFirst),
                                      static_cast<uint8_t>(value), -1);
            return true;
        }
        // An unknown code changes nothing and reports false.
        return false;
    }
    instrument.UpdateProperty();
    return true;
}

std::optional<double> KnobValue(const ZInstrument& instrument, int code, const std::vector<ZGroup*>& targets)
{
    const auto& r = instrument.record;
    switch (code)
    {
    case KnobGain:
        return Finite(PositionFromDecibels(r.volume));
    case KnobPan:
        return Finite((r.pan + 1.0) * 0.5);
    case KnobLfoRate:
        return Finite(r.lfoRate / 20.0);
    case KnobLfoDepth:
        return Finite(r.lfoDepth);
    case KnobReverb:
        return Finite(r.reverbAmount);
    case KnobAmpRangeLow:
        return Finite(r.ampRangeLow / 60.0 + 1.0);
    case KnobAmpRangeHigh:
        return Finite(r.ampRangeHigh / 30.0 + 1.0);
    case KnobPitchBend:
        return Finite(instrument.GetPitchBend() * 0.5 + 0.5);
    case KnobGlideTime:
        return Finite(r.glideTime / 1000.0);
    case KnobFilterCutoff:
        return Finite(r.filterCutoff);
    default:
        break;
    }
    // Controller knobs keep no value in the instrument, so they always read 0.
    if (code >= KnobMidiControllerFirst && code <= KnobMidiControllerLast) return 0.0;
    if (!IsGroupCode(code) || code > KnobGroupPan || targets.empty()) return std::nullopt;
    // With several targets, the reading comes from the first target only.
    const auto& g = targets.front()->record;
    switch (code)
    {
    case KnobGroupGain:
        return Finite(PositionFromDecibels(g.gain));
    case KnobGroupPan:
        return Finite((g.pan + 1.0) * 0.5);
    case KnobGroupAttack:
        return Finite(g.attackFactor * 0.5);
    case KnobGroupDecay:
        return Finite(g.decayFactor * 0.5);
    case KnobGroupSustain:
        return Finite(g.sustainFactor * 0.5);
    case KnobGroupRelease:
        return Finite(g.releaseFactor * 0.5);
    case KnobGroupReleaseTriggerDecay:
        return Finite(g.releaseTriggerDecay / 1000.0);
    default:
        return std::nullopt;
    }
}

juce::StringArray ComboItems(int code)
{
    switch (code)
    {
    // The item order is the index that ApplyCombo stores and ComboIndex returns. For example,
    // "Mono" is voice mode 1.
    case ComboResampleQuality:
        return {"Low", "Mid", "High"};
    case ComboVelocityCurve:
        return {"Normal", "Strong", "Weak"};
    case ComboVoiceMode:
        return {"Poly", "Mono", "Legato"};
    case ComboLfoWaveform:
        return {"Triangle", "Sin", "Saw", "Square", "Exponent"};
    case ComboLfoDestination:
        return {"None", "Pitch", "Expression", "Pan"};
    case ComboLfoSource:
        return {"None", "Mod Wheel", "After Touch", "Velocity"};
    case ComboFilterType:
        return {"None", "Low Pass", "High Pass"};
    case ComboGroupSelection:
        return {"Always", "Channel", "Note", "Controller", "Program", "Manual"};
    case ComboGroupOverlap:
        return {"Stack", "Round Robin", "Random Robin", "Total Random"};
    case ComboGroupOutput:
    {
        // Sixteen items "1".."16" stand for output pair indices 0..15.
        juce::StringArray items;
        for (int i = 1; i <= 16; ++i)
            items.add(juce::String(i));
        return items;
    }
    default:
        return {};
    }
}

bool ApplyCombo(ZInstrument& instrument, int code, const std::vector<ZGroup*>& targets, int index)
{
    // A negative index, such as a combo with nothing selected, changes nothing.
    if (index < 0) return false;
    auto& r = instrument.record;
    switch (code)
    {
    case ComboResampleQuality:
        r.resampleQuality = index;
        return true;
    case ComboVelocityCurve:
        r.velocityCurve = index;
        return true;
    case ComboVoiceMode:
        r.voiceMode = index;
        return true;
    case ComboLfoWaveform:
        r.lfoWaveform = index;
        // Only the LFO waveform and the filter type go on to UpdateProperty. The other instrument
        // combos store the index alone.
        break;
    case ComboLfoDestination:
        r.lfoDestination = index;
        return true;
    case ComboLfoSource:
        r.lfoDepthSource = index;
        return true;
    case ComboFilterType:
        r.filterType = index;
        break;
    case ComboGroupSelection:
    case ComboGroupOverlap:
    case ComboGroupOutput:
        if (targets.empty()) return false;
        for (ZGroup* group : targets)
        {
            if (code == ComboGroupSelection) group->record.selectionMode = index;
            if (code == ComboGroupOverlap) group->record.overlapMode = index;
            // The index is capped at 15, the last of the sixteen output items.
            if (code == ComboGroupOutput) group->record.outputPair = std::min(index, 15);
        }
        return true;
    default:
        return false;
    }
    instrument.UpdateProperty();
    return true;
}

std::optional<int> ComboIndex(const ZInstrument& instrument, int code, const std::vector<ZGroup*>& targets)
{
    const auto& r = instrument.record;
    switch (code)
    {
    case ComboResampleQuality:
        return r.resampleQuality;
    case ComboVelocityCurve:
        return r.velocityCurve;
    case ComboVoiceMode:
        return r.voiceMode;
    case ComboLfoWaveform:
        return r.lfoWaveform;
    case ComboLfoDestination:
        return r.lfoDestination;
    case ComboLfoSource:
        return r.lfoDepthSource;
    case ComboFilterType:
        return r.filterType;
    case ComboGroupSelection:
    case ComboGroupOverlap:
    case ComboGroupOutput:
        if (targets.empty()) return std::nullopt;
        if (code == ComboGroupSelection) return targets.front()->record.selectionMode;
        if (code == ComboGroupOverlap) return targets.front()->record.overlapMode;
        return targets.front()->record.outputPair;
    default:
        return std::nullopt;
    }
}

bool ApplyGroupToggle(ZInstrument& instrument, int code, const std::vector<ZGroup*>& targets, bool on)
{
    if (targets.empty()) return false;
    for (ZGroup* group : targets)
    {
        // An unknown code returns false while handling the first target, before any group changes.
        switch (code)
        {
        case ButtonGroupReleaseTrigger:
            group->record.releaseTrigger = on ? 1 : 0;
            break;
        case ButtonGroupDisable:
            group->record.disabled = on ? 1 : 0;
            break;
        case ButtonGroupSelect:
            // Selection goes through the instrument, not the group record, so the instrument keeps
            // its own list of selected groups.
            if (on)
                instrument.SelectGroup(group);
            else
                instrument.DeselectGroup(group);
            break;
        default:
            return false;
        }
    }
    return true;
}

std::optional<bool> GroupToggleState(const ZInstrument& instrument, int code,
                                     const std::vector<ZGroup*>& targets)
{
    if (targets.empty()) return std::nullopt;
    ZGroup* first = targets.front();
    switch (code)
    {
    case ButtonGroupReleaseTrigger:
        // State is read from the first target only.
        return first->record.releaseTrigger != 0;
    case ButtonGroupDisable:
        return first->record.disabled != 0;
    case ButtonGroupSelect:
        return instrument.IsGroupSelected(first);
    default:
        return std::nullopt;
    }
}

std::optional<juce::String> LabelText(ZInstrument& instrument, int code)
{
    switch (code)
    {
    case LabelInstrumentName:
        return juce::String::fromUTF8(instrument.name.c_str());
    case LabelGroupName:
        // Reading the group name has a side effect: when no current client group is set, group 0
        // becomes current.
        if (!instrument.GetCurrentClientGroup() && instrument.GetGroupCount() > 0)
            instrument.SetCurrentClientGroup(0);
        if (ZGroup* group = instrument.GetCurrentClientGroup())
            return juce::String::fromUTF8(group->name.c_str());
        return juce::String();
    case LabelSelectedGroups:
    {
        juce::String names;
        // Active group names are joined with a space after each name, trailing one included. For
        // example, two groups give "A B ".
        for (int i = 0; i < instrument.GetActiveGroupCount(); ++i)
            if (ZGroup* group = instrument.GetActiveGroup(i))
                names << juce::String::fromUTF8(group->name.c_str()) << " ";
        return names;
    }
    default:
        return std::nullopt;
    }
}

void Panic(ZInstrument& instrument)
{
    // The voices belong to the audio thread: the request travels through the
    // instrument's event queue as "all sound off" (on any channel it stops
    // every voice) and is acted on at the first frame of the next block.
    constexpr uint8_t ControlChange = 0xB0, AllSoundOff = 120;
    // The channel argument is 0. The last argument is 0 here, whereas controller knobs pass -1.
    instrument.AddMIDIMessage(ControlChange, 0, AllSoundOff, 0, 0);
}

bool IsOpenableUrl(const juce::String& text)
{
    const juce::String trimmed = text.trim();
    if (!(trimmed.startsWithIgnoreCase("http://") || trimmed.startsWithIgnoreCase("https://"))) return false;
    // A host must follow, and nothing that a shell or a browser would treat specially.
    const juce::String rest = trimmed.fromFirstOccurrenceOf("//", false, false);
    if (rest.isEmpty() || rest.startsWithChar('/')) return false;
    // Every character must be printable ASCII above space or beyond. DEL, double quotes,
    // backslashes and backticks are refused anywhere in the text.
    for (const juce::juce_wchar c : trimmed)
        if (c < 0x21 || c == 0x7f || c == '"' || c == '\\' || c == '`') return false;
    return true;
}

std::vector<NamedCode> KnobCodeNames()
{
    std::vector<NamedCode> names = {
        {KnobGain, "Gain"},
        {KnobPan, "Pan"},
        {KnobLfoRate, "LFO rate"},
        {KnobLfoDepth, "LFO depth"},
        {KnobReverb, "Reverb"},
        {KnobAmpRangeLow, "Amplitude range low"},
        {KnobAmpRangeHigh, "Amplitude range high"},
        {KnobPitchBend, "Pitch Bend"},
        {KnobGlideTime, "Glide time"},
        {KnobFilterCutoff, "Filter cutoff frequency"},
        {KnobGroupGain, "Gain"},
        {KnobGroupPan, "Pan"},
        {KnobGroupAttack, "Attack"},
        {KnobGroupDecay, "Decay"},
        {KnobGroupSustain, "Sustain"},
        {KnobGroupRelease, "Release"},
        {KnobGroupReleaseTriggerDecay, "Release trigger decay"},
    };
    // Adds 128 controller entries after the 17 fixed ones. A controller with no standard name gets
    // "Undefined".
    for (int n = 0; n < 128; ++n)
    {
        const char* controller = juce::MidiMessage::getControllerName(n);
        names.push_back(
            {KnobMidiControllerFirst + n,
             "MIDI CC#" + juce::String(n) + " " + (controller ? juce::String(controller) : "Undefined")});
    }
    return names;
}

std::vector<NamedCode> ComboCodeNames()
{
    return {{ComboResampleQuality, "Resample quality"},
            {ComboVelocityCurve, "Velocity curve"},
            {ComboVoiceMode, "Voice mode"},
            {ComboLfoWaveform, "LFO waveform"},
            {ComboLfoDestination, "LFO destination"},
            {ComboLfoSource, "LFO source"},
            {ComboFilterType, "Filter type"},
            {ComboGroupSelection, "Group selection type"},
            {ComboGroupOverlap, "Group overlap trigger type"},
            {ComboGroupOutput, "Group output stereo channel"}};
}

std::vector<NamedCode> ButtonCodeNames()
{
    return {{ButtonInstrumentMenu, "Instrument list"},
            {ButtonGroupMenu, "Group list"},
            {ButtonLoadFromFile, "Load instrument from file"},
            {ButtonPreviousInstrument, "Load previous Instrument from the list"},
            {ButtonNextInstrument, "Load next Instrument from the list"},
            {ButtonPreviousGroup, "Select previous group from the list"},
            {ButtonNextGroup, "Select next group from the list"},
            {ButtonAbout, "Show the about box"},
            {ButtonPanic, "Panic: stop all notes"},
            {ButtonTriggerNote, "Trigger a note"},
            {ButtonGroupReleaseTrigger, "Toggle release trigger state"},
            {ButtonGroupDisable, "Toggle group disable state"},
            {ButtonGroupSelect, "Toggle group selection"}};
}

std::vector<NamedCode> LabelCodeNames()
{
    return {{LabelInstrumentName, "Instrument List"},
            {LabelGroupName, "Group List"},
            {LabelSelectedGroups, "Selected Groups"}};
}

std::vector<NamedCode> KeyboardCodeNames()
{
    std::vector<NamedCode> names;
    // The keyboard code is the MIDI channel itself, from 1 to 16.
    for (int channel = 1; channel <= 16; ++channel)
        names.push_back({channel, "MIDI Channel " + juce::String(channel)});
    return names;
}

std::vector<NamedCode> MeterCodeNames()
{
    std::vector<NamedCode> names;
    // Codes 1..32 name output channels, and two further codes stand for the summed left and right
    // outputs.
    for (int channel = 1; channel <= 32; ++channel)
        names.push_back({channel, "Output Channel " + juce::String(channel)});
    names.push_back({MeterSourceLeftTotal, "All Output Left"});
    names.push_back({MeterSourceRightTotal, "All Output Right"});
    return names;
}

} // namespace ControlActions
