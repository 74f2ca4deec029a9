/*
 * Decides where the editor keeps its settings: a per-user folder under the platform's config
 * folder. That folder holds a binary properties file and an audio settings XML. The file also
 * reads back the stored list of recent files.
 */
#include "document/CEditorSettings.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <platform/Platform.h>

namespace
{

const char* const FolderName = "Valdor Sampler Editor";

// Key names are compared without case, and changes are saved in binary 3 seconds after they are
// made.
juce::PropertiesFile::Options SettingsOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "appsettings";
    options.filenameSuffix = "dat";
    options.folderName = FolderName;
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = true;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsBinary;
    return options;
}

} // namespace

juce::File CEditorSettings::Folder()
{
    return juce::File(juce::String::fromUTF8(platform::UserConfigFolder().c_str())).getChildFile(FolderName);
}

std::unique_ptr<juce::PropertiesFile> CEditorSettings::OpenAppSettings()
{
    const auto options = SettingsOptions();
    // The file is given explicitly, so Folder() decides where it goes; its name is
    // appsettings.dat, built from applicationName and filenameSuffix.
    const juce::File file = Folder().getChildFile(options.applicationName + "." + options.filenameSuffix);
    return std::make_unique<juce::PropertiesFile>(file, options);
}

juce::File CEditorSettings::AudioSettingsFile()
{
    return Folder().getChildFile("audiosettings.xml");
}

juce::StringArray CEditorSettings::ReadRecentFiles(const juce::PropertiesFile& settings)
{
    juce::RecentlyOpenedFilesList list;
    // The limit is set before restoring, so only that many entries are read. Files that no longer
    // exist are dropped afterwards, so the result can be shorter.
    list.setMaxNumberOfItems(StoredRecentFileReadLimit);
    list.restoreFromString(settings.getValue(SettingsKey::recentFiles));
    list.removeNonExistentFiles();
    return list.getAllFilenames();
}
