/*
 * Turns JUCE MIDI messages and keyboard notes into fixed three-byte channel messages, clamping
 * channel and velocity into MIDI range and masking notes to seven bits.
 */
#include "document/EditorMidi.h"

namespace EditorMidi
{

namespace
{
uint8_t ChannelBits(int channel)
{
    // Out-of-range channels clamp rather than wrap: channel 3 gives 2 in the low nibble, 0 gives 0
    // and 20 gives 15.
    return static_cast<uint8_t>(juce::jlimit(1, 16, channel) - 1);
}
} // namespace

std::optional<Bytes> ChannelMessageBytes(const juce::MidiMessage& message)
{
    const int size = message.getRawDataSize();
    if (size < 1 || size > 3) return std::nullopt;
    const uint8_t* data = message.getRawData();
    if (data[0] < 0x80 || data[0] >= 0xf0) return std::nullopt;
    Bytes bytes{};
    for (int i = 0; i < size; ++i)
        bytes[static_cast<size_t>(i)] = data[i];
    return bytes;
}

Bytes NoteOnBytes(int channel, int note, float velocity)
{
    // Velocity 100/127 gives back 100; 2.0 would give 254 and clamps to 127.
    const int value = juce::jlimit(0, 127, juce::roundToInt(velocity * 127.0f));
    return {static_cast<uint8_t>(0x90 | ChannelBits(channel)), static_cast<uint8_t>(note & 0x7f),
            static_cast<uint8_t>(value)};
}

Bytes NoteOffBytes(int channel, int note)
{
    return {static_cast<uint8_t>(0x80 | ChannelBits(channel)), static_cast<uint8_t>(note & 0x7f), 0};
}

bool IsNoteMessage(const Bytes& bytes)
{
    return bytes[0] >= 0x80 && bytes[0] <= 0x9f;
}

} // namespace EditorMidi
