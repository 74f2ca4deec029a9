// Shared by the application-shell tests: a fresh settings folder per test
// (XDG_CONFIG_HOME points into a temporary folder), project files made by the
// engine, and waiting on the message loop.
#pragma once

#include "ScriptedDialogs.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <functional>

class AppFixture : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A project file with one empty group, written by the engine.
    juce::File MakeProject(const juce::String& fileName) const;
    // Runs the message loop until done() or the timeout; done()'s last answer.
    static bool RunUntil(const std::function<bool()>& done, int timeoutMilliseconds = 10000);

    juce::TemporaryFile folderName;
    juce::File folder;   // removed after the test
    juce::File projects; // folder for project files
    ScriptedDialogs dialogs;

private:
    juce::String savedConfigHome;
    bool hadConfigHome = false;
};
