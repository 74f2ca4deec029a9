// What a property row does once the user has made an edit: it names the edit
// after the row ("Set Volume") and sends the one report its field needs, so that
// the main component recomputes what the engine derives from the field and
// records the edit once.
//
// A slider row writes its field on every value change (the view follows while
// dragging) but reports once per gesture: JUCE brackets a mouse drag, a typed
// entry, a wheel step and a double-click by drag start and end, and the report
// is sent at the end; a change outside any bracket (arrow keys) reports at once.
//
// Message thread.
#pragma once

#include "document/CUIListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The report a row makes after writing its field.
enum class CReport
{
    none,
    names,      // NamesChanged
    remap,      // SampleMappingChanged(true)
    redraw,     // SampleMappingChanged(false)
    instrument, // InstrumentPropertyChanged
    samples,    // SamplePropertyChanged(false): the client samples and the instrument
    group,      // SamplePropertyChanged(true): every sample of the current group
    range,      // SampleRangeChanged
};

class CPropertyCommit
{
public:
    CPropertyCommit(CUIListener& listener, const juce::String& label, CReport report);

    // "Set " and the label without the marks "*" and "- ".
    static juce::String ActionName(const juce::String& label);

    // True while a job rebuilds the instrument: the row's targets may be gone,
    // so it neither reads nor writes them (the rows are rebuilt at the job's end).
    bool IsBusy() const { return listener.IsInstrumentBusy(); }
    CUIListener& GetListener() const { return listener; }

    // Sends the report now. May refresh every row; the caller touches nothing after it.
    void Send() const;

    // Makes the slider's drag brackets the gestures of ValueWritten, lets it
    // take keyboard focus and names it for screen readers.
    void Attach(juce::Slider& slider, const juce::String& label, const juce::String& tooltip);
    // The row wrote its field: reports now, or at the end of the gesture in progress.
    void ValueWritten();

private:
    CUIListener& listener;
    juce::String actionName;
    CReport report;
    bool inGesture = false;
    bool writtenInGesture = false;
};

// Shows the row's label and tooltip to screen readers and on the control itself.
void DescribeControl(juce::Component& control, const juce::String& label, const juce::String& tooltip);
// The row's tooltip, and the description above on each of its controls.
void DescribeRow(juce::PropertyComponent& row, const juce::String& label, const juce::String& tooltip);
