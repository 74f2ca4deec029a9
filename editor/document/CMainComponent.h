// The content of the editor's main window and the hub of the editor: owns the
// instrument, the views that show it, the settings, the audio device that plays
// it and the task thread that loads and saves it. Every change of instrument
// data arrives here through CUIListener, the engine's callbacks through
// ZULDelegate.
//
// Threads: message thread, except the audio and MIDI callbacks (audio and MIDI
// device threads: they only feed the instrument), the ZULDelegate callbacks
// (task thread, also audio thread for GroupSelectionChanged: they never block
// on the message thread there) and the task's jobs.
#pragma once

#include "document/CMissingSampleLocator.h"
#include "document/CTask.h"
#include "document/CUIListener.h"
#include "undo/CMouseGestures.h"
#include "undo/CUndoHistory.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <ZUL/ZImport.h>
#include <ZUL/ZUL.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class CDialogs;
class CTabbar;
class CTableModel;
class CMapping;
class CKeyboard;
class CSampleMapping;
class CLoadingComponent;
class CToolWindow;
class CPrefWindow;
class CUpdateCheck;
class CGUIEditor;

class CMainComponent : public juce::Component,
                       public juce::AudioIODeviceCallback,
                       public juce::MidiInputCallback,
                       public juce::MidiKeyboardState::Listener,
                       public CUIListener,
                       public ZULDelegate,
                       private juce::Timer,
                       private juce::AsyncUpdater
{
public:
    CMainComponent(juce::ResizableWindow& mainWindow, CDialogs& dialogs);
    ~CMainComponent() override;

    // ---- what the main window uses ----

    // Every command of EditorCommands.h except exit and documentation; returns true.
    bool PerformCommand(int commandId);
    // False for commands that touch the instrument while a job runs.
    bool IsCommandEnabled(int commandId) const;
    // The save prompt of quitting. True: quit now. Otherwise the editor stays,
    // or quits later through onQuitReady (a save for quitting, a job running).
    bool RequestQuit();
    // Opens exactly this project (save prompt first); empty: asks with a file dialog.
    void Open(const juce::String& path);
    // Called when a save started for quitting succeeded or a deferred quit is due.
    std::function<void()> onQuitReady;

    juce::PropertiesFile& GetSettings() { return *settings; }
    bool IsModified() const { return modified; }
    const juce::String& GetProjectPath() const { return projectPath; }
    ZInstrument& GetInstrument() { return instrument; }
    juce::AudioDeviceManager& GetDeviceManager() { return deviceManager; }
    // The recent projects as the File menu shows them (read at start).
    const juce::StringArray& GetMenuRecentFiles() const { return menuRecentFiles; }
    // The recent projects as they will be stored at exit.
    juce::StringArray GetRecentFiles() const { return recentFiles.getAllFilenames(); }

    // The menu text of a command whose text follows the document ("Undo Move
    // Zone"); empty for the others.
    juce::String GetCommandText(int commandId) const;
    CUndoHistory& GetHistory() { return history; }

    // Writes the exported instrument file on the task thread (".zul" appended
    // when missing); failures are reported. False when a job runs or path is empty.
    bool StartExportWrite(const juce::String& path);

    // ---- views and windows, for the later editor parts and tests ----
    CTabbar& GetTabbar() { return *tabbar; }
    CMapping& GetMapping() { return *mapping; }
    juce::TableListBox& GetTable() { return *table; }
    CKeyboard& GetKeyboard() { return *keyboard; }
    juce::MidiKeyboardState& GetKeyboardState() { return keyboardState; }
    juce::PropertyPanel& GetPropertyPanel() { return propertyPanel; }
    CLoadingComponent& GetLoadingOverlay() { return *loadingOverlay; }
    CSampleMapping& GetSampleMappingOptions() { return *sampleMappingOptions; }
    CPrefWindow& GetPreferencesWindow() { return *preferencesWindow; }
    CUpdateCheck& GetUpdateCheck() { return *updateCheck; }
    CToolWindow& GetGuiEditorWindow() { return *guiEditorWindow; }
    CGUIEditor& GetGuiEditor() { return *guiEditor; }
    bool IsMapViewShowing() const;
    // Makes the property rows anew from the current records (they keep pointers
    // into the model): after anything that may have destroyed a group or sample.
    void RebuildProperties();
    // How often the property rows were rebuilt (they keep pointers into the model).
    int GetPropertyRebuildCount() const { return propertyRebuildCount; }
    // Cancels a running add-samples job after the file being added.
    void CancelAddingSamples() { addSamplesCancelled = true; }

    // ---- juce::Component ----
    void paint(juce::Graphics& g) override;
    void resized() override;

    // ---- audio device (audio thread) ----
    void audioDeviceIOCallbackWithContext(const float* const* inputChannelData, int numInputChannels,
                                          float* const* outputChannelData, int numOutputChannels,
                                          int numSamples,
                                          const juce::AudioIODeviceCallbackContext& context) override;
    void audioDeviceAboutToStart(juce::AudioIODevice* device) override;
    void audioDeviceStopped() override {}

    // ---- MIDI input (MIDI thread) and the keyboard state (MIDI or message thread) ----
    void handleIncomingMidiMessage(juce::MidiInput* source, const juce::MidiMessage& message) override;
    void handleNoteOn(juce::MidiKeyboardState* source, int channel, int note, float velocity) override;
    void handleNoteOff(juce::MidiKeyboardState* source, int channel, int note, float velocity) override;

    // ---- CUIListener (message thread) ----
    void AddSamples(int key, const juce::StringArray& files) override;
    void DeleteSample(ZSample* sample, bool ask) override;
    void DeleteGroup(ZGroup* group) override;
    void ToggleGroupSelection(ZGroup* group) override;
    void NamesChanged() override;
    void CurrentGroupChanged() override;
    void SampleSelectionChanged(bool fromTable) override;
    void SampleMappingChanged(bool remap, const juce::String& actionName) override;
    void SamplePropertyChanged(bool wholeGroup, const juce::String& actionName) override;
    void SampleRangeChanged(const juce::String& actionName) override;
    void InstrumentPropertyChanged(const juce::String& actionName) override;
    void ChangeSampleMappings(const std::vector<CSampleMappingEdit>& edits,
                              const juce::String& actionName) override;
    void MoveGroup(int from, int to) override;
    void DeleteClientSamples() override;
    bool IsInstrumentBusy() const override { return task.IsBusy(); }

    // ---- ZULDelegate (task thread; GroupSelectionChanged any thread) ----
    bool LoadingProgress(float progress, std::string& groupName, std::string& samplePath) override;
    bool SavingProgress(float progress, std::string& groupName, std::string& samplePath) override;
    void GroupSelectionChanged() override;
    void WhereIsSample(std::string& path, char* answer) override;
    void InstrumentParameterChanged() override {}

private:
    // Construction and destruction (CMainComponent.cpp).
    void OpenAudioDevice();
    void StoreSettingsAtExit();
    void UpdateTitle();
    // The player layout editor: its preview written into the instrument (before
    // saving and exporting), and rebuilt from it (after loading, creating or importing).
    void StoreDesignedLayout();
    void RefreshDesigner();

    // Commands and document operations (CMainComponentCommands.cpp).
    enum class PromptResult
    {
        goOn,
        stop
    };
    PromptResult SavePrompt(bool quitting);
    bool Save(bool as);
    juce::File ChooseProjectFileToSave(bool as);
    void NewInstrument();
    void AddGroup();
    void ImportExs();
    // SFZ, SF2 and DecentSampler files (CMainComponentImport.cpp).
    void ImportForeign();
    bool ImportForeignJob(const juce::String& path);
    void FinishForeignImport(bool succeeded);
    void ToggleView();
    void OpenRecentFile(int index);

    // Model changes and view refreshes (CMainComponentEdits.cpp).
    // Runs a structural edit with the instrument bypassed (the audio thread
    // reads the vectors it changes).
    void EditStructure(const std::function<void()>& edit);
    // After groups were added, removed or replaced: tabs, table, map, keyboard, rows.
    void RefreshAllViews();
    void RefreshSampleViews();
    void RefreshPropertyComponents();
    // Every change of instrument data ends here: the one place where undo
    // steps are recorded and the document marked modified (CMainComponentHistory.cpp).
    void DataChanged(const juce::String& actionName);
    void MappingChanged(bool remap, const juce::String& actionName);
    bool IsSampleInCurrentGroup(const ZSample* sample) const;

    // The undo history (CMainComponentHistory.cpp). New and open start it
    // afresh (with the step limit of the settings); a save marks its state.
    void ResetHistory();
    void DocumentSaved();
    void UndoOrRedo(bool undo);
    // The current group or the sample selection changed: an undo returning here shows them.
    void RememberView();

    // Jobs (CMainComponentTasks.cpp).
    bool StartTask(CTask::Kind kind, const juce::String& path);
    bool RunJob(CTask::Kind kind, const juce::String& path);
    bool AddSamplesJob();
    void JobFinishedOnTaskThread();
    void handleAsyncUpdate() override; // the task's end on the message thread
    void FinishTask();
    void FinishAddSamples(bool succeeded);
    bool ReportProgress(float progress, const char* action, const std::string& samplePath);
    void timerCallback() override;
    void ShowOverlay(bool show);
    void ReportQuitReady();

    // ---- members: message thread unless marked; the destructor deletes the views first ----
    juce::String missingSampleText; // the sample request passing to the message thread and back
    juce::PropertyPanel propertyPanel;
    std::unique_ptr<CTabbar> tabbar;
    std::unique_ptr<CKeyboard> keyboard;
    juce::MidiKeyboardState keyboardState;
    std::unique_ptr<CLoadingComponent> loadingOverlay;
    juce::TextButton cancelButton{"Cancel"}; // over the overlay while samples are added
    std::unique_ptr<CSampleMapping> sampleMappingOptions;
    std::unique_ptr<CMapping> mapping;
    std::unique_ptr<CTableModel> tableModel;
    std::unique_ptr<juce::TableListBox> table;
    std::unique_ptr<CPrefWindow> preferencesWindow;
    std::unique_ptr<CUpdateCheck> updateCheck;
    std::unique_ptr<CToolWindow> guiEditorWindow;
    CGUIEditor* guiEditor = nullptr; // the content of guiEditorWindow
    juce::TooltipWindow tooltipWindow;
    juce::ResizableWindow& mainWindow;
    CDialogs& dialogs;
    juce::File audioSettingsFile;
    std::unique_ptr<juce::PropertiesFile> settings;
    std::unique_ptr<CMissingSampleLocator> missingSampleLocator;
    juce::AudioDeviceManager deviceManager;
    juce::RecentlyOpenedFilesList recentFiles;
    juce::StringArray menuRecentFiles;
    ZInstrument instrument;
    // Deletions go through the history, which keeps what undo may bring back.
    CUndoHistory history{instrument};
    CMouseGestures gestures;
    bool modified = false; // the history's answer or layoutEdited, kept for the title and the save prompt
    bool layoutEdited = false; // the player GUI editor changed the layout since the last save
    juce::String projectPath;
    bool quitAfterSave = false;
    bool quitDeferred = false;
    int propertyRebuildCount = 0;

    // Set from any thread (also audio): the group selection changed; the timer refreshes.
    std::atomic<bool> groupSelectionDirty{false};
    // Progress text of the running job, written by the task thread, shown by the timer.
    std::mutex progressLock;
    juce::String progressText;
    bool progressTextChanged = false;

    // The add-samples job: its plan (message thread before the start, task thread during it).
    struct PlannedAdd
    {
        juce::String path;
        tagZUL_Rect zone{};
        int rootNote = 60;
    };
    std::vector<PlannedAdd> addPlan;
    ZGroup* addTarget = nullptr;
    int addedCount = 0;
    juce::StringArray addFailures;
    juce::String lastAddedFolder;
    std::atomic<bool> addSamplesCancelled{false};

    // The last foreign import's warnings and error, and where an SF2's samples go (message thread, task
    // thread while it runs).
    ZImporter foreignImport;
    juce::String foreignSampleFolder;

    // Last: stopped and joined first on destruction, before anything it uses goes.
    CTask task;
};
