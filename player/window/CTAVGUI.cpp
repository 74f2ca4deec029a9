/*
 * The player's editor window. When no instruments are found it shows only a label. Otherwise it
 * shows a panel built from the instrument's layout, with a loading overlay above it. While open it
 * stores itself in the processor's editor link and runs a timer. On each tick the timer takes host
 * notes, refresh requests and load progress from the link and moves the processor's peaks into the
 * meters. Control edits go through ControlActions into the instrument. On-screen notes are queued
 * as MIDI into the instrument, and the feedingKeyboardState flag stops the keyboard callbacks from
 * queuing echoed notes a second time.
 */
#include "CTAVGUI.h"

#include "valdor/Version.h"

#include <cmath>

namespace
{

constexpr int initialWidth = 600;
constexpr int initialHeight = 250;
// Set on a note button once it has sent a note-on, so that its release sends the matching note-off
// only after a real press.
const juce::Identifier wasDownProperty("wasDown");
// A note button carries this name while ReflectNote changes its state, so buttonStateChanged can
// tell that change apart from a user press.
const juce::String reflectingName("reflecting");

// NoteOf(...).value_or(0) uses 0 to mean "no note", so the range starts at 1.
bool IsNote(int note)
{
    return note >= 1 && note <= 127;
}

} // namespace

CTAVGUI::CTAVGUI(CTAV& owner)
    : juce::AudioProcessorEditor(owner), processor(owner), link(owner.GetEditorLink())
{
    // The destructor takes this count back down.
    ++processor.openEditors;
    juce::LookAndFeel::setDefaultLookAndFeel(&lookAndFeel.get());
    // buttonClicked opens each link it accepts through this function and checks first that it is
    // set.
    openUrl = [](const juce::URL& url) { url.launchInDefaultBrowser(); };
    setSize(initialWidth, initialHeight);

    // With no instruments no panel is made, and every method that touches the panel checks for it
    // first.
    if (processor.GetInstrumentNames().isEmpty())
    {
        emptyLibraryLabel = std::make_unique<juce::Label>("", "Cannot find any instruments.");
        emptyLibraryLabel->setJustificationType(juce::Justification::centred);
        emptyLibraryLabel->setBounds(getLocalBounds());
        addAndMakeVisible(*emptyLibraryLabel);
    }
    else
    {
        panel = std::make_unique<CPlayerGUI>(&processor.GetInstrument());
        panel->SetListeners({this, this, this, this, this});
        panel->GetKeyboardState().addListener(this);
        addAndMakeVisible(*panel);
    }

    overlay = std::make_unique<CLoadingComponent>();
    addChildComponent(*overlay);
    // From here on the link points at this editor; the destructor clears it before any child is
    // destroyed.
    link.hooks.store(this);
    // If a load is already running, the overlay shows at once and LoadingFinished builds the panel
    // later; otherwise the panel is built now.
    const bool loading = processor.IsLoading();
    if (loading)
    {
        overlay->setBounds(getLocalBounds());
        overlay->setVisible(true);
    }
    else if (panel)
        BuildPanel();
    startTimer(MeterTimer, MeterIntervalMs);
    UpdatePanelShowing();

    // If the last load failed, opening the window retries the current path.
    if (!processor.LastLoadSucceeded()) processor.LoadInstrument(-1, processor.GetCurrentPath(), true, false);
}

CTAVGUI::~CTAVGUI()
{
    // Hooks, timers and the pending async update are shut off before any component is released, so
    // none of them can reach a half-destroyed editor.
    --processor.openEditors;
    link.hooks.store(nullptr);
    link.panelShowing.store(false);
    stopTimer(MeterTimer);
    stopTimer(OverlayTimer);
    cancelPendingUpdate();
    fileChooser.reset();
    overlay.reset();
    // The listener is removed while the panel still exists; panel.reset() below destroys it.
    if (panel) panel->GetKeyboardState().removeListener(this);
    removeAllChildren();
    panel.reset();
    emptyLibraryLabel.reset();
    // The last window takes its look-and-feel away from the desktop.
    if (lookAndFeel.getReferenceCount() == 1 &&
        &juce::LookAndFeel::getDefaultLookAndFeel() == &lookAndFeel.get())
        juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
}

void CTAVGUI::BuildPanel()
{
    if (!panel) return;
    // Rebuilds the panel for the processor's current instrument, then resizes the editor to fit it
    // and reloads every control from the instrument.
    panel->SetInstrument(&processor.GetInstrument());
    panel->Build();
    panel->setTopLeftPosition(0, 0);
    setSize(panel->getWidth(), panel->getHeight());
    RefreshControls();
    // Keeps the overlay above the components of the rebuilt panel.
    overlay->toFront(false);
}

void CTAVGUI::UpdatePanelShowing()
{
    // Tells the processor whether a panel exists and the editor is visible. The constructor calls
    // this, and visibilityChanged calls it again.
    link.panelShowing.store(panel != nullptr && isVisible());
}

void CTAVGUI::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(0xffd3d3d3));
}

void CTAVGUI::resized()
{
    // The label and the overlay both cover the whole editor, so each resize stretches them again.
    if (emptyLibraryLabel) emptyLibraryLabel->setBounds(getLocalBounds());
    if (overlay) overlay->setBounds(getLocalBounds());
}

void CTAVGUI::visibilityChanged()
{
    UpdatePanelShowing();
}

// ---- loading ----

void CTAVGUI::LoadingStarted(juce::Colour theme)
{
    // An instrument without a theme colour keeps the overlay's light grey.
    if (theme.getAlpha() != 0) overlay->SetColour(theme);
    // A negative value until PollProcessor copies the link's load progress into it.
    overlay->progress = -1.0;
    // The overlay shows only if the load is still running after OverlayDelayMs, so short loads
    // never show it.
    startTimer(OverlayTimer, OverlayDelayMs);
}

void CTAVGUI::LoadingFinished(bool succeeded)
{
    // Hidden whether or not the load succeeded; after a failed load the panel is not rebuilt.
    overlay->setVisible(false);
    stopTimer(OverlayTimer);
    if (succeeded)
    {
        BuildPanel();
        startTimer(MeterTimer, MeterIntervalMs);
    }
}

void CTAVGUI::timerCallback(int timerID)
{
    // This timer fires once: it stops after its first tick whether or not the overlay was shown.
    if (timerID == OverlayTimer)
    {
        if (processor.IsLoading())
        {
            overlay->setBounds(getLocalBounds());
            overlay->setVisible(true);
            overlay->toFront(false);
        }
        stopTimer(OverlayTimer);
    }
    else if (timerID == MeterTimer)
        PollProcessor();
}

void CTAVGUI::PollProcessor()
{
    CTAVEditorLink::NoteEvent note;
    while (link.PopNote(note))
    {
        // The low nibble holds the zero-based channel, but JUCE counts channels from 1. Status
        // 0x93 gives a note-on on channel 4.
        const int channel = (note.status & 0x0F) + 1;
        // A note-on with velocity 0 counts as a note-off, as in MIDI.
        const bool on = (note.status & 0xF0) == 0x90 && note.velocity > 0;
        const juce::MidiMessage message = on ? juce::MidiMessage::noteOn(channel, note.note, note.velocity)
                                             : juce::MidiMessage::noteOff(channel, note.note);
        if (panel)
        {
            // The host's notes only light the keys.
            const juce::ScopedValueSetter<bool> feeding(feedingKeyboardState, true);
            panel->GetKeyboardState().processNextMidiEvent(message);
        }
        ReflectNote(message);
    }
    // exchange clears the flag in the same step, so each request set between two ticks leads to a
    // single async refresh.
    if (link.refreshRequested.exchange(false)) triggerAsyncUpdate();
    if (overlay->isVisible()) overlay->progress = link.loadingProgress.load();
    // Meters are not updated during a load.
    if (panel && !processor.IsLoading()) UpdateMeters();
}

// ---- refresh and meters ----

void CTAVGUI::handleAsyncUpdate()
{
    // Runs on the message thread after triggerAsyncUpdate; it does nothing while a load runs.
    if (!processor.IsLoading() && panel) RefreshControls();
}

void CTAVGUI::RefreshControls()
{
    if (!panel) return;
    ZInstrument& instrument = processor.GetInstrument();
    for (juce::Slider* knob : panel->GetKnobs())
    {
        // Controls without a code are not bound to any instrument value and are left as they are.
        const auto code = CPlayerGUI::CodeOf(*knob);
        if (!code) continue;
        const auto targets = ControlActions::ResolveTargets(instrument, CPlayerGUI::TargetsOf(*knob));
        if (const auto value = ControlActions::KnobValue(instrument, *code, targets))
            knob->setValue(*value, juce::dontSendNotification);
        // A skew below 1 gives more of the knob's travel to low cutoff values.
        if (*code == ControlActions::KnobFilterCutoff) knob->setSkewFactor(0.2);
    }
    for (RFader* fader : panel->GetFaders())
    {
        const auto code = CPlayerGUI::CodeOf(*fader);
        if (!code) continue;
        const auto targets = ControlActions::ResolveTargets(instrument, CPlayerGUI::TargetsOf(*fader));
        if (const auto value = ControlActions::KnobValue(instrument, *code, targets))
            fader->SetValue(static_cast<float>(juce::jlimit(0.0, 1.0, *value)));
    }
    for (juce::ComboBox* combo : panel->GetCombos())
    {
        const auto code = CPlayerGUI::CodeOf(*combo);
        if (!code) continue;
        const auto targets = ControlActions::ResolveTargets(instrument, CPlayerGUI::TargetsOf(*combo));
        if (const auto index = ControlActions::ComboIndex(instrument, *code, targets))
            combo->setSelectedItemIndex(*index, juce::dontSendNotification);
    }
    for (juce::Button* button : panel->GetButtons())
    {
        const auto code = CPlayerGUI::CodeOf(*button);
        // Only codes from ButtonGroupReleaseTrigger upward have a toggle state to show; all lower
        // codes are skipped.
        if (!code || *code < ControlActions::ButtonGroupReleaseTrigger) continue;
        const auto targets = ControlActions::ResolveTargets(instrument, CPlayerGUI::TargetsOf(*button));
        if (const auto state = ControlActions::GroupToggleState(instrument, *code, targets))
            button->setToggleState(*state, juce::dontSendNotification);
    }
    // Instrument names first: the group label may pick the current group.
    for (int pass = 0; pass < 2; ++pass)
        for (juce::Label* label : panel->GetLabels())
        {
            const auto code = CPlayerGUI::CodeOf(*label);
            // Pass 0 handles only instrument-name labels, and pass 1 handles all the others.
            if (!code || (*code == ControlActions::LabelInstrumentName) != (pass == 0)) continue;
            if (const auto text = ControlActions::LabelText(instrument, *code))
                label->setText(*text, juce::dontSendNotification);
        }
}

void CTAVGUI::UpdateMeters()
{
    if (!panel) return;
    // The whole peak table is taken once per tick into a local copy, so meters that share a source
    // read the same value.
    std::array<float, CTAV::PeakTableSize> peaks{};
    for (int entry = 0; entry < CTAV::PeakTableSize; ++entry)
        peaks[static_cast<size_t>(entry)] = processor.TakePeak(entry);
    for (RLevelMeter* meter : panel->GetMeters())
    {
        const auto source = CPlayerGUI::CodeOf(*meter);
        // Meter codes count peak table entries from 1; codes outside 1..PeakTableSize are ignored.
        if (!source || *source < 1 || *source > CTAV::PeakTableSize) continue;
        const float peak = peaks[static_cast<size_t>(*source - 1)];
        // Converts a linear peak to decibels with a floor of -100: a peak of 0.5 gives about
        // -6.02, and a peak of 0 gives -100.
        const float level = peak > 0.0f ? std::max(20.0f * std::log10(peak), -100.0f) : -100.0f;
        // Here the meter only rises: a lower peak leaves its current level unchanged.
        if (level > meter->GetLevel()) meter->SetLevel(level);
    }
}

// ---- controls ----

void CTAVGUI::ApplyKnobChange(juce::Component& control, double value)
{
    const auto code = CPlayerGUI::CodeOf(control);
    if (!code) return;
    ZInstrument& instrument = processor.GetInstrument();
    ControlActions::ApplyKnob(
        instrument, *code, ControlActions::ResolveTargets(instrument, CPlayerGUI::TargetsOf(control)), value);
}

void CTAVGUI::sliderValueChanged(juce::Slider* slider)
{
    ApplyKnobChange(*slider, slider->getValue());
}

void CTAVGUI::FaderValueChanged(RFader* fader, bool)
{
    ApplyKnobChange(*fader, fader->GetValue());
}

void CTAVGUI::comboBoxChanged(juce::ComboBox* combo)
{
    const auto code = CPlayerGUI::CodeOf(*combo);
    if (!code) return;
    ZInstrument& instrument = processor.GetInstrument();
    ControlActions::ApplyCombo(instrument, *code,
                               ControlActions::ResolveTargets(instrument, CPlayerGUI::TargetsOf(*combo)),
                               combo->getSelectedItemIndex());
}

void CTAVGUI::SendNote(bool on, int note, juce::Component& button)
{
    ZInstrument& instrument = processor.GetInstrument();
    // On-screen notes always use channel 1 and velocity 100.
    const juce::MidiMessage message = on ? juce::MidiMessage::noteOn(1, note, static_cast<juce::uint8>(100))
                                         : juce::MidiMessage::noteOff(1, note);
    // The note goes straight into the instrument. The keyboard state is then fed with the flag
    // set, so handleNoteOn and handleNoteOff do not queue it again.
    instrument.AddMIDIMessage(on ? 0x90 : 0x80, 0, static_cast<uint8_t>(note), on ? 100 : 0, -1);
    if (panel)
    {
        const juce::ScopedValueSetter<bool> feeding(feedingKeyboardState, true);
        panel->GetKeyboardState().processNextMidiEvent(message);
    }
    button.getProperties().set(wasDownProperty, on);
    // Posted so that ReflectNote runs later on the message thread and mirrors the note onto every
    // button with the same note number.
    postMessage(new CNoteButtonMessage(message));
}

void CTAVGUI::buttonStateChanged(juce::Button* button)
{
    // Toggle note buttons send their notes from buttonClicked instead. A state change made by
    // ReflectNote carries reflectingName and must not send a note.
    if (CPlayerGUI::CodeOf(*button) != ControlActions::ButtonTriggerNote ||
        button->getClickingTogglesState() || button->getName() == reflectingName)
        return;
    const int note = CPlayerGUI::NoteOf(*button).value_or(0);
    if (!IsNote(note)) return;
    // A release sends a note-off only if this button had sent a note-on.
    if (button->getState() == juce::Button::buttonDown)
        SendNote(true, note, *button);
    else if (static_cast<bool>(button->getProperties()[wasDownProperty]))
        SendNote(false, note, *button);
}

void CTAVGUI::buttonClicked(juce::Button* button)
{
    const juce::String actionText = CPlayerGUI::ActionTextOf(*button);
    if (actionText.isNotEmpty())
    {
        // Layouts come from instrument files of any origin: open web pages only.
        if (ControlActions::IsOpenableUrl(actionText) && openUrl) openUrl(juce::URL(actionText.trim()));
        return;
    }
    const auto code = CPlayerGUI::CodeOf(*button);
    if (!code) return;
    ZInstrument& instrument = processor.GetInstrument();
    const auto targets = ControlActions::ResolveTargets(instrument, CPlayerGUI::TargetsOf(*button));
    switch (*code)
    {
    case ControlActions::ButtonInstrumentMenu:
        ShowInstrumentMenu(button);
        break;
    case ControlActions::ButtonGroupMenu:
        ShowGroupMenu(button);
        break;
    case ControlActions::ButtonLoadFromFile:
        // This chooser starts in the module file's folder and does not store the folder that is
        // chosen.
        ChooseFileToLoad("Load Instrument", processor.GetModuleFile().getParentDirectory(), false);
        break;
    case ControlActions::ButtonPreviousInstrument:
        processor.LoadPreviousInstrument();
        break;
    case ControlActions::ButtonNextInstrument:
        processor.LoadNextInstrument();
        break;
    case ControlActions::ButtonPreviousGroup:
        processor.SelectPreviousGroup();
        break;
    case ControlActions::ButtonNextGroup:
        processor.SelectNextGroup();
        break;
    case ControlActions::ButtonAbout:
        ShowAboutBox();
        break;
    case ControlActions::ButtonPanic:
        ControlActions::Panic(instrument);
        break;
    case ControlActions::ButtonTriggerNote:
        // A toggling note button sends a note-on when switched on and a note-off when switched
        // off.
        if (button->getClickingTogglesState())
            if (const int note = CPlayerGUI::NoteOf(*button).value_or(0); IsNote(note))
                SendNote(button->getToggleState(), note, *button);
        break;
    case ControlActions::ButtonGroupReleaseTrigger:
    case ControlActions::ButtonGroupDisable:
    case ControlActions::ButtonGroupSelect:
        ControlActions::ApplyGroupToggle(instrument, *code, targets, button->getToggleState());
        break;
    default:
        break;
    }
}

void CTAVGUI::handleMessage(const juce::Message& message)
{
    // Handles only the note messages that SendNote posts.
    if (const auto* note = dynamic_cast<const CNoteButtonMessage*>(&message)) ReflectNote(note->message);
}

void CTAVGUI::ReflectNote(const juce::MidiMessage& message)
{
    // The true arguments treat a note-on with velocity 0 as a note-off, and down then leaves that
    // case out.
    if (!panel || !(message.isNoteOn(true) || message.isNoteOff(true))) return;
    const bool down = message.isNoteOn(false);
    for (juce::Button* button : panel->GetButtons())
    {
        if (CPlayerGUI::CodeOf(*button) != ControlActions::ButtonTriggerNote ||
            CPlayerGUI::NoteOf(*button) != message.getNoteNumber())
            continue;
        // setState calls buttonStateChanged at once, and the temporary name makes it return early;
        // the name is cleared right after.
        button->setName(reflectingName);
        button->setState(down ? juce::Button::buttonDown : juce::Button::buttonNormal);
        button->setName({});
    }
}

void CTAVGUI::handleNoteOn(juce::MidiKeyboardState*, int midiChannel, int midiNoteNumber, float velocity)
{
    // Notes fed in by PollProcessor or SendNote are already in the instrument, and calls made off
    // the message thread are ignored.
    if (feedingKeyboardState || !juce::MessageManager::existsAndIsCurrentThread()) return;
    // Velocity runs from 0 to 1 and is scaled to 0..127, so 0.5 gives 63.
    const int value = juce::jlimit(0, 127, static_cast<int>(velocity * 127.0f));
    processor.GetInstrument().AddMIDIMessage(0x90, static_cast<uint8_t>((midiChannel - 1) & 0x0F),
                                             static_cast<uint8_t>(midiNoteNumber),
                                             static_cast<uint8_t>(value), -1);
}

void CTAVGUI::handleNoteOff(juce::MidiKeyboardState*, int midiChannel, int midiNoteNumber, float)
{
    if (feedingKeyboardState || !juce::MessageManager::existsAndIsCurrentThread()) return;
    // Keyboard channels 1..16 become status channels 0..15.
    processor.GetInstrument().AddMIDIMessage(0x80, static_cast<uint8_t>((midiChannel - 1) & 0x0F),
                                             static_cast<uint8_t>(midiNoteNumber), 0, -1);
}

// ---- labels, menus, files, about ----

juce::Label* CTAVGUI::PanelLabelOf(const juce::MouseEvent& e) const
{
    if (!panel) return nullptr;
    for (juce::Label* label : panel->GetLabels())
        if (e.eventComponent == label) return label;
    return nullptr;
}

void CTAVGUI::mouseDown(const juce::MouseEvent& e)
{
    juce::Label* label = PanelLabelOf(e);
    // Double clicks are left to mouseDoubleClick.
    if (!label || e.getNumberOfClicks() > 1) return;
    const auto code = CPlayerGUI::CodeOf(*label);
    if (code == ControlActions::LabelInstrumentName)
        ShowInstrumentMenu(label);
    else if (code == ControlActions::LabelGroupName)
        ShowGroupMenu(label);
}

void CTAVGUI::mouseDoubleClick(const juce::MouseEvent& e)
{
    juce::Label* label = PanelLabelOf(e);
    if (!label || CPlayerGUI::CodeOf(*label) != ControlActions::LabelInstrumentName) return;
    // A double click remembers the chosen folder under this key and starts there next time.
    const juce::String remembered = processor.GetSettings().getValue("load instrument");
    const juce::File start =
        remembered.isNotEmpty() ? juce::File(remembered) : processor.GetModuleFile().getParentDirectory();
    ChooseFileToLoad("Open Instrument", start, true);
}

void CTAVGUI::ShowInstrumentMenu(juce::Component* target)
{
    // The SafePointer becomes null if the editor is deleted before the menu returns.
    juce::Component::SafePointer<CTAVGUI> self(this);
    processor.CreateInstrumentMenu().showMenuAsync(juce::PopupMenu::Options().withTargetComponent(target),
                                                   [self](int result)
                                                   {
                                                       // Item ids are the index plus 1, because a result of
                                                       // 0 means the menu was dismissed.
                                                       if (self && result > 0)
                                                           self->processor.LoadInstrument(result - 1, {},
                                                                                          false, false);
                                                   });
}

void CTAVGUI::ShowGroupMenu(juce::Component* target)
{
    juce::Component::SafePointer<CTAVGUI> self(this);
    processor.CreateGroupMenu().showMenuAsync(juce::PopupMenu::Options().withTargetComponent(target),
                                              [self](int result)
                                              {
                                                  if (self && result > 0)
                                                      self->processor.SelectGroupByIndex(result - 1);
                                              });
}

void CTAVGUI::ChooseFileToLoad(const juce::String& title, const juce::File& start, bool rememberFolder)
{
    // Held as a member so the chooser stays alive until its async callback runs; opening a new
    // chooser replaces the old one.
    fileChooser = std::make_unique<juce::FileChooser>(title, start, "*.zul");
    juce::Component::SafePointer<CTAVGUI> self(this);
    fileChooser->launchAsync(
        juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
        [self, rememberFolder](const juce::FileChooser& chooser)
        {
            const juce::File chosen = chooser.getResult();
            // A cancelled chooser gives an empty File, which loads nothing.
            if (!self || chosen == juce::File()) return;
            if (rememberFolder)
                self->processor.GetSettings().setValue("load instrument",
                                                       chosen.getParentDirectory().getFullPathName());
            self->processor.LoadInstrument(-1, chosen.getFullPathName(), false, false);
        });
}

juce::String CTAVGUI::AboutText() const
{
    const bool current = processor.GetCurrentPath().isNotEmpty();
    // The engine version is stored times 100, so 250 is shown as 2.50.
    const double engineVersion = processor.GetInstrument().GetVersion() / 100.0;
    return "\nVendor: " + (current ? processor.GetVendorName() : juce::String("No instrument loaded")) +
           "\nEngine Version: " + juce::String(engineVersion, 2) + "\n" +
           "Player Version: " + VALDOR_DISPLAY_VERSION;
}

void CTAVGUI::ShowAboutBox()
{
    // Alpha is forced to full, so a theme colour stored without alpha still paints.
    const juce::Colour theme = juce::Colour(processor.GetInstrument().record.themeColour).withAlpha(1.0f);
    auto* about =
        new juce::AlertWindow(processor.GetPluginName(), AboutText(), juce::MessageBoxIconType::NoIcon);
    about->setColour(juce::AlertWindow::backgroundColourId, theme);
    about->setColour(juce::AlertWindow::textColourId, theme.contrasting(1.0f));
    about->addButton("OK", 1, juce::KeyPress(juce::KeyPress::returnKey));
    // The last argument makes the window delete itself when it is dismissed, so the new above is
    // not leaked.
    about->enterModalState(true, nullptr, true);
}
