// The panel's panic button, pressed on the message thread while the audio
// thread renders. Only the audio thread may touch the voices, which the thread
// sanitizer checks; a press still silences every voice within the next block.
#include "engine/PlaybackHarness.h"
#include "ui/panel/ControlActions.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{

struct Panic : playback::PlaybackTest
{
    playback::TestInstrument instrument;

    void SetUp() override
    {
        PlaybackTest::SetUp();
        // Long enough that no note ends by itself during the test.
        instrument.Add(instrument.Group(), Constant("long.wav", 8000, 400000));
    }

    void PlayChord()
    {
        for (uint8_t note = 60; note < 68; ++note)
            instrument.NoteOn(note);
    }
};

TEST_F(Panic, PressedWhileAudioRendersLeavesTheVoicesToTheAudioThread)
{
    std::atomic<bool> stop{false};
    std::thread audio(
        [&]
        {
            while (!stop.load())
                instrument.Render(64);
        });
    for (int press = 0; press < 300; ++press)
    {
        PlayChord();
        ControlActions::Panic(instrument);
        std::this_thread::yield();
    }
    stop = true;
    audio.join();
}

TEST_F(Panic, SilencesEveryVoiceByTheEndOfTheNextBlocks)
{
    PlayChord();
    instrument.Render(64);
    ASSERT_EQ(instrument.LiveVoiceCount(), 8);

    ControlActions::Panic(instrument);
    // From the start of the next block a fast release falls as
    // level + 0.5873 = 1.5873 * (1 - 0.02242)^n: it reaches zero at n = 44.
    instrument.Render(64);
    EXPECT_EQ(instrument.LiveVoiceCount(), 0);
    const auto after = instrument.Render(64);
    for (const auto& channel : after)
        for (float value : channel)
            ASSERT_EQ(value, 0.0f);
}

} // namespace
