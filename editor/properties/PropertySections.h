// The rows of the three sections of the editor's property panel, made anew from
// the current records at every rebuild. The rows keep pointers into the
// records, so they must not outlive the next structural change.
//
// Message thread.
#pragma once

#include "document/CUIListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <ZUL/ZUL.h>

namespace PropertySections
{
inline constexpr const char* instrumentTitle = "Instrument Properties";
inline constexpr const char* groupTitle = "Group Properties";
inline constexpr const char* sampleTitle = "Sample Properties";

juce::Array<juce::PropertyComponent*> InstrumentRows(ZInstrument& instrument, CUIListener& listener);
juce::Array<juce::PropertyComponent*> GroupRows(ZGroup& group, CUIListener& listener);
// For the client samples of the group.
juce::Array<juce::PropertyComponent*> SampleRows(ZGroup& group, CUIListener& listener);

// "1" .. "16": output pairs and MIDI channels.
juce::StringArray NumberChoices(int count);
} // namespace PropertySections
