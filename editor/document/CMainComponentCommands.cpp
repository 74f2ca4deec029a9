// The main component's commands and document operations: the save prompt,
// new, open, save, import, add group, the view toggle and the quit request.
#include "document/CMainComponent.h"

#include "app/EditorCommands.h"
#include "dialogs/CDialogs.h"
#include "document/CEditorSettings.h"
#include "document/CToolWindow.h"
#include "export/CExportCommand.h"
#include "prefs/AboutText.h"
#include "prefs/CPrefWindow.h"
#include "prefs/CUpdateCheck.h"
#include "views/CMapping.h"
#include "views/CTabbar.h"

namespace
{

const char* const ProjectPatterns = "*.qd2;*.QD2";
const char* const ExsPatterns = "*.exs;*.EXS";
const char* const ProjectExtension = ".qd2";

// A stored value that is empty or not absolute gives an empty File.
juce::File StoredFolder(const juce::PropertiesFile& settings, const char* key)
{
    const juce::String folder = settings.getValue(key);
    return juce::File::isAbsolutePath(folder) ? juce::File(folder) : juce::File();
}

// The chosen name with ".qd2" appended unless it ends so in any letter case.
juce::File WithProjectExtension(const juce::File& chosen)
{
    // "Piano.QD2" is kept, "Piano" becomes "Piano.qd2" and "Piano.qd" becomes "Piano.qd.qd2".
    if (chosen.getFileName().endsWithIgnoreCase(ProjectExtension)) return chosen;
    return chosen.getSiblingFile(chosen.getFileName() + ProjectExtension);
}

} // namespace

bool CMainComponent::PerformCommand(int commandId)
{
    // A disabled command still counts as handled.
    if (!IsCommandEnabled(commandId)) return true;
    switch (commandId)
    {
    case EditorCommand::newInstrument:
        NewInstrument();
        break;
    case EditorCommand::open:
        Open({});
        break;
    case EditorCommand::save:
        Save(false);
        break;
    case EditorCommand::saveAs:
        Save(true);
        break;
    case EditorCommand::exportInstrument:
        // The export command asks for its path; when it gives an empty one, StartExportWrite
        // starts no job.
        StartExportWrite(CExportCommand(dialogs, *settings, CExportCommand::ProgramFolder())
                             .Run(juce::String::fromUTF8(instrument.name.c_str()),
                                  juce::String::fromUTF8(instrument.vendor.c_str())));
        break;
    case EditorCommand::importExs:
        ImportExs();
        break;
    case EditorCommand::importForeign:
        ImportForeign();
        break;
    case EditorCommand::undo:
    case EditorCommand::redo:
        UndoOrRedo(commandId == EditorCommand::undo);
        break;
    case EditorCommand::addGroup:
        AddGroup();
        break;
    case EditorCommand::addSamples:
        AddSamples(-1, {});
        break;
    case EditorCommand::toggleView:
        ToggleView();
        break;
    case EditorCommand::guiEditor:
        guiEditorWindow->ShowInFront();
        break;
    case EditorCommand::preferences:
        preferencesWindow->ToggleShowing();
        break;
    case EditorCommand::about:
        dialogs.ShowInformation(AboutText(instrument.GetVersion()));
        break;
    case EditorCommand::checkForUpdates:
        updateCheck->Start(CUpdateCheck::ServerAddress(*settings));
        break;
    default:
        // Recent file commands are numbered from recentFile0, e.g. recentFile0 + 2 opens the third
        // menu entry.
        if (commandId >= EditorCommand::recentFile0 &&
            commandId < EditorCommand::recentFile0 + EditorCommand::recentFileCount)
            OpenRecentFile(commandId - EditorCommand::recentFile0);
        break;
    }
    return true;
}

bool CMainComponent::IsCommandEnabled(int commandId) const
{
    // The update check does not touch the instrument, so only its own run disables it.
    if (commandId == EditorCommand::checkForUpdates) return !updateCheck->IsRunning();
    if (commandId == EditorCommand::undo) return !IsInstrumentBusy() && history.CanUndo();
    if (commandId == EditorCommand::redo) return !IsInstrumentBusy() && history.CanRedo();
    if (!IsInstrumentBusy()) return true;
    // While a job rebuilds the instrument only what leaves it alone stays available.
    switch (commandId)
    {
    case EditorCommand::toggleView:
    case EditorCommand::exit:
    case EditorCommand::about:
    case EditorCommand::documentation:
        return true;
    default:
        return false;
    }
}

bool CMainComponent::RequestQuit()
{
    // During a job the request is only recorded, and the editor stays for now.
    if (IsInstrumentBusy())
    {
        quitDeferred = true;
        return false;
    }
    return SavePrompt(true) == PromptResult::goOn;
}

CMainComponent::PromptResult CMainComponent::SavePrompt(bool quitting)
{
    // An unmodified document quits or goes on without a question.
    if (!modified) return PromptResult::goOn;
    switch (dialogs.AskYesNoCancel("Do you want to save current instrument?", this))
    {
    case CDialogs::Answer::yes:
        // The save runs as a job, so the caller must stop now even after Yes. quitAfterSave is set
        // before the save starts and is cleared when no save started (a cancelled file dialog or a
        // refused start).
        quitAfterSave = quitting;
        if (!Save(false)) quitAfterSave = false;
        return PromptResult::stop;
    case CDialogs::Answer::no:
        return PromptResult::goOn;
    case CDialogs::Answer::cancel:
    default:
        return PromptResult::stop;
    }
}

void CMainComponent::Open(const juce::String& path)
{
    if (IsInstrumentBusy()) return;
    juce::String chosenPath = path;
    if (chosenPath.isNotEmpty())
    {
        // A command line may name the project relative to where the editor was started.
        if (!juce::File::isAbsolutePath(chosenPath))
            chosenPath = juce::File::getCurrentWorkingDirectory().getChildFile(chosenPath).getFullPathName();
        // A missing file is reported before the save prompt, so nothing is asked for a project
        // that cannot open.
        if (!juce::File(chosenPath).existsAsFile())
        {
            dialogs.ShowMessage("This project file cannot be found:\n" + chosenPath);
            return;
        }
    }
    if (SavePrompt(false) == PromptResult::stop) return;
    if (chosenPath.isEmpty())
    {
        const juce::File chosen = dialogs.ChooseFileToOpen(
            "Open Instrument", StoredFolder(*settings, SettingsKey::projectFolder), ProjectPatterns);
        if (chosen == juce::File()) return;
        chosenPath = chosen.getFullPathName();
        // The folder is remembered when the file is chosen, before the load has run.
        settings->setValue(SettingsKey::projectFolder, chosen.getParentDirectory().getFullPathName());
    }
    StartTask(CTask::Kind::load, chosenPath);
}

void CMainComponent::OpenRecentFile(int index)
{
    // Exactly the project the menu shows, which was read at start.
    if (index < 0 || index >= menuRecentFiles.size()) return;
    // The menu shows menuRecentFiles, so the index refers to that list and not to recentFiles.
    Open(menuRecentFiles[index]);
}

bool CMainComponent::Save(bool as)
{
    juce::String path = projectPath;
    if (path.isEmpty() || as)
    {
        const juce::File chosen = ChooseProjectFileToSave(as);
        // A cancelled dialog starts no save and returns false, which SavePrompt uses to clear
        // quitAfterSave.
        if (chosen == juce::File()) return false;
        path = chosen.getFullPathName();
        settings->setValue(SettingsKey::projectFolder, chosen.getParentDirectory().getFullPathName());
    }
    // The designer's layout goes into the instrument before the job, so the saved file holds it.
    StoreDesignedLayout();
    // The project path and title change when the save has succeeded.
    return StartTask(CTask::Kind::save, path);
}

juce::File CMainComponent::ChooseProjectFileToSave(bool as)
{
    const juce::String title = as ? "Save Instrument As" : "Save Instrument";
    // Without a name the suggestion would be a hidden file; without a folder, the home folder.
    juce::String name = juce::String::fromUTF8(instrument.name.c_str()).trim();
    if (name.isEmpty()) name = "Untitled";
    juce::File folder = StoredFolder(*settings, SettingsKey::projectFolder);
    if (folder == juce::File()) folder = juce::File::getSpecialLocation(juce::File::userHomeDirectory);
    // With the name "Piano" and no stored folder, the suggestion is "Piano.qd2" in the home
    // folder.
    juce::File suggested = folder.getChildFile(name + ProjectExtension);
    for (;;)
    {
        const juce::File chosen = dialogs.ChooseFileToSave(title, suggested, ProjectPatterns);
        if (chosen == juce::File()) return {};
        const juce::File completed = WithProjectExtension(chosen);
        // The dialog's overwrite warning was about the name without the
        // extension: ask again with the completed name when that one exists.
        if (completed == chosen || !completed.exists()) return completed;
        suggested = completed;
    }
}

void CMainComponent::NewInstrument()
{
    if (SavePrompt(false) == PromptResult::stop) return;
    EditStructure([this] { instrument.NewInstrument(); });
    RefreshAllViews();
    RefreshDesigner();
    // The history starts afresh, so undo cannot return to the previous document; the cleared path
    // makes the title "Untitled".
    ResetHistory();
    projectPath.clear();
    UpdateTitle();
}

void CMainComponent::AddGroup()
{
    ZGroup* group = nullptr;
    EditStructure([this, &group] { group = instrument.CreateGroup("Untitled Group"); });
    // Without a new group nothing is refreshed and no undo step is recorded.
    if (group == nullptr) return;
    // The new group is the last one and becomes current.
    instrument.SetCurrentClientGroup(instrument.GetGroupCount() - 1);
    RefreshAllViews();
    DataChanged("Add Group");
}

void CMainComponent::ImportExs()
{
    const juce::File chosen = dialogs.ChooseFileToOpen(
        "Append EXS24 into current instrument", StoredFolder(*settings, SettingsKey::exsFolder), ExsPatterns);
    if (chosen == juce::File()) return;
    // The folder is stored only when the job started.
    if (StartTask(CTask::Kind::importExs, chosen.getFullPathName()))
        settings->setValue(SettingsKey::exsFolder, chosen.getParentDirectory().getFullPathName());
}

void CMainComponent::ImportForeign()
{
    const juce::File chosen = dialogs.ChooseFileToOpen(
        "Append SFZ, SF2 or DecentSampler file into current instrument",
        StoredFolder(*settings, SettingsKey::exsFolder), "*.sfz;*.sf2;*.dspreset;*.SFZ;*.SF2");
    if (chosen == juce::File()) return;
    // An SF2's samples are written beside the project, or in the documents folder while it has none.
    const juce::File beside = projectPath.isNotEmpty()
                                  ? juce::File(projectPath).getParentDirectory()
                                  : juce::File::getSpecialLocation(juce::File::userDocumentsDirectory);
    foreignSampleFolder =
        beside.getChildFile(chosen.getFileNameWithoutExtension() + " Samples").getFullPathName();
    if (StartTask(CTask::Kind::importForeign, chosen.getFullPathName()))
        settings->setValue(SettingsKey::exsFolder, chosen.getParentDirectory().getFullPathName());
}

void CMainComponent::ToggleView()
{
    const bool showMap = !mapping->isVisible();
    mapping->setVisible(showMap);
    table->setVisible(!showMap);
    // The choice is stored, so the next start shows the same view.
    settings->setValue(SettingsKey::mapView, showMap);
}

bool CMainComponent::StartExportWrite(const juce::String& path)
{
    if (path.isEmpty()) return false;
    // ".zul" is appended unless the path ends with it in any letter case: "Kit" becomes "Kit.zul"
    // and "Kit.ZUL" stays.
    const juce::String completed = path.endsWithIgnoreCase(".zul") ? path : path + ".zul";
    StoreDesignedLayout();
    return StartTask(CTask::Kind::exportWrite, completed);
}
