// Answers the engine's question where a missing sample file went: the stored
// path's own folder, then the folder the user chose last ("missing folder"),
// then a folder dialog. Names are matched literally (never as patterns).
//
// One locator serves one job at a time: after the user cancels a folder dialog
// every further question of that job is answered empty, so a project with many
// missing samples does not open one dialog per sample.
//
// Threads: message thread only.
#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

class CDialogs;

class CMissingSampleLocator
{
public:
    CMissingSampleLocator(juce::PropertiesFile& settings, CDialogs& dialogs);

    // A new job starts: questions are asked again.
    void StartJob() { cancelled = false; }
    // missingPath: the stored path of one sample, or empty when the engine asks
    // for the folder of all samples. The answer is a full path or empty; an
    // answer that does not fit the engine's buffer is empty.
    juce::String Locate(const juce::String& missingPath);

    // The search of one folder and its sub-folders for the file named fileName
    // (the engine's literal search: exact name first, then regardless of case).
    static juce::String FindInFolder(const juce::String& folder, const juce::String& fileName);

private:
    juce::String LocateFolder();
    juce::String LocateFile(const juce::String& missingPath);
    juce::File LastFolder() const;

    juce::PropertiesFile& settings;
    CDialogs& dialogs;
    bool cancelled = false;
};
