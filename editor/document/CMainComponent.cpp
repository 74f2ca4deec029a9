// The main component's construction, destruction, layout, title and audio and
// MIDI paths.
#include "document/CMainComponent.h"

#include "designer/CGUIEditor.h"
#include "dialogs/CDialogs.h"
#include "document/CEditorSettings.h"
#include "document/CToolWindow.h"
#include "document/EditorMidi.h"
#include "prefs/CPrefWindow.h"
#include "prefs/CUpdateCheck.h"
#include "ui/widgets/CLoadingComponent.h"
#include "views/CKeyboard.h"
#include "views/CMapping.h"
#include "views/CSampleMapping.h"
#include "views/CTabbar.h"
#include "views/CTableModel.h"

#include <platform/Platform.h>

namespace
{

const juce::Colour Background{211, 211, 211};
const char* const TitleSuffix = "Valdor Sampler Editor";
constexpr int PropertySectionCount = 3;
constexpr int ViewRefreshHz = 20;

} // namespace

// The task gets two callbacks into this object: RunJob does a job's work on the task thread and
// JobFinishedOnTaskThread reports its end. The task is the last member, so it is built after every
// member those callbacks use.
CMainComponent::CMainComponent(juce::ResizableWindow& window, CDialogs& dialogsToUse)
    : tooltipWindow(this), mainWindow(window), dialogs(dialogsToUse),
      task(
          instrument, [this](CTask::Kind kind, const juce::String& path) { return RunJob(kind, path); },
          [this] { JobFinishedOnTaskThread(); })
{
    // The delegate is set before anything else and cleared only as the destructor's last step, so
    // the instrument never calls into a half-built or half-destroyed component.
    instrument.SetUIDelegate(this);
    platform::SetDenormalsOff();

    // The settings open before everything that reads them; the missing sample locator keeps a
    // reference to them, so it must come after.
    settings = CEditorSettings::OpenAppSettings();
    missingSampleLocator = std::make_unique<CMissingSampleLocator>(*settings, dialogs);
    audioSettingsFile = CEditorSettings::AudioSettingsFile();
    // An empty file parses to no state in OpenAudioDevice, which then treats the start as the
    // first one.
    if (!audioSettingsFile.exists()) audioSettingsFile.create();
    // Two separate lists: recentFiles, capped at three, is what gets stored at exit;
    // menuRecentFiles, read once here with up to ten existing entries, is what the File menu shows
    // for the whole session.
    recentFiles.setMaxNumberOfItems(CEditorSettings::RecentFileLimit);
    recentFiles.restoreFromString(settings->getValue(SettingsKey::recentFiles));
    menuRecentFiles = CEditorSettings::ReadRecentFiles(*settings);

    // A fresh instrument exists before the device starts calling ProcessAudio.
    instrument.NewInstrument();
    OpenAudioDevice();

    preferencesWindow = std::make_unique<CPrefWindow>(deviceManager);
    updateCheck = std::make_unique<CUpdateCheck>(dialogs);
    auto designer = std::make_unique<CGUIEditor>(instrument, dialogs);
    // The raw pointer is taken before ownership moves into the tool window below; it stays valid
    // as long as guiEditorWindow lives.
    guiEditor = designer.get();
    // The layout editor's edits reach the instrument when it is saved: they modify the document.
    guiEditor->onEdited = [this] {
        layoutEdited = true;
        modified = true;
        UpdateTitle();
    };
    guiEditorWindow = std::make_unique<CToolWindow>("Player GUI Editor", std::move(designer), true);

    mapping = std::make_unique<CMapping>(instrument, *this);
    addAndMakeVisible(*mapping);
    // The map view shows when no choice is stored.
    mapping->setVisible(settings->getBoolValue(SettingsKey::mapView, true));

    // Notes from the on-screen keys and from MIDI input both pass through keyboardState, so they
    // reach the instrument through handleNoteOn and handleNoteOff.
    keyboardState.addListener(this);
    keyboard = std::make_unique<CKeyboard>(keyboardState, instrument, *this);
    addAndMakeVisible(*keyboard);
    addAndMakeVisible(propertyPanel);
    loadingOverlay = std::make_unique<CLoadingComponent>();
    cancelButton.onClick = [this] { CancelAddingSamples(); };
    // Hidden until AddSamples has started a job.
    addChildComponent(cancelButton);

    tableModel = std::make_unique<CTableModel>(instrument, *this);
    table = std::make_unique<juce::TableListBox>("Samples", tableModel.get());
    tableModel->AttachTable(*table);
    addChildComponent(*table);
    // The table and the map share one area, so exactly one of them is visible.
    table->setVisible(!mapping->isVisible());

    sampleMappingOptions = std::make_unique<CSampleMapping>();

    tabbar = std::make_unique<CTabbar>(instrument, *this);
    tabbar->Fill();
    addAndMakeVisible(*tabbar);

    ResetHistory();
    RebuildProperties();
    // The sections exist only after RebuildProperties; a section with no stored key opens.
    for (int i = 0; i < PropertySectionCount; ++i)
        propertyPanel.setSectionOpen(
            i, settings->getBoolValue(SettingsKey::propertyPrefix + juce::String(i), true));

    mainWindow.restoreWindowStateFromString(
        settings->getValue(SettingsKey::window, CEditorSettings::DefaultWindowState));
    UpdateTitle();
    // The timer starts last, once every view it refreshes exists.
    startTimerHz(ViewRefreshHz);
}

CMainComponent::~CMainComponent()
{
    // The job first: it uses the instrument, the settings and the views' state.
    addSamplesCancelled = true;
    task.stopThread(-1);
    updateCheck.reset();
    // Any pending async update is cancelled, so handleAsyncUpdate cannot run on a component being
    // taken apart.
    cancelPendingUpdate();
    stopTimer();

    // The listeners are removed before the device closes, so no audio, MIDI or key callback can
    // reach members that are about to go.
    keyboardState.removeListener(this);
    deviceManager.removeMidiInputDeviceCallback({}, this);
    deviceManager.removeAudioCallback(this);
    deviceManager.closeAudioDevice();
    if (auto state = deviceManager.createStateXml()) state->writeTo(audioSettingsFile);

    // StoreSettingsAtExit reads the window and the property panel, so it runs before the panel is
    // cleared; saveIfNeeded writes the file before it is reset.
    StoreSettingsAtExit();
    settings->saveIfNeeded();
    // The locator holds a reference to the settings, so it goes first.
    missingSampleLocator.reset();
    settings.reset();

    preferencesWindow.reset();
    guiEditorWindow.reset();
    // The children are detached before the views they point to are deleted.
    removeAllChildren();
    table.reset();
    tableModel.reset();
    loadingOverlay.reset();
    mapping.reset();
    keyboard.reset();
    tabbar.reset();
    propertyPanel.clear();
    instrument.SetUIDelegate(nullptr);
}

void CMainComponent::OpenAudioDevice()
{
    std::unique_ptr<juce::XmlElement> state = juce::parseXML(audioSettingsFile);
    // Zero inputs and two outputs from the stored state; true falls back to the default device
    // when the stored one cannot be opened.
    const juce::String error = deviceManager.initialise(0, 2, state.get(), true, {}, nullptr);
    if (error.isNotEmpty())
    {
        // Reported once the window is up, so that a machine without sound starts all the same.
        juce::Component::SafePointer<CMainComponent> self(this);
        // The SafePointer turns null if the component is deleted before the message runs, and then
        // nothing is shown.
        juce::MessageManager::callAsync(
            [self, error]
            {
                if (self != nullptr) self->dialogs.ShowMessage(error);
            });
    }
    // On the first start every MIDI input plays; later the stored choice holds.
    if (state == nullptr)
        for (const auto& input : juce::MidiInput::getAvailableDevices())
            deviceManager.setMidiInputDeviceEnabled(input.identifier, true);

    // Registered after initialise; audioDeviceAboutToStart then gives the instrument the device's
    // sample rate.
    deviceManager.addAudioCallback(this);
    deviceManager.addMidiInputDeviceCallback({}, this);
}

void CMainComponent::StoreSettingsAtExit()
{
    settings->setValue(SettingsKey::window, mainWindow.getWindowStateAsString());
    for (int i = 0; i < PropertySectionCount; ++i)
    {
        // The panel may have fewer than three sections; the size check keeps isSectionOpen in
        // range and stores false for the missing ones.
        const bool open = i < propertyPanel.getSectionNames().size() && propertyPanel.isSectionOpen(i);
        settings->setValue(SettingsKey::propertyPrefix + juce::String(i), open);
    }
    settings->setValue(SettingsKey::recentFiles, recentFiles.toString());
}

void CMainComponent::UpdateTitle()
{
    // With "/x/Piano.qd2" the title is "Piano - Valdor Sampler Editor"; with no project it is
    // "Untitled - Valdor Sampler Editor".
    const juce::String name = projectPath.isEmpty() ? juce::String("Untitled")
                                                    : juce::File(projectPath).getFileNameWithoutExtension();
    mainWindow.setName(name + " - " + TitleSuffix);
}

void CMainComponent::StoreDesignedLayout()
{
    guiEditor->StoreLayout();
}

void CMainComponent::RefreshDesigner()
{
    guiEditor->FullRefresh();
}

bool CMainComponent::IsMapViewShowing() const
{
    return mapping->isVisible();
}

void CMainComponent::paint(juce::Graphics& g)
{
    g.fillAll(Background);
}

void CMainComponent::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    // With a 1100 x 700 component: tab bar at y 50, 1100 wide; property panel at x 800, y 83, 295
    // x 607; keyboard at x 10, y 630, 780 x 60.
    tabbar->setBounds(0, 50, w, 28);
    propertyPanel.setBounds(w - 300, 83, 295, h - 93);
    keyboard->setBounds(10, h - 70, w - 320, 60);
    // 75 keys fill the keyboard's width, e.g. 780 / 75 = 10.4.
    const float keyWidth = static_cast<float>(keyboard->getWidth()) / 75.0f;
    // The width is set only when it is positive and has changed; when the window is narrower than
    // 320 the keyboard's width is zero or less and is left alone.
    if (keyWidth > 0.0f && !juce::approximatelyEqual(keyboard->getKeyWidth(), keyWidth))
        keyboard->setKeyWidth(keyWidth);
    // The sample area spans the keyboard's width from y 88, e.g. 780 x 542 at 700 high.
    const juce::Rectangle<int> sampleArea(keyboard->getX(), 88, keyboard->getWidth(), h - 158);
    mapping->setBounds(sampleArea);
    table->setBounds(sampleArea);
    loadingOverlay->setBounds(getLocalBounds());
    // Under the overlay's progress bar.
    cancelButton.setBounds(w / 2 - 60, h / 2 + 110, 120, 28);
}

// ---- audio and MIDI ----

void CMainComponent::audioDeviceIOCallbackWithContext(const float* const*, int,
                                                      float* const* outputChannelData, int numOutputChannels,
                                                      int numSamples,
                                                      const juce::AudioIODeviceCallbackContext&)
{
    const platform::ScopedDenormalsOff denormalsOff;
    // A callback with no output channels or no samples has nothing to fill.
    if (numOutputChannels <= 0 || numSamples <= 0) return;
    // ProcessAudio takes non-const channel pointers, hence the cast.
    instrument.ProcessAudio(const_cast<float**>(outputChannelData), numOutputChannels, numSamples, true);
}

void CMainComponent::audioDeviceAboutToStart(juce::AudioIODevice* device)
{
    if (device != nullptr) instrument.SetSampleRate(static_cast<float>(device->getCurrentSampleRate()));
}

void CMainComponent::handleIncomingMidiMessage(juce::MidiInput*, const juce::MidiMessage& message)
{
    // Messages without channel bytes are dropped.
    const auto bytes = EditorMidi::ChannelMessageBytes(message);
    if (!bytes) return;
    // Notes go through keyboardState so the on-screen keyboard shows them and handleNoteOn or
    // handleNoteOff forwards them; other channel messages go straight to the instrument.
    if (EditorMidi::IsNoteMessage(*bytes))
        keyboardState.processNextMidiEvent(juce::MidiMessage((*bytes)[0], (*bytes)[1], (*bytes)[2]));
    else
        instrument.AddMIDIMessage(bytes->data(), -1);
}

void CMainComponent::handleNoteOn(juce::MidiKeyboardState*, int channel, int note, float velocity)
{
    instrument.AddMIDIMessage(EditorMidi::NoteOnBytes(channel, note, velocity).data(), -1);
}

void CMainComponent::handleNoteOff(juce::MidiKeyboardState*, int channel, int note, float)
{
    instrument.AddMIDIMessage(EditorMidi::NoteOffBytes(channel, note).data(), -1);
}
