// The player's plug-in window: the current instrument's panel, the loading
// overlay, the instrument and group menus and the about box. It makes the
// panel's controls act on the instrument, lights keys and note buttons for
// the notes the host plays, moves the meters and refreshes the controls when
// the engine reports changes.
//
// Created and destroyed by the host (possibly many times) while the processor
// lives. Owns the panel and the overlay. Message thread only: it learns about
// the audio and loading threads through the processor's editor link, which it
// polls every 50 ms, and through the load hooks, which the processor calls on
// the message thread.
#pragma once

#include "CTAV.h"
#include "CTAVEditorLink.h"
#include "ui/ui.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class CTAVGUI : public juce::AudioProcessorEditor,
                public juce::MidiKeyboardStateListener,
                public juce::Slider::Listener,
                public juce::Button::Listener,
                public juce::ComboBox::Listener,
                public juce::AsyncUpdater,
                public RFaderDelegate,
                public juce::MessageListener,
                public juce::MultiTimer,
                public CTAVEditorHooks
{
public:
    enum TimerId
    {
        MeterTimer = 1,   // also polls the editor link
        OverlayTimer = 2, // shows the overlay when a load lasts longer than a second
    };
    static constexpr int MeterIntervalMs = 50;
    static constexpr int OverlayDelayMs = 1000;

    explicit CTAVGUI(CTAV& processor);
    ~CTAVGUI() override;

    CPlayerGUI* GetPanel() const { return panel.get(); }
    CLoadingComponent& GetOverlay() { return *overlay; }
    juce::Label* GetEmptyLibraryLabel() const { return emptyLibraryLabel.get(); }

    // Brings every control in line with the instrument without notifications.
    void RefreshControls();
    // Reads and zeroes the peak table and raises the meters.
    void UpdateMeters();
    // One pass of the meter timer: editor link (notes, refresh, progress), then meters.
    void PollProcessor();
    // Sets the note buttons of this note down or up without playing them.
    void ReflectNote(const juce::MidiMessage& message);

    void ShowInstrumentMenu(juce::Component* target);
    void ShowGroupMenu(juce::Component* target);
    void ShowAboutBox();
    // The about box's message text.
    juce::String AboutText() const;

    // ---- CTAVEditorHooks (the processor, message thread) ----
    void LoadingStarted(juce::Colour theme) override;
    void LoadingFinished(bool succeeded) override;

    // ---- framework callbacks ----
    void paint(juce::Graphics& g) override;
    void resized() override;
    void visibilityChanged() override;
    void handleNoteOn(juce::MidiKeyboardState*, int midiChannel, int midiNoteNumber, float velocity) override;
    void handleNoteOff(juce::MidiKeyboardState*, int midiChannel, int midiNoteNumber,
                       float velocity) override;
    void sliderValueChanged(juce::Slider* slider) override;
    void buttonClicked(juce::Button* button) override;
    void buttonStateChanged(juce::Button* button) override;
    void comboBoxChanged(juce::ComboBox* combo) override;
    void FaderValueChanged(RFader* fader, bool finished) override;
    void handleAsyncUpdate() override;
    void handleMessage(const juce::Message& message) override;
    void timerCallback(int timerID) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;

    // A text action opened by a button goes here; tests replace it.
    std::function<void(const juce::URL&)> openUrl;

private:
    void BuildPanel();
    void UpdatePanelShowing();
    void ApplyKnobChange(juce::Component& control, double value);
    void SendNote(bool on, int note, juce::Component& button);
    void ChooseFileToLoad(const juce::String& title, const juce::File& start, bool rememberFolder);
    juce::Label* PanelLabelOf(const juce::MouseEvent& e) const;

    CTAV& processor;
    CTAVEditorLink& link;
    // The desktop's default look-and-feel while any player window is open; one
    // instance shared by the windows of the module.
    juce::SharedResourcePointer<CLookAndFeel> lookAndFeel;
    std::unique_ptr<CPlayerGUI> panel;
    std::unique_ptr<juce::Label> emptyLibraryLabel;
    std::unique_ptr<CLoadingComponent> overlay;
    std::unique_ptr<juce::FileChooser> fileChooser;
    // True while the window itself feeds the keyboard state, so that the
    // keyboard listener does not send those notes to the engine again.
    bool feedingKeyboardState = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CTAVGUI)
};
