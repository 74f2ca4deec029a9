// The rows of "Instrument Properties". The four rows marked "*" edit the
// pending engine settings, which take effect when an instrument is next loaded.
#include "properties/CBarProperty.h"
#include "properties/CBooleanProperty.h"
#include "properties/CChoiceProperty.h"
#include "properties/CPropertyUpdate.h"
#include "properties/CRangeProperty.h"
#include "properties/CTextProperty.h"
#include "properties/PropertySections.h"

// Builds a fresh set of heap-allocated rows, in the order listed, each bound by pointer to
// instrument.name, instrument.vendor or a field of instrument.record. Nothing here keeps or
// deletes the rows, so the caller decides their lifetime. Only the rows marked "*" write the
// ...Pending fields; every other row writes the field the instrument uses now.
juce::Array<juce::PropertyComponent*> PropertySections::InstrumentRows(ZInstrument& instrument,
                                                                       CUIListener& listener)
{
    using Look = CPropertyUpdate::Look;
    // A reference, not a copy, so every row edits the live instrument record.
    auto& r = instrument.record;
    auto& l = listener;
    // The braced list of raw pointers becomes the juce::Array directly. The numeric rows pass
    // their limits and step as written: Max Voice runs 8 to 128 in steps of 1, Buffer Size 22050
    // to 88200 in steps of 10, and Volume -144 to 12 dB in steps of 0.1. Both ends of Amp Range
    // lie within -60 to 0.
    return {
        new CTextProperty(l, "Name", "Name of the instrument", &instrument.name),
        new CTextProperty(l, "Vendor", "Name of the vendor", &instrument.vendor),
        new CBarProperty(l, "Max Voice*", "Max polyphony (need restart)", 8, 128, 1, &r.maxVoicesPending),
        new CBooleanProperty(l, "DFD*", "Disk streaming or memory (need restart)", {&r.diskStreamingPending}),
        new CBarProperty(l, "Buffer Size*", "Disk streaming buffer size (need restart)", 22050, 88200, 10,
                         &r.bufferSizePending),
        new CChoiceProperty(l, "Precision*", "32 bit or 16 bit internal precision (need restart)",
                            {"32 bit", "16 bit"}, {&r.precisionPending}, CReport::remap),
        new CChoiceProperty(l, "Resample", "Resample quality", {"Low", "Mid", "High"}, {&r.resampleQuality},
                            CReport::remap),
        new CChoiceProperty(l, "Vel. Curve", "Velocity Curve", {"Normal", "Strong", "Weak"},
                            {&r.velocityCurve}, CReport::remap),
        new CRangeProperty(l, "Amp Range", "The amplitude range in dB which velocity curve will modulate in",
                           -60, 0, {&r.ampRangeLow}, {&r.ampRangeHigh}),
        new CChoiceProperty(l, "Voice Mode", "Voice Mode", {"Polyphony", "Monophony", "Legato"},
                            {&r.voiceMode}, CReport::remap),
        new CBarProperty(l, "Glide Time", "Glide time in ms for legato and mono mode", 0, 1000, 1,
                         &r.glideTime),
        new CPropertyUpdate(l, "Volume", "how loud?", " dB", -144, 12, 0.1, {&r.volume}, Look::horizontal, 2,
                            CReport::instrument),
        new CPropertyUpdate(l, "Pan", "left or right?", "", -1, 1, 0.001, {&r.pan}, Look::horizontal, 1,
                            CReport::instrument),
        new CChoiceProperty(l, "LFO Type", "LFO Waveform", {"Triangle", "Sin", "Saw", "Square", "Exponent"},
                            {&r.lfoWaveform}, CReport::instrument),
        new CChoiceProperty(l, "LFO Dest.", "LFO Destination", {"None", "Pitch", "Expression", "Pan"},
                            {&r.lfoDestination}, CReport::remap),
        new CChoiceProperty(l, "LFO Source", "LFO Depth Control",
                            {"None", "Mod Wheel", "After Touch", "Velocity"}, {&r.lfoDepthSource},
                            CReport::remap),
        new CPropertyUpdate(l, "LFO Rate", "LFO Rate", "Hz", 0.001, 20, 0.001, {&r.lfoRate}, Look::horizontal,
                            0.5, CReport::instrument),
        new CPropertyUpdate(l, "LFO Depth", "LFO Depth", "", 0, 1, 0.001, {&r.lfoDepth}, Look::horizontal, 1,
                            CReport::instrument),
        new CChoiceProperty(l, "Filter Type", "Type of Filter", {"None", "Low Pass", "High Pass"},
                            {&r.filterType}, CReport::instrument),
        new CPropertyUpdate(l, "Filter Cutoff", "Filter Frequency", "", 0, 1, 0.001, {&r.filterCutoff},
                            Look::horizontal, 0.2, CReport::instrument),
        new CPropertyUpdate(l, "Reverb", "Reverb amount", "", 0, 1, 0.001, {&r.reverbAmount},
                            Look::horizontal, 1, CReport::instrument),
        new CBooleanProperty(l, "Output Limiting", "Clip the audio output if it is out of range",
                             {&r.outputLimiting}),
    };
}

// Gives the strings "1" up to count, in order. For example, a count of 3 gives {"1", "2", "3"},
// and a count of 0 or less gives an empty array because the loop never runs.
juce::StringArray PropertySections::NumberChoices(int count)
{
    juce::StringArray numbers;
    // Starts at 1, not 0, so the first choice shown reads "1".
    for (int i = 1; i <= count; ++i)
        numbers.add(juce::String(i));
    return numbers;
}
