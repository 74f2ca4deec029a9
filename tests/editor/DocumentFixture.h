// The real main component in a window under the test's X server, its dialogs
// answered by a script, its settings in a temporary configuration folder, and
// fixture files (WAV samples, projects saved through the engine) made in code.
#pragma once

#include "ScriptedDialogs.h"
#include "document/CMainComponent.h"
#include "support/TempFolder.h"
#include "views/CTabbar.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

class DocumentFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Creates the window and the main component (as the program starts) and
    // forgets what was shown while starting (a missing audio device).
    void Start();
    // Destroys them (as the program ends: the settings are written).
    void Stop();
    void Restart()
    {
        Stop();
        Start();
    }

    // Runs the message loop until done or the timeout; done's last answer.
    static bool RunUntil(const std::function<bool()>& done, int timeoutMilliseconds = 20000);
    // Waits for the running job and its end on the message thread.
    bool WaitForJob();

    juce::File File(const juce::String& name) const;
    // A short 16-bit mono WAV file; rootNote adds a sampler chunk.
    juce::File MakeWav(const juce::String& name, std::optional<uint8_t> rootNote = std::nullopt) const;
    // A project saved by the engine: groups groups, the given samples in the
    // first group (each over the whole key and velocity range).
    juce::File MakeProject(const juce::String& name, const juce::Array<juce::File>& samples,
                           int groups = 1) const;

    juce::String Title() const { return window->getName(); }
    int GroupCount() { return main->GetInstrument().GetGroupCount(); }
    ZGroup* CurrentGroup() { return main->GetInstrument().GetCurrentClientGroup(); }

    support::TempFolder temp;
    ScriptedDialogs dialogs;
    std::unique_ptr<juce::DocumentWindow> window;
    CMainComponent* main = nullptr;

private:
    std::optional<std::string> savedConfigHome;
};
