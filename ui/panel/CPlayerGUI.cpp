/*
 * Turns an instrument's stored layout text into a panel of JUCE controls and turns the panel back
 * into layout text. Reading parses the text into control descriptions and embedded images; each
 * description becomes a control, and its layout values are copied onto the control's properties.
 * WriteLayoutText reads only those properties and the controls' bounds, and StoreLayout puts the
 * result and the panel colour into the instrument. The per-kind lists, ownedControls,
 * controlOrder, images and decodedPixels are shared state that every build resets first. Images
 * decode under a panel-wide pixel budget, and missing or undecodable skins fall back to built-in
 * images.
 */
#include "ui/panel/CPlayerGUI.h"

#include "layout/LayoutCodec.h"
#include "layout/LayoutImageDecoder.h"
#include "ui/panel/ControlActions.h"
#include "ui/skin/BuiltInImages.h"

namespace
{

using PlayerLayout::ControlDescription;
using PlayerLayout::ControlKind;

// Left half normal, right half pressed.
void SetTwoStateImages(juce::ImageButton& button, const juce::Image& strip)
{
    // At least 1, so a 0- or 1-pixel-wide strip still gives a non-empty normal image; a 9-pixel
    // strip gives 4 normal and 5 pressed columns.
    const int half = juce::jmax(1, strip.getWidth() / 2);
    const juce::Image normal = strip.getClippedImage({0, 0, half, strip.getHeight()});
    const juce::Image down = strip.getClippedImage({half, 0, strip.getWidth() - half, strip.getHeight()});
    // The normal and hover states share the left half, with hover adding a faint white overlay;
    // the pressed state uses the right half, and images rescale with the button keeping their
    // proportions.
    button.setImages(false, true, true, normal, 1.0f, {}, normal, 1.0f, juce::Colours::white.withAlpha(0.1f),
                     down, 1.0f, {});
}

} // namespace

// Replaces the image of an existing control according to its concrete type. Buttons and meters
// fall back to built-in images when the given image is invalid, while knobs and faders take it as
// it is.
void CPlayerGUI::ApplyImage(juce::Component& control, const juce::Image& image)
{
    if (auto* knob = dynamic_cast<CKnob*>(&control))
        knob->SetImage(image);
    else if (auto* fader = dynamic_cast<RFader*>(&control))
        fader->SetThumbImage(image);
    else if (auto* button = dynamic_cast<juce::ImageButton*>(&control))
        SetTwoStateImages(*button, image.isValid() ? image : BuiltInImages::Button());
    else if (auto* meter = dynamic_cast<RLevelMeter*>(&control))
        meter->SetImage(image.isValid() ? image : BuiltInImages::Meter());
    control.repaint();
}

namespace
{

// Strings go through ParseInt. Doubles are clamped to the int range, with NaN and infinities
// mapped to 0, so 3e10 becomes 2147483647. Other kinds use the var's own int conversion.
int VarInt(const juce::var& value)
{
    if (value.isString()) return PlayerLayout::ParseInt(value.toString().toStdString());
    if (value.isDouble())
        return static_cast<int>(
            juce::jlimit(-2147483648.0, 2147483647.0,
                         std::isfinite(static_cast<double>(value)) ? static_cast<double>(value) : 0.0));
    return static_cast<int>(value);
}

// Keyboard, meter and fader are tested before the generic slider, combo, button and label checks,
// so a control matching several gets the first name. Any other control gets nullptr and is left
// out of the written layout.
const char* ElementNameOf(const juce::Component& control)
{
    if (dynamic_cast<const CPlayerKeyboard*>(&control)) return "keyboard";
    if (dynamic_cast<const RLevelMeter*>(&control)) return "meter";
    if (dynamic_cast<const RFader*>(&control)) return "fader";
    if (dynamic_cast<const juce::Slider*>(&control)) return "knob";
    if (dynamic_cast<const juce::ComboBox*>(&control)) return "combo";
    if (dynamic_cast<const juce::Button*>(&control)) return "button";
    if (dynamic_cast<const juce::Label*>(&control)) return "label";
    return nullptr;
}

} // namespace

// Reads decoded pixels as 0xAARRGGBB values, row by row, so pixels must hold width × height
// values. With alpha, each pixel is premultiplied as JUCE ARGB images store it; without alpha, it
// is written opaque.
juce::Image CPlayerGUI::ToJuceImage(const PlayerLayout::DecodedImage& decoded)
{
    juce::Image image(decoded.hasAlpha ? juce::Image::ARGB : juce::Image::RGB, decoded.width, decoded.height,
                      false, juce::SoftwareImageType());
    juce::Image::BitmapData bits(image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < decoded.height; ++y)
    {
        const uint32_t* row =
            decoded.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(decoded.width);
        for (int x = 0; x < decoded.width; ++x)
        {
            const uint32_t argb = row[x];
            const auto a = static_cast<juce::uint8>(argb >> 24), r = static_cast<juce::uint8>(argb >> 16);
            const auto g = static_cast<juce::uint8>(argb >> 8), b = static_cast<juce::uint8>(argb);
            if (decoded.hasAlpha)
            {
                auto* pixel = reinterpret_cast<juce::PixelARGB*>(bits.getPixelPointer(x, y));
                pixel->setARGB(a, r, g, b);
                pixel->premultiply();
            }
            else
                reinterpret_cast<juce::PixelRGB*>(bits.getPixelPointer(x, y))->setARGB(0xff, r, g, b);
        }
    }
    return image;
}

// Used when writing an image that has no original PNG bytes.
juce::MemoryBlock CPlayerGUI::EncodePng(const juce::Image& image)
{
    juce::MemoryOutputStream stream;
    juce::PNGImageFormat().writeImageToStream(image, stream);
    return stream.getMemoryBlock();
}

// The panel starts at 600 × 250 until a layout sets its own size.
CPlayerGUI::CPlayerGUI(ZInstrument* instrumentToShow) : instrument(instrumentToShow)
{
    setOpaque(true);
    setColour(panelColourId, juce::Colour(defaultPanelColour));
    setSize(600, 250);
}

CPlayerGUI::~CPlayerGUI()
{
    RemoveControls();
}

// The per-kind lists and controlOrder point at the same controls that CreateControl records in
// ownedControls. They are emptied before those controls are taken off the panel and ownedControls
// is cleared.
void CPlayerGUI::RemoveControls()
{
    keyboards.clear();
    labels.clear();
    knobs.clear();
    combos.clear();
    buttons.clear();
    faders.clear();
    meters.clear();
    controlOrder.clear();
    for (juce::Component* control : ownedControls)
        removeChildComponent(control);
    ownedControls.clear();
}

// Uses the built-in background when the instrument has no skin bytes or the bytes do not decode.
void CPlayerGUI::LoadBackground()
{
    background = {};
    if (instrument && instrument->playerSkin && instrument->playerSkinSize > 0)
        if (auto decoded = PlayerLayout::DecodeImage(instrument->playerSkin.get(),
                                                     static_cast<size_t>(instrument->playerSkinSize)))
            background = ToJuceImage(*decoded);
    if (!background.isValid()) background = BuiltInImages::Background();
}

CPlayerGUI::ErrorReporter CPlayerGUI::defaultLayoutErrorReporter;

// A layout error goes to this panel's handler first, then to the static default shared by all
// panels, and only when neither is set to an asynchronous alert box.
void CPlayerGUI::ReportError(const juce::String& title, const juce::String& message)
{
    if (onLayoutError)
        onLayoutError(title, message);
    else if (defaultLayoutErrorReporter)
        defaultLayoutErrorReporter(title, message);
    else
        juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::NoIcon, title, message);
}

bool CPlayerGUI::Build()
{
    const std::string layout = instrument ? instrument->playerLayoutXML : std::string();
    return BuildWithSkin(layout);
}

// A full rebuild that also reloads the background from the skin; BuildFromText alone keeps the
// current background.
bool CPlayerGUI::BuildWithSkin(std::string_view layoutText)
{
    RemoveControls();
    images.clear();
    decodedPixels = 0;
    LoadBackground();
    return BuildFromText(layoutText);
}

bool CPlayerGUI::BuildFromText(std::string_view layoutText)
{
    RemoveControls();
    images.clear();
    decodedPixels = 0;
    // On a parse error or a missing player node, the panel keeps no controls or images, because
    // both were cleared above. It reports the error and returns false.
    const PlayerLayout::LayoutReadResult read = PlayerLayout::ReadLayout(layoutText);
    if (read.status == PlayerLayout::ReadStatus::ParseError)
    {
        ReportError("Layout XML Format Error", juce::String::fromUTF8(read.error.c_str()));
        repaint();
        return false;
    }
    if (read.status == PlayerLayout::ReadStatus::NoPlayerNode)
    {
        ReportError("Valdor Sampler Player", "No Player Node found");
        repaint();
        return false;
    }
    setSize(read.item.width, read.item.height);
    // Each entry's images are added only after its control is created, so a control's FindImage
    // sees only the images of earlier entries.
    for (const PlayerLayout::LayoutEntry& entry : read.item.entries)
    {
        if (entry.control)
            if (juce::Component* control = CreateControl(*entry.control)) AddToPanel(control);
        AddDecodedImages(entry.images);
    }
    ApplyMenuColours();
    repaint();
    return true;
}

void CPlayerGUI::AddDecodedImages(const std::vector<PlayerLayout::ImageDescription>& specs)
{
    for (const PlayerLayout::ImageDescription& item : specs)
    {
        // Each image's pixel limit is the decoder's default, capped by what is left of
        // maxPanelPixels. For example, with a budget of 4,000,000 and 3,000,000 already used, the
        // next image may have at most 1,000,000 pixels.
        PlayerLayout::ImageLimits limits;
        limits.maxPixels = std::min<int64_t>(limits.maxPixels, maxPanelPixels - decodedPixels);
        const auto decoded = PlayerLayout::DecodeImage(item.bytes.data(), item.bytes.size(), limits);
        if (!decoded) continue; // an image that does not decode is left out
        // Only images that decode count toward the panel budget.
        decodedPixels += static_cast<int64_t>(decoded->width) * decoded->height;
        PanelImage image;
        image.key = juce::String::fromUTF8(item.key.data(), static_cast<int>(item.key.size()));
        image.image = ToJuceImage(*decoded);
        image.image.getProperties()->set("path", image.key);
        // Only PNG input keeps its original bytes, which WriteLayoutText reuses; every other image
        // is re-encoded as PNG when the layout is written.
        if (decoded->format == PlayerLayout::ImageFormat::Png)
            image.png.append(item.bytes.data(), item.bytes.size());
        images.push_back(std::move(image));
    }
}

// Searches the images in order, matching each key by its integer value as ParseInt reads it. The
// first match wins, and an invalid image is returned when nothing matches.
juce::Image CPlayerGUI::FindImage(int key) const
{
    for (const PanelImage& image : images)
        if (PlayerLayout::ParseInt(image.key.toStdString()) == key) return image.image;
    return {};
}

// Stores a deep copy, so later changes to the caller's image leave the panel untouched. It has no
// PNG bytes, so it is re-encoded when the layout is written.
void CPlayerGUI::AddImage(const juce::String& key, const juce::Image& image)
{
    PanelImage added;
    added.key = key;
    added.image = image.createCopy();
    added.image.getProperties()->set("path", key);
    images.push_back(std::move(added));
}

// Makes the control for the description's kind, records it in that kind's list and connects
// whichever listener is set. The unique_ptr owns the control until it is released to the caller at
// the end. An image key of -1 means no image.
juce::Component* CPlayerGUI::CreateControl(const ControlDescription& item)
{
    std::unique_ptr<juce::Component> control;
    const int imageKey = item.ImageKey();
    switch (item.kind)
    {
    case ControlKind::Label:
    {
        auto* label = new juce::Label();
        labels.push_back(label);
        control.reset(label);
        if (listeners.labelMouse) label->addMouseListener(listeners.labelMouse, false);
        break;
    }
    case ControlKind::Knob:
    {
        juce::Slider* slider = nullptr;
        // A knob with an image key becomes a CKnob even when no image matches. Without a key it is
        // a plain rotary slider ranging from 0 to 1.
        if (imageKey != -1)
        {
            auto* knob = new CKnob();
            knob->SetImage(FindImage(imageKey));
            slider = knob;
        }
        else
        {
            slider = new juce::Slider(juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
            slider->setRange(0.0, 1.0, 0.0);
        }
        // A skew factor below 1 gives the lower part of the range more of the knob's travel.
        if (item.code == ControlActions::KnobFilterCutoff) slider->setSkewFactor(0.2);
        if (listeners.slider) slider->addListener(listeners.slider);
        knobs.push_back(slider);
        control.reset(slider);
        break;
    }
    case ControlKind::Fader:
    {
        auto* fader = new RFader();
        // Takes FindImage's result unconditionally, which is an invalid image when the key is -1
        // or unmatched. The delegate is set even when it is null.
        fader->SetThumbImage(FindImage(imageKey));
        fader->SetDelegate(listeners.fader);
        faders.push_back(fader);
        control.reset(fader);
        break;
    }
    case ControlKind::Button:
    {
        juce::Button* button = nullptr;
        if (imageKey != -1)
        {
            auto* imageButton = new juce::ImageButton();
            const juce::Image strip = FindImage(imageKey);
            // A key with no matching image falls back to the built-in two-state strip.
            SetTwoStateImages(*imageButton, strip.isValid() ? strip : BuiltInImages::Button());
            button = imageButton;
        }
        else
            button = new juce::TextButton();
        if (listeners.button) button->addListener(listeners.button);
        buttons.push_back(button);
        control.reset(button);
        break;
    }
    case ControlKind::Combo:
    {
        auto* combo = new juce::ComboBox();
        // Item IDs start at 1, and a combo without a code gets item list 0.
        combo->addItemList(ControlActions::ComboItems(item.code.value_or(0)), 1);
        if (listeners.combo) combo->addListener(listeners.combo);
        combos.push_back(combo);
        control.reset(combo);
        break;
    }
    case ControlKind::Keyboard:
    {
        // Every keyboard shares the panel's one keyboardState.
        auto* keyboard = new CPlayerKeyboard(keyboardState);
        keyboards.push_back(keyboard);
        control.reset(keyboard);
        break;
    }
    case ControlKind::Meter:
    {
        const juce::Image image = FindImage(imageKey);
        auto* meter = new RLevelMeter(image.isValid() ? image : BuiltInImages::Meter());
        meters.push_back(meter);
        control.reset(meter);
        break;
    }
    }

    // Bounds, justification, font, note range, note number, colours, text,
    // flag, action and targets; each value is also kept as a property.
    juce::NamedValueSet& properties = control->getProperties();
    control->setBounds(item.x, item.y, item.width, item.height);
    auto* label = dynamic_cast<juce::Label*>(control.get());
    if (label)
    {
        if (item.justification)
        {
            // Only the low 7 bits are applied, but the full value is stored, so it is written back
            // unchanged.
            label->setJustificationType(juce::Justification(*item.justification & 0x7f));
            properties.set(PlayerLayout::Attr::justification, *item.justification);
        }
        // An absent font name or height falls back to the default sans-serif font at 12. Only
        // values the layout gave are stored, so defaults are not written back.
        const juce::String fontName = item.fontName ? juce::String::fromUTF8(item.fontName->c_str())
                                                    : juce::Font::getDefaultSansSerifFontName();
        label->setFont(
            juce::Font(fontName, static_cast<float>(item.fontHeight.value_or(12.0)), juce::Font::plain));
        if (item.fontName) properties.set(PlayerLayout::Attr::fontName, fontName);
        if (item.fontHeight) properties.set(PlayerLayout::Attr::fontHeight, *item.fontHeight);
    }
    auto* keyboard = dynamic_cast<CPlayerKeyboard*>(control.get());
    if (keyboard && item.keyRange)
    {
        // The range is stored as the text "first,second".
        keyboard->setAvailableRange(item.keyRange->first, item.keyRange->second);
        properties.set(PlayerLayout::Attr::keyRange,
                       juce::String(item.keyRange->first) + "," + juce::String(item.keyRange->second));
    }
    if (item.note) properties.set(PlayerLayout::Attr::note, *item.note);
    for (const PlayerLayout::ColourSetting& colour : item.colours)
    {
        // Applies the parsed colour and keeps the colour's original text under its attribute name,
        // which is what gets written back.
        control->setColour(colour.colourId, juce::Colour(colour.argb));
        properties.set(juce::Identifier(PlayerLayout::ColourAttributeName(colour.colourId)),
                       juce::String(colour.text));
    }
    if (item.text)
    {
        const juce::String text = juce::String::fromUTF8(item.text->c_str());
        // Text is shown only by labels and buttons; other kinds only store it.
        if (label) label->setText(text, juce::dontSendNotification);
        if (auto* button = dynamic_cast<juce::Button*>(control.get())) button->setButtonText(text);
        properties.set(PlayerLayout::Attr::text, text);
    }
    if (item.flag)
    {
        // One flag means something different per kind: click-to-toggle for buttons, note labels
        // for keyboards and alpha mode for meters.
        if (auto* button = dynamic_cast<juce::Button*>(control.get()))
            button->setClickingTogglesState(*item.flag);
        if (keyboard) keyboard->SetShowLabels(*item.flag);
        if (auto* meter = dynamic_cast<RLevelMeter*>(control.get())) meter->SetAlphaMode(*item.flag);
        properties.set(PlayerLayout::Attr::flag, *item.flag ? 1 : 0);
    }
    // A text code is stored as given. A numeric code is stored as a number, and on a keyboard it
    // also sets the MIDI channel clamped to 1..16, so 20 gives 16 and 0 gives 1.
    if (item.codeText)
        properties.set(PlayerLayout::Attr::code, juce::String::fromUTF8(item.codeText->c_str()));
    else if (item.code)
    {
        properties.set(PlayerLayout::Attr::code, *item.code);
        if (keyboard) keyboard->setMidiChannel(juce::jlimit(1, 16, *item.code));
    }
    if (item.targets)
        properties.set(PlayerLayout::Attr::targets, juce::String::fromUTF8(item.targets->c_str()));
    if (item.image) properties.set(PlayerLayout::Attr::image, *item.image);

    // Recorded in ownedControls before ownership passes to the caller.
    ownedControls.add(control.get());
    return control.release();
}

void CPlayerGUI::ApplyMenuColours()
{
    if (!instrument) return;
    const juce::Colour theme(instrument->record.themeColour);
    // A theme with zero alpha means none was set, so the menu colours are left untouched.
    if (theme.getAlpha() == 0) return;
    juce::LookAndFeel& lookAndFeel = getLookAndFeel();
    lookAndFeel.setColour(juce::PopupMenu::highlightedBackgroundColourId, theme);
    lookAndFeel.setColour(juce::PopupMenu::highlightedTextColourId, theme.contrasting(1.0f));
}

std::string CPlayerGUI::WriteLayoutText() const
{
    using PlayerLayout::XmlElement;
    XmlElement root;
    root.name = "player";
    // The layout editor writes the size it shows, which it may have changed;
    // otherwise the panel is as large as its background.
    if (editing || background.isValid())
    {
        const int width = editing ? getWidth() : background.getWidth();
        const int height = editing ? getHeight() : background.getHeight();
        root.SetAttribute("width", std::to_string(width));
        root.SetAttribute("height", std::to_string(height));
    }
    // Width and height are written only when editing or when a background exists. Images come
    // next, each as a child named by its key and holding base64 PNG.
    XmlElement& imageList = root.children.emplace_back();
    imageList.name = "images";
    for (const PanelImage& image : images)
    {
        const juce::MemoryBlock png = image.png.getSize() > 0 ? image.png : EncodePng(image.image);
        XmlElement& element = imageList.children.emplace_back();
        element.name = image.key.toStdString();
        element.text =
            PlayerLayout::EncodeBase64Block(static_cast<const uint8_t*>(png.getData()), png.getSize());
    }

    // Property names are looked up in this fixed order, so attributes come out in a stable order;
    // only the properties a control carries are written.
    static const char* const order[] = {"8", "3", "2", "9", "1", "4", "10", "6", "7", "5"};
    for (const juce::Component* control : controlOrder)
    {
        const char* name = ElementNameOf(*control);
        if (!name) continue;
        XmlElement& element = root.children.emplace_back();
        element.name = name;
        element.SetAttribute("x", std::to_string(control->getX()));
        element.SetAttribute("y", std::to_string(control->getY()));
        element.SetAttribute("width", std::to_string(control->getWidth()));
        element.SetAttribute("height", std::to_string(control->getHeight()));
        const juce::NamedValueSet& properties = control->getProperties();
        for (const char* attribute : order)
        {
            const juce::var* value = properties.getVarPointer(attribute);
            if (!value) continue;
            std::string text;
            const std::string_view key(attribute);
            // Any nonzero flag is written as 1.
            if (key == PlayerLayout::Attr::flag)
                text = VarInt(*value) != 0 ? "1" : "0";
            else if (key == PlayerLayout::Attr::code)
            {
                const std::string raw = value->toString().toStdString();
                // Follows the same rule as CodeOf. A non-empty string that is not a whole integer,
                // or is negative, is written as text. Any other value is written as VarInt's
                // integer.
                const bool isText = value->isString() && !raw.empty() &&
                                    (!PlayerLayout::IsWholeInteger(raw) || PlayerLayout::ParseInt(raw) < 0);
                text = isText ? raw : std::to_string(VarInt(*value));
            }
            else if (key == PlayerLayout::Attr::image || key == PlayerLayout::Attr::note ||
                     key == PlayerLayout::Attr::justification)
                text = std::to_string(VarInt(*value));
            else if (key == PlayerLayout::Attr::fontHeight)
                text = PlayerLayout::FormatDouble20(static_cast<double>(*value));
            else
                text = value->toString().toStdString();
            element.SetAttribute(attribute, std::move(text));
        }
        // Colour attributes follow the ordered ones, in ColourSlots order, and only those stored
        // on the control are written.
        for (const PlayerLayout::ColourSlot& slot : PlayerLayout::ColourSlots())
        {
            const std::string attribute = PlayerLayout::ColourAttributeName(slot.colourId);
            if (const juce::var* value = properties.getVarPointer(juce::Identifier(attribute)))
                element.SetAttribute(attribute, value->toString().toStdString());
        }
    }
    return PlayerLayout::WriteXmlDocument(root);
}

void CPlayerGUI::StoreLayout()
{
    if (!instrument) return;
    instrument->SetPlayerLayoutXML(WriteLayoutText());
    // The colour is stored fully opaque, so ApplyMenuColours, which skips zero alpha, applies it
    // on the next build.
    instrument->record.themeColour = findColour(panelColourId).withAlpha(1.0f).getARGB();
}

// Returns nullopt when there is no code or the code is action text, using the same test as
// WriteLayoutText. An empty string or any other value is converted by VarInt.
std::optional<int> CPlayerGUI::CodeOf(const juce::Component& control)
{
    const juce::var* value = control.getProperties().getVarPointer(PlayerLayout::Attr::code);
    if (!value) return std::nullopt;
    if (value->isString())
    {
        const std::string text = value->toString().toStdString();
        if (!text.empty() && (!PlayerLayout::IsWholeInteger(text) || PlayerLayout::ParseInt(text) < 0))
            return std::nullopt;
    }
    return VarInt(*value);
}

// Returns the code string only when CodeOf finds no number in it, so a code is either a number or
// action text and never both.
juce::String CPlayerGUI::ActionTextOf(const juce::Component& control)
{
    const juce::var* value = control.getProperties().getVarPointer(PlayerLayout::Attr::code);
    if (!value || !value->isString() || CodeOf(control)) return {};
    return value->toString();
}

juce::String CPlayerGUI::TargetsOf(const juce::Component& control)
{
    const juce::var* value = control.getProperties().getVarPointer(PlayerLayout::Attr::targets);
    return value ? value->toString() : juce::String();
}

std::optional<int> CPlayerGUI::NoteOf(const juce::Component& control)
{
    const juce::var* value = control.getProperties().getVarPointer(PlayerLayout::Attr::note);
    if (!value) return std::nullopt;
    return VarInt(*value);
}

void CPlayerGUI::paint(juce::Graphics& g)
{
    // Grey is painted first, so a translucent editing or theme colour shows it through. The
    // background is then stretched over the whole panel.
    g.fillAll(juce::Colour(0xffd3d3d3));
    // The layout editor shows the colour it is about to store.
    if (editing)
        g.fillAll(findColour(panelColourId));
    else if (instrument)
        g.fillAll(juce::Colour(instrument->record.themeColour));
    if (background.isValid()) g.drawImage(background, getLocalBounds().toFloat());
}
