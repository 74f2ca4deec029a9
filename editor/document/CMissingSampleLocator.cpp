/*
 * Finds a path for a sample file the engine cannot find: first the stored path's own folder, then
 * the remembered folder, then a folder the user picks, which is saved in the settings. A cancelled
 * dialog sets a flag that empties every later answer until StartJob.
 */
#include "document/CMissingSampleLocator.h"

#include "dialogs/CDialogs.h"
#include "document/CEditorSettings.h"

#include <ZUL/ZUL.h>

CMissingSampleLocator::CMissingSampleLocator(juce::PropertiesFile& settingsToUse, CDialogs& dialogsToUse)
    : settings(settingsToUse), dialogs(dialogsToUse)
{
}

juce::String CMissingSampleLocator::Locate(const juce::String& missingPath)
{
    if (cancelled) return {};
    const juce::String answer = missingPath.isEmpty() ? LocateFolder() : LocateFile(missingPath);
    // The engine's buffer holds the answer and its terminating zero; a cut path would name another file.
    if (answer.getNumBytesAsUTF8() >= static_cast<size_t>(ZULDelegate::WhereIsSampleAnswerSize)) return {};
    return answer;
}

juce::String CMissingSampleLocator::LocateFolder()
{
    const juce::File chosen = dialogs.ChooseFolder("Locate sample files folder", LastFolder());
    // A default juce::File means the dialog was cancelled.
    if (chosen == juce::File())
    {
        cancelled = true;
        return {};
    }
    settings.setValue(SettingsKey::missingFolder, chosen.getFullPathName());
    return chosen.getFullPathName();
}

juce::String CMissingSampleLocator::LocateFile(const juce::String& missingPath)
{
    // Paths stored on another system keep their own folder separator.
    const std::string utf8 = missingPath.toStdString();
    const juce::String fileName = juce::String::fromUTF8(ZULUtil::FileNameOf(utf8).c_str());
    if (fileName.isEmpty()) return {};
    // The folder part is what is left once the name is dropped, so "/snd/drums/kick.wav" with name
    // "kick.wav" leaves "/snd/drums/".
    const juce::String ownFolder = missingPath.dropLastCharacters(fileName.length());

    juce::String found = FindInFolder(ownFolder, fileName);
    if (found.isNotEmpty()) return found;
    found = FindInFolder(settings.getValue(SettingsKey::missingFolder), fileName);
    if (found.isNotEmpty()) return found;

    const juce::File chosen = dialogs.ChooseFolder("Locate Sample Folder for " + fileName, LastFolder());
    if (chosen == juce::File())
    {
        cancelled = true;
        return {};
    }
    settings.setValue(SettingsKey::missingFolder, chosen.getFullPathName());
    // The chosen folder is remembered even when the file is not in it, in which case the answer is
    // empty.
    return FindInFolder(chosen.getFullPathName(), fileName);
}

juce::File CMissingSampleLocator::LastFolder() const
{
    const juce::String folder = settings.getValue(SettingsKey::missingFolder);
    // An empty or relative stored value gives the default juce::File.
    return juce::File::isAbsolutePath(folder) ? juce::File(folder) : juce::File();
}

juce::String CMissingSampleLocator::FindInFolder(const juce::String& folder, const juce::String& fileName)
{
    // The engine is never asked about a relative folder or an empty name.
    if (!juce::File::isAbsolutePath(folder) || fileName.isEmpty()) return {};
    return juce::String::fromUTF8(
        ZULUtil::FindSampleFile(folder.toStdString(), fileName.toStdString()).c_str());
}
