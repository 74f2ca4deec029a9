// The panel's editing operations, used by the layout editor's preview: adding,
// removing and reordering controls, their images and the background.
#include "ui/panel/CPlayerGUI.h"

#include "layout/LayoutCodec.h"
#include "ui/skin/BuiltInImages.h"

namespace
{

// Removes every pointer to control from one typed list, comparing as Component because each list
// holds a derived type. A list without the control stays unchanged, so RemoveControl can apply it
// to every list.
template <typename T> void EraseControl(std::vector<T*>& list, const juce::Component* control)
{
    list.erase(std::remove_if(list.begin(), list.end(),
                              [control](const T* item)
                              { return static_cast<const juce::Component*>(item) == control; }),
               list.end());
}

// New controls are 40 by 40 pixels. The level meter alone takes the built-in meter image size
// instead.
constexpr int newControlSize = 40;

// Key 0 names no image: the control keeps its kind (film-strip knob, fader,
// image button) and shows an empty or the built-in image until one is chosen.
constexpr int noImageKey = 0;

} // namespace

void CPlayerGUI::SetEditing(bool on)
{
    editing = on;
    // Existing controls are switched here. A control added later gets the mode from AddToPanel.
    for (juce::Component* control : controlOrder)
        ApplyEditingMode(*control);
}

void CPlayerGUI::ApplyEditingMode(juce::Component& control)
{
    // In editing mode neither the control nor its children take clicks, so they reach the panel
    // beneath.
    control.setInterceptsMouseClicks(!editing, !editing);
    // Sliders never take keyboard focus, in or out of editing mode.
    control.setWantsKeyboardFocus(!editing && dynamic_cast<juce::Slider*>(&control) == nullptr);
}

void CPlayerGUI::AddToPanel(juce::Component* control)
{
    addAndMakeVisible(control);
    // The control goes last in both the child order and the control order, keeping the two in
    // step.
    controlOrder.push_back(control);
    if (editing) ApplyEditingMode(*control);
}

juce::Component* CPlayerGUI::AddControl(NewControl kind, juce::Point<int> at)
{
    using PlayerLayout::ControlKind;
    PlayerLayout::ControlDescription item;
    item.x = at.x;
    item.y = at.y;
    item.width = item.height = newControlSize;
    // Kinds without a name keep whatever name CreateControl gives them.
    const char* name = nullptr;
    switch (kind)
    {
    case NewControl::Knob:
        item.kind = ControlKind::Knob;
        name = "slider";
        break;
    case NewControl::CustomKnob:
        item.kind = ControlKind::Knob;
        item.image = noImageKey;
        break;
    case NewControl::Fader:
        item.kind = ControlKind::Fader;
        item.image = noImageKey;
        break;
    case NewControl::Button:
        item.kind = ControlKind::Button;
        name = "button";
        break;
    case NewControl::ImageButton:
        item.kind = ControlKind::Button;
        item.image = noImageKey;
        break;
    case NewControl::Label:
        item.kind = ControlKind::Label;
        name = "label";
        break;
    case NewControl::Keyboard:
        item.kind = ControlKind::Keyboard;
        break;
    case NewControl::ComboBox:
        item.kind = ControlKind::Combo;
        break;
    case NewControl::LevelMeter:
        item.kind = ControlKind::Meter;
        // A new meter starts on code 1, the first output channel in the meter code names.
        item.code = 1;
        item.width = BuiltInImages::MeterWidth;
        item.height = BuiltInImages::MeterHeight;
        break;
    }
    juce::Component* control = CreateControl(item);
    if (name) control->setName(name);
    AddToPanel(control);
    return control;
}

bool CPlayerGUI::IsControl(const juce::Component* component) const
{
    return std::find(controlOrder.begin(), controlOrder.end(), component) != controlOrder.end();
}

juce::Component* CPlayerGUI::ControlAt(juce::Point<int> point) const
{
    // The children's order is the stacking order; only controls count (the
    // panel's tooltip window is a child too).
    for (int i = 0; i < getNumChildComponents(); ++i)
    {
        // Children are scanned from index 0 upward, so the back-most control under the point wins.
        // Children that are not controls, such as the tooltip window, are skipped.
        juce::Component* child = getChildComponent(i);
        if (IsControl(child) && child->getBounds().contains(point)) return child;
    }
    return nullptr;
}

bool CPlayerGUI::IsImageUsed(int key, const juce::Component* except) const
{
    for (const juce::Component* control : controlOrder)
    {
        if (control == except) continue;
        const juce::var* value = control->getProperties().getVarPointer(PlayerLayout::Attr::image);
        // The stored property text is parsed, so an image reference counts whatever its spelling.
        if (value && PlayerLayout::ParseInt(value->toString().toStdString()) == key) return true;
    }
    return false;
}

void CPlayerGUI::RemoveImage(int key)
{
    // Removes every image whose key parses to the number, so duplicate keys all go.
    images.erase(std::remove_if(images.begin(), images.end(),
                                [key](const PanelImage& image)
                                { return PlayerLayout::ParseInt(image.key.toStdString()) == key; }),
                 images.end());
}

void CPlayerGUI::RemoveControl(juce::Component* control)
{
    if (!IsControl(control)) return;
    // The control leaves the child list before it is deleted at the end.
    removeChildComponent(control);
    if (const juce::var* value = control->getProperties().getVarPointer(PlayerLayout::Attr::image))
    {
        const int key = PlayerLayout::ParseInt(value->toString().toStdString());
        // The control itself is excluded, so its image is dropped only when no other control
        // refers to that key.
        if (!IsImageUsed(key, control)) RemoveImage(key);
    }
    EraseControl(controlOrder, control);
    EraseControl(keyboards, control);
    EraseControl(labels, control);
    EraseControl(knobs, control);
    EraseControl(combos, control);
    EraseControl(buttons, control);
    EraseControl(faders, control);
    EraseControl(meters, control);
    // The owned array deletes the control here, so the caller's pointer is dangling afterwards.
    ownedControls.removeObject(control, true);
}

void CPlayerGUI::MoveControl(juce::Component* control, bool toFront)
{
    if (!IsControl(control)) return;
    EraseControl(controlOrder, control);
    if (toFront)
    {
        // Brings the control forward without taking keyboard focus.
        control->toFront(false);
        controlOrder.push_back(control);
    }
    else
    {
        control->toBack();
        controlOrder.insert(controlOrder.begin(), control);
    }
}

juce::Image CPlayerGUI::AddImageFile(const juce::String& key, const void* data, size_t size)
{
    const PlayerLayout::LayoutLimits layoutLimits;
    size_t storedBytes = 0;
    for (const PanelImage& image : images)
        storedBytes += image.png.getSize() > 0 ? image.png.getSize() : EncodePng(image.image).getSize();
    if (images.size() >= layoutLimits.maxImages || size > layoutLimits.maxImageBytes) return {};

    // The header tells the size before anything is decoded.
    PlayerLayout::ImageLimits limits;
    // The pixel budget shrinks by what the panel has already decoded. With 60 << 20 pixels in use,
    // the new image may have at most 4 << 20.
    limits.maxPixels = std::min<int64_t>(limits.maxPixels, maxPanelPixels - decodedPixels);
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (!PlayerLayout::HeaderFits(PlayerLayout::ProbeImageHeader(bytes, size), limits)) return {};
    const auto decoded = PlayerLayout::DecodeImage(bytes, size, limits);
    if (!decoded) return {};

    PanelImage added;
    added.key = key;
    added.image = ToJuceImage(*decoded);
    added.image.getProperties()->set("path", key);
    // The writer stores PNG; other formats are stored re-encoded.
    if (decoded->format == PlayerLayout::ImageFormat::Png)
        added.png.append(data, size);
    else
        added.png = EncodePng(added.image);
    // Re-encoding can make the PNG larger than the input, so size limits are checked again. Pixels
    // and the image list change only after every check has passed, so a refusal leaves the panel
    // as it was.
    if (added.png.getSize() > layoutLimits.maxImageBytes ||
        storedBytes + added.png.getSize() > maxStoredImageBytes)
        return {};
    // The product is widened to 64 bits before multiplying.
    decodedPixels += static_cast<int64_t>(decoded->width) * decoded->height;
    images.push_back(added);
    return added.image;
}

void CPlayerGUI::SetBackground(const juce::Image& image)
{
    background = image;
    // An invalid image sizes the panel to 0 by 0.
    setSize(image.getWidth(), image.getHeight());
    repaint();
}

juce::Image CPlayerGUI::DecodeSkin(const void* data, size_t size)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    // Only the default decode limits apply, not the panel's pixel budget, and nothing is stored.
    const PlayerLayout::ImageLimits limits;
    if (!PlayerLayout::HeaderFits(PlayerLayout::ProbeImageHeader(bytes, size), limits)) return {};
    const auto decoded = PlayerLayout::DecodeImage(bytes, size, limits);
    return decoded ? ToJuceImage(*decoded) : juce::Image();
}
