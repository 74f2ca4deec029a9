/*
 * Turns the layout's XML text into a LayoutDescription, checked against the given LayoutLimits.
 * ReadLayout parses the XML, requires a "player" root and clamps the panel size. Each control
 * child is turned into a ControlDescription by ReadControl, and base-64 images are gathered from
 * the grandchildren under count and byte budgets. ReadControl takes only the attributes that apply
 * to the control's kind, clamps numbers to the limits and caps texts at a character boundary.
 * ParseColour and FormatColour convert between colour attribute texts and ARGB values.
 */
#include "layout/LayoutDescription.h"

#include "layout/LayoutCodec.h"

#include <algorithm>

namespace PlayerLayout
{

namespace
{

bool Applies(ControlKind kind, std::initializer_list<ControlKind> kinds)
{
    return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

// Cuts at most maxBytes of UTF-8 without splitting a character.
std::string Capped(const std::string& text, size_t maxBytes)
{
    if (text.size() <= maxBytes) return text;
    size_t end = maxBytes;
    // Steps back over UTF-8 continuation bytes (10xxxxxx). For example, "é" (two bytes) capped at
    // 1 byte becomes "".
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

// Matches the element name against every control kind's ElementName; any other name gives nullopt.
std::optional<ControlKind> KindOf(std::string_view name)
{
    for (ControlKind kind : {ControlKind::Label, ControlKind::Knob, ControlKind::Fader, ControlKind::Button,
                             ControlKind::Combo, ControlKind::Keyboard, ControlKind::Meter})
        if (NameEquals(name, ElementName(kind))) return kind;
    return std::nullopt;
}

ControlDescription ReadControl(ControlKind kind, const XmlElement& element, const LayoutLimits& limits)
{
    ControlDescription control;
    control.kind = kind;
    auto intAttribute = [&](const char* name, int fallback)
    {
        const std::string* value = element.FindAttribute(name);
        return value ? ParseInt(*value) : fallback;
    };
    // Missing coordinates default to 0 and missing sizes to 50, and all of them are clamped to the
    // limits.
    control.x = std::clamp(intAttribute("x", 0), -limits.maxCoordinate, limits.maxCoordinate);
    control.y = std::clamp(intAttribute("y", 0), -limits.maxCoordinate, limits.maxCoordinate);
    control.width = std::clamp(intAttribute("width", 50), 0, limits.maxControlSize);
    control.height = std::clamp(intAttribute("height", 50), 0, limits.maxControlSize);

    using K = ControlKind;
    if (const std::string* v = element.FindAttribute(Attr::image);
        v && Applies(kind, {K::Knob, K::Fader, K::Button, K::Meter}))
        control.image = ParseInt(*v);
    if (const std::string* v = element.FindAttribute(Attr::code))
    {
        // A negative number or a text that is not a number is an action given
        // as text (a web address); anything else is a code.
        const bool whole = IsWholeInteger(*v);
        if (!v->empty() && (!whole || ParseInt(*v) < 0))
            control.codeText = Capped(*v, limits.maxTextBytes);
        else
            control.code = ParseInt(*v);
    }
    if (const std::string* v = element.FindAttribute(Attr::flag);
        v && Applies(kind, {K::Button, K::Keyboard, K::Meter}))
        control.flag = ParseInt(*v) != 0;
    // Only a "low,high" pair counts, each end clamped to 0..127; a value without a comma leaves
    // keyRange unset.
    if (const std::string* v = element.FindAttribute(Attr::keyRange); v && kind == K::Keyboard)
    {
        const size_t comma = v->find(',');
        if (comma != std::string::npos)
            control.keyRange = std::pair(std::clamp(ParseInt(v->substr(0, comma)), 0, 127),
                                         std::clamp(ParseInt(v->substr(comma + 1)), 0, 127));
    }
    if (kind == K::Label)
    {
        if (const std::string* v = element.FindAttribute(Attr::justification))
            control.justification = ParseInt(*v);
        if (const std::string* v = element.FindAttribute(Attr::fontName))
            control.fontName = Capped(*v, limits.maxTextBytes);
        // Text that is not a number reads as 0.0 and so becomes the minimum height, 0.1.
        if (const std::string* v = element.FindAttribute(Attr::fontHeight))
            control.fontHeight = std::clamp(ParseDouble(*v).value_or(0.0), 0.1, 10000.0);
    }
    if (const std::string* v = element.FindAttribute(Attr::text); v && Applies(kind, {K::Label, K::Button}))
        control.text = Capped(*v, limits.maxTextBytes);
    // "-1" and texts longer than maxTargetsChars leave targets unset.
    if (const std::string* v = element.FindAttribute(Attr::targets);
        v && *v != "-1" && v->size() <= limits.maxTargetsChars &&
        Applies(kind, {K::Knob, K::Fader, K::Button, K::Combo}))
        control.targets = *v;
    if (const std::string* v = element.FindAttribute(Attr::note); v && !v->empty() && kind == K::Button)
    {
        const int note = ParseInt(*v);
        // A note of 0, which is also what a non-numeric text gives, becomes 60.
        control.note = note == 0 ? 60 : note;
    }
    for (const ColourSlot& slot : ColourSlots())
    {
        if (slot.kind != kind) continue;
        // The colour is stored both as ARGB and as its 8-digit text, so a value such as
        // "#FF00FF00" is kept as "ff00ff00".
        const std::string* v = element.FindAttribute(ColourAttributeName(slot.colourId));
        if (!v || v->empty()) continue;
        const uint32_t argb = ParseColour(*v);
        control.colours.push_back({slot.colourId, argb, FormatColour(argb)});
    }
    return control;
}

} // namespace

const char* ElementName(ControlKind kind)
{
    switch (kind)
    {
    case ControlKind::Label:
        return "label";
    case ControlKind::Knob:
        return "knob";
    case ControlKind::Fader:
        return "fader";
    case ControlKind::Button:
        return "button";
    case ControlKind::Combo:
        return "combo";
    case ControlKind::Keyboard:
        return "keyboard";
    case ControlKind::Meter:
        return "meter";
    }
    // Reached only for a value outside the enumeration.
    return "";
}

const std::vector<ColourSlot>& ColourSlots()
{
    using K = ControlKind;
    static const std::vector<ColourSlot> slots = {
        {0x1001312, K::Knob},     {0x1001311, K::Knob},     {0x1000100, K::Button},
        {0x1000101, K::Button},   {0x1000281, K::Label},    {0x1005000, K::Keyboard},
        {0x1005001, K::Keyboard}, {0x1005003, K::Keyboard}, {0x1005004, K::Keyboard},
        {0x1005002, K::Keyboard}, {0x1000A00, K::Combo},    {0x1000C00, K::Combo},
        {0x1000D00, K::Combo},    {0x1000E00, K::Combo},    {0x1000B00, K::Combo},
    };
    return slots;
}

std::string ColourAttributeName(int colourId)
{
    // For example, 0x1000100 (16777472) gives the attribute name "16777572".
    return std::to_string(colourId + 100);
}

uint32_t ParseColour(std::string_view text)
{
    uint32_t value = 0;
    for (char c : text)
    {
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        // Characters that are not hex digits are skipped; with more than 8 digits, the earlier
        // ones are shifted out and only the last 8 remain.
        if (digit >= 0) value = (value << 4) | static_cast<uint32_t>(digit);
    }
    return value;
}

std::string FormatColour(uint32_t argb)
{
    static const char digits[] = "0123456789abcdef";
    std::string text(8, '0');
    // Always writes exactly 8 lowercase digits, with zeros in front.
    for (int i = 7; i >= 0; --i, argb >>= 4)
        text[static_cast<size_t>(i)] = digits[argb & 15];
    return text;
}

LayoutReadResult ReadLayout(std::string_view text, const LayoutLimits& limits)
{
    LayoutReadResult result;
    XmlParseResult parsed = ParseXml(text, limits.xml);
    if (!parsed.ok)
    {
        result.error = parsed.error;
        return result;
    }
    const XmlElement& root = parsed.root;
    // Only the root's name is checked; a document with another root gives NoPlayerNode and no
    // entries.
    if (!NameEquals(root.name, "player"))
    {
        result.status = ReadStatus::NoPlayerNode;
        return result;
    }
    result.status = ReadStatus::Ok;
    LayoutDescription& item = result.item;
    if (const std::string* v = root.FindAttribute("width")) item.width = ParseInt(*v);
    if (const std::string* v = root.FindAttribute("height")) item.height = ParseInt(*v);
    // Absent or out-of-range sizes end up within the limits' panel range.
    item.width = std::clamp(item.width, limits.minPanelSize, limits.maxPanelSize);
    item.height = std::clamp(item.height, limits.minPanelSize, limits.maxPanelSize);

    size_t controls = 0, images = 0, imageBytes = 0;
    for (const XmlElement& child : root.children)
    {
        LayoutEntry entry;
        // An "images" child adds only images; other known children may also add a control.
        if (!NameEquals(child.name, "images"))
        {
            const std::optional<ControlKind> kind = KindOf(child.name);
            // Controls beyond maxControls are ignored, but their children still count as images.
            if (kind && controls < limits.maxControls)
            {
                ControlDescription control = ReadControl(*kind, child, limits);
                // Faders whose ImageKey() is -1 are dropped.
                if (control.kind != ControlKind::Fader || control.ImageKey() != -1)
                {
                    entry.control = std::move(control);
                    ++controls;
                }
            }
        }
        for (const XmlElement& imageElement : child.children)
        {
            // Reaching the image count stops only this child's images; later children are still
            // read for controls.
            if (images >= limits.maxImages) break;
            // Each image may take up to maxImageBytes, and never more than what is left of the
            // total budget, so imageBytes cannot pass maxTotalImageBytes.
            const size_t budget = std::min(limits.maxImageBytes, limits.maxTotalImageBytes - imageBytes);
            std::optional<std::vector<uint8_t>> bytes = DecodeBase64Block(imageElement.text, budget);
            // Blocks that fail to decode or are empty are skipped and count against neither limit.
            if (!bytes || bytes->empty()) continue;
            imageBytes += bytes->size();
            ++images;
            entry.images.push_back({imageElement.name, std::move(*bytes)});
        }
        // A child that yields neither a control nor an image adds no entry.
        if (entry.control || !entry.images.empty()) item.entries.push_back(std::move(entry));
    }
    return result;
}

} // namespace PlayerLayout
