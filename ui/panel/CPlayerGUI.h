// The skinned panel of an instrument: background image, theme colour and the
// controls that the instrument's layout text describes. Shared by the player
// window (which makes the controls act on the instrument) and the layout
// editor (which previews and rewrites the layout).
//
// Owns its controls and images; does not own the instrument. The control
// listeners (normally the player window) are not owned either. Message thread,
// except the keyboard state, which the audio thread may feed.
#pragma once

#include "layout/LayoutDescription.h"
#include "ui/widgets/CKnob.h"
#include "ui/widgets/CPlayerKeyboard.h"
#include "ui/widgets/RFader.h"
#include "ui/widgets/RLevelMeter.h"

#include <ZUL/ZInstrument.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <string>
#include <vector>

class CPlayerGUI : public juce::Component
{
public:
    // Who hears the controls; any may be null.
    struct Listeners
    {
        juce::Slider::Listener* slider = nullptr;
        juce::Button::Listener* button = nullptr;
        juce::ComboBox::Listener* combo = nullptr;
        RFaderDelegate* fader = nullptr;
        juce::MouseListener* labelMouse = nullptr;
    };

    // An image of the panel under its key; the PNG bytes it came from, when
    // it came as PNG, so that writing it again changes nothing.
    struct PanelImage
    {
        juce::String key;
        juce::Image image;
        juce::MemoryBlock png;
    };

    explicit CPlayerGUI(ZInstrument* instrument);
    ~CPlayerGUI() override;

    ZInstrument* GetInstrument() const { return instrument; }
    void SetInstrument(ZInstrument* newInstrument) { instrument = newInstrument; }
    void SetListeners(const Listeners& newListeners) { listeners = newListeners; }

    // Rebuilds from the instrument: background from its skin (or the built-in
    // one), controls from its layout text, menu colours from its theme colour.
    // A layout error is reported through onLayoutError and leaves the panel
    // without controls; returns false then.
    bool Build();
    // The same with a given layout text and the current background.
    bool BuildFromText(std::string_view layoutText);

    // The layout text of the panel as it is now.
    std::string WriteLayoutText() const;
    // Stores that text and the panel's colour (made opaque) in the instrument.
    void StoreLayout();

    // Layout errors go here; when empty, to defaultLayoutErrorReporter; when
    // that is empty too, to an asynchronous message box with this title and message.
    using ErrorReporter = std::function<void(const juce::String& title, const juce::String& message)>;
    ErrorReporter onLayoutError;
    static ErrorReporter defaultLayoutErrorReporter; // message thread; tests silence the boxes with it

    juce::MidiKeyboardState& GetKeyboardState() { return keyboardState; }
    const juce::Image& GetBackground() const { return background; }
    const std::vector<PanelImage>& GetImages() const { return images; }
    // The first image whose key, read as an integer, is key; invalid when none.
    juce::Image FindImage(int key) const;
    void AddImage(const juce::String& key, const juce::Image& image);

    const std::vector<juce::Component*>& GetControlOrder() const { return controlOrder; }
    const std::vector<CPlayerKeyboard*>& GetKeyboards() const { return keyboards; }
    const std::vector<juce::Label*>& GetLabels() const { return labels; }
    const std::vector<juce::Slider*>& GetKnobs() const { return knobs; }
    const std::vector<juce::ComboBox*>& GetCombos() const { return combos; }
    const std::vector<juce::Button*>& GetButtons() const { return buttons; }
    const std::vector<RFader*>& GetFaders() const { return faders; }
    const std::vector<RLevelMeter*>& GetMeters() const { return meters; }

    // A control's layout properties.
    static std::optional<int> CodeOf(const juce::Component& control); // "2" when a number
    static juce::String ActionTextOf(const juce::Component& control); // "2" when a text
    static juce::String TargetsOf(const juce::Component& control);    // "9", empty when none
    static std::optional<int> NoteOf(const juce::Component& control); // "10"

    void paint(juce::Graphics& g) override;

    // Panel colour (the layout editor's theme colour).
    static constexpr int panelColourId = 0x1001200;

private:
    void RemoveControls();
    void LoadBackground();
    void ReportError(const juce::String& title, const juce::String& message);
    juce::Component* CreateControl(const PlayerLayout::ControlDescription& item);
    void AddDecodedImages(const std::vector<PlayerLayout::ImageDescription>& specs);
    void ApplyMenuColours();

    ZInstrument* instrument;
    Listeners listeners;
    juce::MidiKeyboardState keyboardState;
    juce::OwnedArray<juce::Component> ownedControls;
    std::vector<juce::Component*> controlOrder;
    std::vector<CPlayerKeyboard*> keyboards;
    std::vector<juce::Label*> labels;
    std::vector<juce::Slider*> knobs;
    std::vector<juce::ComboBox*> combos;
    std::vector<juce::Button*> buttons;
    std::vector<RFader*> faders;
    std::vector<RLevelMeter*> meters;
    std::vector<PanelImage> images;
    int64_t decodedPixels = 0;
    juce::Image background;
    juce::TooltipWindow tooltipWindow{this};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CPlayerGUI)
};
