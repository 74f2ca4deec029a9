// What passes between the processor and its window without locks: the window
// polls the flags and drains the note queue on its timer; the hooks are called
// on the message thread only.
#pragma once

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <array>
#include <atomic>
#include <cstdint>

// Implemented by the player window (message thread only).
class CTAVEditorHooks
{
public:
    virtual ~CTAVEditorHooks() = default;
    // A load started: show the loading overlay in colour if it takes longer than a second.
    virtual void LoadingStarted(juce::Colour theme) = 0;
    // The load ended: hide the overlay; on success rebuild the panel for the new instrument.
    virtual void LoadingFinished(bool succeeded) = 0;
};

struct CTAVEditorLink
{
    struct NoteEvent
    {
        uint8_t status;
        uint8_t note;
        uint8_t velocity;
    };

    // The window registers itself while it exists (message thread).
    std::atomic<CTAVEditorHooks*> hooks{nullptr};
    // Set by the window while it is visible and shows a player panel.
    std::atomic<bool> panelShowing{false};
    // Fraction of the running load, written by the loading thread.
    std::atomic<double> loadingProgress{0.0};
    // Group selection or instrument parameters changed (any thread, also audio).
    std::atomic<bool> refreshRequested{false};

    // Audio thread: queue a note-on or note-off for the panel's keyboard; dropped when full.
    void PushNote(uint8_t status, uint8_t note, uint8_t velocity)
    {
        int start1, size1, start2, size2;
        noteFifo.prepareToWrite(1, start1, size1, start2, size2);
        if (size1 + size2 < 1) return;
        notes[static_cast<size_t>(size1 > 0 ? start1 : start2)] = {status, note, velocity};
        noteFifo.finishedWrite(1);
    }
    // Message thread: take the oldest queued note.
    bool PopNote(NoteEvent& event)
    {
        int start1, size1, start2, size2;
        noteFifo.prepareToRead(1, start1, size1, start2, size2);
        if (size1 + size2 < 1) return false;
        event = notes[static_cast<size_t>(size1 > 0 ? start1 : start2)];
        noteFifo.finishedRead(1);
        return true;
    }

private:
    static constexpr int NoteCapacity = 512;
    juce::AbstractFifo noteFifo{NoteCapacity};
    std::array<NoteEvent, NoteCapacity> notes{};
};
