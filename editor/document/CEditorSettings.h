// The editor's per-user settings: the "appsettings" properties file with its
// key names, the audio device settings file beside it and the stored list of
// recent projects.
//
// Threads: message thread only.
#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <memory>

// Key names of the settings file (compared without regard to case).
namespace SettingsKey
{
inline constexpr const char* window = "window";
inline constexpr const char* propertyPrefix = "property"; // "property0" .. "property2"
inline constexpr const char* recentFiles = "recentfiles";
inline constexpr const char* mapView = "mapview";
inline constexpr const char* projectFolder = "project folder";
inline constexpr const char* exsFolder = "exs folder";
inline constexpr const char* sampleFolder = "sample folder";
inline constexpr const char* missingFolder = "missing folder";
inline constexpr const char* exportFolder = "export folder";
inline constexpr const char* playerType = "player type";
inline constexpr const char* includePlayer = "include player";
inline constexpr const char* updateUrl = "update url"; // the update check's server, when not the project's own
inline constexpr const char* undoSteps = "undo steps"; // steps the undo history keeps
} // namespace SettingsKey

class CEditorSettings
{
public:
    // Window state used when none is stored.
    static constexpr const char* DefaultWindowState = "50 100 1100 700";
    // Projects the main component remembers; the stored text is read with a larger limit.
    static constexpr int RecentFileLimit = 3;
    static constexpr int StoredRecentFileReadLimit = 10;

    // The folder holding both settings files ("Valdor Sampler Editor" in the
    // user's configuration folder).
    static juce::File Folder();
    // The settings file, saved 3000 ms after a change and when deleted.
    static std::unique_ptr<juce::PropertiesFile> OpenAppSettings();
    // The audio device state file ("audiosettings.xml").
    static juce::File AudioSettingsFile();
    // The stored recent projects, most recent first: at most ten entries, those
    // whose files no longer exist left out.
    static juce::StringArray ReadRecentFiles(const juce::PropertiesFile& settings);
};
