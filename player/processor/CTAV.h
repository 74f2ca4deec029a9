// The player's audio processor: one engine instrument driven by the host's MIDI,
// the instrument library of the module's folder, host parameters, programs and
// state, and the peak table of the level meters.
#pragma once

#include "CTAVEditorLink.h"
#include "HostStateChunk.h"
#include "ui/ui.h"

#include <ZUL/ZInstrument.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

// Owns the instrument, the instrument list, the settings file and the loading
// thread ("TAV Loading Thread").
//
// Threads: the host's message thread constructs, destroys and calls the
// program, parameter, state and editor operations; the host's audio thread
// calls processBlock; loads run on the loading thread or synchronously on the
// caller's thread. Every load (and every other change of the instrument's
// structure) holds loadMutex with audio processing suspended, so the audio
// thread never sees a half-built instrument. Operations that may arrive on the
// audio thread (parameters) only try that mutex and never wait for it.
class CTAV : public juce::AudioProcessor, public ZULDelegate, public juce::Thread
{
public:
    static constexpr int PeakTableSize = 34; // outputs 1..32, left total, right total
    static constexpr int MaxMeteredChannels = 32;
    static constexpr int OutputPairs = 16;
    static constexpr int ParameterCount = 5;
    // How long prepareToPlay waits for a running load before an offline render.
    static constexpr int OfflineLoadWaitMs = 60000;

    // Identity and instrument folder from the module file that holds this code.
    CTAV();
    // Behaves as if loaded from moduleFile (its identity block and its
    // ".instruments" folder). Tests construct processors this way.
    explicit CTAV(const juce::File& moduleFile);
    ~CTAV() override;

    // ---- juce::AudioProcessor ----
    const juce::String getName() const override { return pluginName; }
    void prepareToPlay(double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    void reset() override;
    // No inputs; the main output is stereo, every other output stereo or disabled.
    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;
    void processorLayoutsChanged() override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram(int index) override;
    const juce::String getProgramName(int index) override;
    void changeProgramName(int, const juce::String&) override {}
    void getStateInformation(juce::MemoryBlock& destination) override;
    void setStateInformation(const void* data, int sizeInBytes) override;

    // ---- ZULDelegate ----
    bool LoadingProgress(float progress, std::string& groupName, std::string& samplePath) override;
    void GroupSelectionChanged() override;
    void WhereIsSample(std::string& path, char* answer) override;
    void InstrumentParameterChanged() override;

    // ---- instrument library (CTAVLibrary.cpp) ----
    // Loads the instrument at index (or, with index -1 or a path, the file at
    // path); with applyPendingState the pending host state is applied when the
    // load ends (or at once when nothing needs loading).
    void LoadInstrument(int index, const juce::String& path, bool applyPendingState, bool synchronous);
    void LoadNextInstrument() { LoadInstrument(GetCurrentIndex() + 1, {}, false, false); }
    void LoadPreviousInstrument() { LoadInstrument(GetCurrentIndex() - 1, {}, false, false); }
    // Makes group index the only active group and the current client group.
    void SelectGroupByIndex(int index);
    void SelectNextGroup() { SelectGroupByIndex(instrument.GetCurrentClientGroupIndex() + 1); }
    void SelectPreviousGroup() { SelectGroupByIndex(instrument.GetCurrentClientGroupIndex() - 1); }
    // The file named fileName (literally) under the first of the ";"-separated
    // folders of folderList that holds one, or empty.
    static juce::String FindFileInFolder(const juce::String& folderList, const juce::String& fileName);
    // Message thread: finds a missing sample, asking the user for a folder when needed.
    juce::String LocateSampleFile(const juce::String& missingPath);

    // The instrument menu and the group menu of the player window.
    juce::PopupMenu CreateInstrumentMenu() const;
    juce::PopupMenu CreateGroupMenu() const;

    // ---- host state (CTAVState.cpp) ----
    void ApplyPendingState();

    // ---- read by the window ----
    const juce::Array<juce::File>& GetInstrumentFiles() const { return instrumentFiles; }
    const juce::StringArray& GetInstrumentNames() const { return instrumentNames; }
    juce::String GetCurrentPath() const;
    int GetCurrentIndex() const;
    bool IsLoading() const { return loading.load(); }
    bool LastLoadSucceeded() const { return lastLoadSucceeded.load(); }
    const juce::String& GetVendorName() const { return vendorName; }
    const juce::String& GetPluginName() const { return pluginName; }
    const juce::String& GetInstrumentFolder() const { return instrumentFolder; }
    const juce::File& GetModuleFile() const { return moduleFile; }
    juce::PropertiesFile& GetSettings() { return *settings; }
    ZInstrument& GetInstrument() { return instrument; }
    // The window's meter refresh reads and zeroes the table (one reader).
    float TakePeak(int entry) { return peaks[static_cast<size_t>(entry)].exchange(0.0f); }
    CTAVEditorLink& GetEditorLink() { return editorLink; }
    // Loads that ran to the engine (tests use it to tell a reload from a state applied in place).
    int GetLoadCount() const { return loadCount.load(); }

    // Waits (running the message loop when called on the message thread) until
    // no load is running or queued; false on timeout.
    bool WaitForLoads(int timeoutMilliseconds);

private:
    friend class CTAVParameter;
    friend class CTAVGUI; // keeps the count of open editors

    static BusesProperties OutputBuses();
    void Construct(const juce::File& module);
    void BuildInstrumentList();
    void run() override; // the loading thread
    // The loading run for path; generation tells whether a newer request superseded it.
    void RunLoad(const juce::String& path, uint64_t generation);
    bool Superseded(uint64_t generation) const { return loadGeneration.load() != generation; }
    void ApplyPendingStateLocked();
    // After a load, a restored state or a group change: the host and the window
    // hear of it (on the message thread).
    void AfterModelChange();
    void NotifyHost();
    void EndOfLoadNotice(bool succeeded);
    // Runs function on the message thread and waits for its result, giving up
    // (nullopt) when the load of generation is superseded or the thread is asked to stop.
    std::optional<juce::String> CallOnMessageThreadAndWait(std::function<juce::String()> function,
                                                           uint64_t generation);
    void ApplyHostSampleRate();

    ZInstrument instrument;
    juce::Array<juce::File> instrumentFiles;
    juce::StringArray instrumentNames;

    // Guarded by requestLock: what is current or being loaded, and the queue of one.
    mutable std::mutex requestLock;
    juce::String currentPath;
    int currentIndex = -1;
    bool asyncRequestPending = false;
    bool threadBusy = false;
    std::atomic<uint64_t> loadGeneration{0};
    std::atomic<uint64_t> runningGeneration{0}; // of the load in progress

    juce::String delegateReply;
    std::unique_ptr<juce::PropertiesFile> settings;
    juce::String vendorName;
    juce::String pluginName;
    juce::String instrumentFolder;
    juce::File moduleFile;

    std::array<std::atomic<float>, PeakTableSize> peaks{};
    // Per output pair: the index of its first channel in processBlock's
    // buffer, -1 while its bus is disabled (set on the message thread when the
    // layout changes, read by the audio thread).
    std::array<std::atomic<int>, OutputPairs> pairChannels{};
    std::atomic<bool> loading{false};
    std::atomic<bool> lastLoadSucceeded{true};
    std::atomic<int> loadCount{0};
    std::atomic<double> hostSampleRate{0.0};
    std::atomic<int> openEditors{0};

    // Held for every load and every structural change of the instrument.
    mutable std::recursive_mutex loadMutex;
    // Guarded by pendingLock.
    std::mutex pendingLock;
    std::unique_ptr<juce::MemoryBlock> pendingState;

    CTAVEditorLink editorLink;

    struct HostNotifier : juce::AsyncUpdater
    {
        explicit HostNotifier(CTAV& ownerIn) : owner(ownerIn) {}
        void handleAsyncUpdate() override { owner.NotifyHost(); }
        CTAV& owner;
    };
    HostNotifier hostNotifier{*this};
    std::array<class CTAVParameter*, ParameterCount> parameterList{};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CTAV)
};
