// What the editor passes from MIDI inputs and the on-screen keyboard to the
// instrument's MIDI queue, as three-byte channel messages.
//
// Any thread (pure functions).
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>
#include <optional>

namespace EditorMidi
{

using Bytes = std::array<uint8_t, 3>;

// A channel message (status 0x80 to 0xEF) of at most three bytes, copied into a
// zeroed array; nothing for system messages, system exclusive and longer data.
std::optional<Bytes> ChannelMessageBytes(const juce::MidiMessage& message);

// The note-on for a keyboard-state note: channel 1..16, velocity 0..1 as the
// keyboard state keeps it (v / 127), rounded back to v.
Bytes NoteOnBytes(int channel, int note, float velocity);
// The note-off; the release velocity is not passed on.
Bytes NoteOffBytes(int channel, int note);

// True for note-off and note-on messages (they go through the keyboard state).
bool IsNoteMessage(const Bytes& bytes);

} // namespace EditorMidi
