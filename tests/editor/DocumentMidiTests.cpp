// What reaches the instrument from MIDI inputs and the on-screen keyboard.
#include "DocumentFixture.h"

#include "document/EditorMidi.h"

namespace
{

// Records what a keyboard state passes on, as the main component receives it.
struct NoteRecorder : juce::MidiKeyboardState::Listener
{
    float velocity = -1.0f;
    void handleNoteOn(juce::MidiKeyboardState*, int, int, float v) override { velocity = v; }
    void handleNoteOff(juce::MidiKeyboardState*, int, int, float) override {}
};

juce::MidiMessage Raw(std::initializer_list<uint8_t> bytes)
{
    const std::vector<uint8_t> data(bytes);
    return juce::MidiMessage(data.data(), static_cast<int>(data.size()));
}

} // namespace

TEST(DocumentMidi, EveryVelocityArrivesUnchangedThroughTheKeyboardState)
{
    // The keyboard state keeps v as v / 127 in single precision; truncating it
    // back gives v - 1 for 9, 13, 18, 26, 36, 52, 72 and 104.
    for (int v = 1; v <= 127; ++v)
    {
        juce::MidiKeyboardState state;
        NoteRecorder recorder;
        state.addListener(&recorder);
        state.processNextMidiEvent(juce::MidiMessage::noteOn(3, 64, static_cast<juce::uint8>(v)));
        const auto bytes = EditorMidi::NoteOnBytes(3, 64, recorder.velocity);
        EXPECT_EQ(bytes, (EditorMidi::Bytes{0x92, 64, static_cast<uint8_t>(v)})) << "velocity " << v;
    }
    EXPECT_EQ(EditorMidi::NoteOffBytes(16, 5), (EditorMidi::Bytes{0x8f, 5, 0}));
}

TEST(DocumentMidi, OnlyChannelMessagesPassAsZeroPaddedThreeBytes)
{
    const struct
    {
        juce::MidiMessage message;
        std::optional<EditorMidi::Bytes> expected;
    } cases[] = {
        {Raw({0x91, 60, 99}), EditorMidi::Bytes{0x91, 60, 99}},
        {Raw({0xb0, 7, 127}), EditorMidi::Bytes{0xb0, 7, 127}},
        {Raw({0xc5, 12}), EditorMidi::Bytes{0xc5, 12, 0}},
        {Raw({0xd0, 64}), EditorMidi::Bytes{0xd0, 64, 0}},
        {Raw({0xe0, 0, 64}), EditorMidi::Bytes{0xe0, 0, 64}},
        {juce::MidiMessage::createSysExMessage("\x01\x02", 2), std::nullopt},
        {Raw({0xf8}), std::nullopt},
        {Raw({0xfe}), std::nullopt},
        {Raw({0xf2, 1, 2}), std::nullopt},
        {Raw({0xf3, 1}), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EditorMidi::ChannelMessageBytes(c.message), c.expected) << c.message.getDescription();
}

class DocumentMidiInput : public DocumentFixture
{
};

TEST_F(DocumentMidiInput, NotesFromAnInputShowOnTheKeyboard)
{
    main->handleIncomingMidiMessage(nullptr, Raw({0x90, 61, 80}));
    EXPECT_TRUE(main->GetKeyboardState().isNoteOn(1, 61));
    main->handleIncomingMidiMessage(nullptr, Raw({0x80, 61, 0}));
    EXPECT_FALSE(main->GetKeyboardState().isNoteOn(1, 61));
    // Other channel messages go to the instrument directly, not to the keyboard.
    main->handleIncomingMidiMessage(nullptr, Raw({0xb0, 64, 127}));
    for (int note = 0; note < 128; ++note)
        EXPECT_FALSE(main->GetKeyboardState().isNoteOnForChannels(0xffff, note)) << note;
}
