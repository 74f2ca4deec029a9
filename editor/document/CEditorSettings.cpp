#include "document/CEditorSettings.h"

#include <juce_gui_extra/juce_gui_extra.h>

namespace
{

const char* const FolderName = "Valdor Sampler Editor";

// The user's configuration folder: $XDG_CONFIG_HOME, else ~/.config.
juce::File UserConfigFolder()
{
    const juce::String configHome = juce::SystemStats::getEnvironmentVariable("XDG_CONFIG_HOME", {});
    if (juce::File::isAbsolutePath(configHome)) return juce::File(configHome);
    const juce::String home = juce::SystemStats::getEnvironmentVariable("HOME", {});
    if (juce::File::isAbsolutePath(home)) return juce::File(home).getChildFile(".config");
    return juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory);
}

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
    return UserConfigFolder().getChildFile(FolderName);
}

std::unique_ptr<juce::PropertiesFile> CEditorSettings::OpenAppSettings()
{
    const auto options = SettingsOptions();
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
    list.setMaxNumberOfItems(StoredRecentFileReadLimit);
    list.restoreFromString(settings.getValue(SettingsKey::recentFiles));
    list.removeNonExistentFiles();
    return list.getAllFilenames();
}
