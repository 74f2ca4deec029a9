// The skinned panel of an instrument: background image, theme colour and the
// controls that the instrument's layout text describes. Shared by the player
// window (which makes the controls act on the instrument) and the layout
// editor (which previews and rewrites the layout).
//
// Owns its controls and images; does not own the instrument. The control
// listeners (normally the player window) are not owned either. Message thread,
// except the keyboard state, which the audio thread may feed.
//
// In editing mode (the layout editor's preview) the controls take no mouse or
// key input and report to nobody; the editing operations below add, remove and
// reorder controls and manage the images and the background.
#pragma once

#include "layout/LayoutDescription.h"
#include "layout/LayoutImageDecoder.h"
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

    // The same with a given layout text and the background reloaded from the
    // instrument's skin (undo in the layout editor).
    bool BuildWithSkin(std::string_view layoutText);

    // The layout text of the panel as it is now. Its size is the background's,
    // or in editing mode the panel's own.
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

    // ---- editing (CPlayerGUIEditing.cpp) ----

    // The kinds of control the layout editor adds.
    enum class NewControl
    {
        Knob,
        CustomKnob,
        Fader,
        Button,
        ImageButton,
        Label,
        Keyboard,
        ComboBox,
        LevelMeter
    };

    void SetEditing(bool on);
    bool IsEditing() const { return editing; }
    // Adds a control of kind at (x, y), last in the child and control order.
    // Faders, custom knobs and image buttons get image key 0 (no image), which
    // keeps their kind in the layout until an image is chosen.
    juce::Component* AddControl(NewControl kind, juce::Point<int> at);
    // Deletes control, and its image when no other control uses that key.
    void RemoveControl(juce::Component* control);
    // First or last in both the child order and the control order.
    void MoveControl(juce::Component* control, bool toFront);
    // The control of the panel under point (panel coordinates), the back-most
    // first as the layout editor selects; null when none.
    juce::Component* ControlAt(juce::Point<int> point) const;
    bool IsControl(const juce::Component* component) const;
    // Whether a control other than except refers to the image key.
    bool IsImageUsed(int key, const juce::Component* except) const;
    void RemoveImage(int key);
    // Adds an image file's bytes under key when they decode and the panel's
    // images stay within what a layout keeps; the image, or an invalid one.
    juce::Image AddImageFile(const juce::String& key, const void* data, size_t size);
    // Gives image to a control that shows one: the film strip of a custom
    // knob, a fader's thumb, an image button's two states, a meter's bar.
    static void ApplyImage(juce::Component& control, const juce::Image& image);
    // Makes image the background and sizes the panel to it.
    void SetBackground(const juce::Image& image);
    // Decodes a skin file as the panel would; invalid when it does not decode
    // or exceeds what the panel decodes.
    static juce::Image DecodeSkin(const void* data, size_t size);

    // What all images of a panel may take together, as stored: base-64 text
    // grows by a third, so 32 MB of images stay well under the 50 MB that an
    // instrument file keeps of a layout and the reader's 64 MB.
    static constexpr size_t maxStoredImageBytes = 32u << 20;

    void paint(juce::Graphics& g) override;

    // Panel colour (the layout editor's theme colour).
    static constexpr int panelColourId = 0x1001200;
    static constexpr juce::uint32 defaultPanelColour = 0xffd3d3d3; // light grey

private:
    void RemoveControls();
    void LoadBackground();
    void ReportError(const juce::String& title, const juce::String& message);
    juce::Component* CreateControl(const PlayerLayout::ControlDescription& item);
    void AddDecodedImages(const std::vector<PlayerLayout::ImageDescription>& specs);
    void ApplyMenuColours();
    void ApplyEditingMode(juce::Component& control);
    void AddToPanel(juce::Component* control);
    // All images of one panel together may hold this many pixels (256 MB).
    static constexpr int64_t maxPanelPixels = 64ll << 20;

    static juce::Image ToJuceImage(const PlayerLayout::DecodedImage& decoded);
    static juce::MemoryBlock EncodePng(const juce::Image& image);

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
    bool editing = false;
    juce::Image background;
    juce::TooltipWindow tooltipWindow{this};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CPlayerGUI)
};
