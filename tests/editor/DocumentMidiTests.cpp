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

#if defined(__SSE2__)
#include <xmmintrin.h>

TEST_F(DocumentMidiInput, TheAudioCallbackFlushesDenormalsOnWhateverThreadCallsIt)
{
    const juce::File project = MakeProject("Tone.qd2", {MakeWav("tone.wav")});
    main->Open(project.getFullPathName());
    ASSERT_TRUE(WaitForJob());
    // A low-pass filter's state decays through the denormal range after the note.
    ZInstrument& instrument = main->GetInstrument();
    instrument.record.filterType = 1;
    instrument.record.filterCutoff = 0.2f;
    instrument.UpdateProperty();

    int denormals = 0;
    std::thread device(
        [this, &instrument, &denormals]
        {
            // A device thread of its own, without the flush modes (threads inherit them from their creator).
            _mm_setcsr(_mm_getcsr() & ~0x8040u);
            std::vector<float> left(256), right(256);
            float* channels[] = {left.data(), right.data()};
            juce::AudioIODeviceCallbackContext context;
            const uint8_t on[] = {0x90, 60, 127}, off[] = {0x80, 60, 0};
            for (int block = 0; block < 600; ++block)
            {
                if (block == 0) instrument.AddMIDIMessage(on, -1);
                if (block == 4) instrument.AddMIDIMessage(off, -1);
                main->audioDeviceIOCallbackWithContext(nullptr, 0, channels, 2, 256, context);
                for (float value : left)
                    denormals += std::fpclassify(value) == FP_SUBNORMAL ? 1 : 0;
            }
        });
    device.join();
    EXPECT_EQ(denormals, 0);
}
#endif
