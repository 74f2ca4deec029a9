// The player layout read into plain data: what the panel builds, control by
// control, with every attribute already checked, clamped and typed.
//
// Reading never fails on content: attributes that do not apply to a control's
// class are ignored, numbers saturate, sizes are clamped to what a screen can
// show, and counts and byte totals are bounded (extra controls and images are
// dropped). Only an XML syntax error or a root that is not "player" fail.
//
// Pure functions; any thread.
#pragma once

#include "layout/LayoutXml.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace PlayerLayout
{

enum class ControlKind
{
    Label,
    Knob,
    Fader,
    Button,
    Combo,
    Keyboard,
    Meter
};

const char* ElementName(ControlKind kind);

// A framework colour identifier that a layout may set, the attribute naming it
// (identifier + 100) and the control class it belongs to; in the order in which
// reader and writer visit them.
struct ColourSlot
{
    int colourId;
    ControlKind kind;
};
const std::vector<ColourSlot>& ColourSlots();
std::string ColourAttributeName(int colourId);

struct ColourSetting
{
    int colourId = 0;
    uint32_t argb = 0;
    std::string text; // 8 lower-case hex digits
};

// Attribute names double as the control's property names.
namespace Attr
{
inline constexpr const char* image = "1";
inline constexpr const char* code = "2";
inline constexpr const char* flag = "3";
inline constexpr const char* keyRange = "4";
inline constexpr const char* justification = "5";
inline constexpr const char* fontName = "6";
inline constexpr const char* fontHeight = "7";
inline constexpr const char* text = "8";
inline constexpr const char* targets = "9";
inline constexpr const char* note = "10";
} // namespace Attr

struct ControlDescription
{
    ControlKind kind = ControlKind::Label;
    int x = 0, y = 0, width = 50, height = 50;
    std::optional<int> image;                    // "1"
    std::optional<int> code;                     // "2" as a number
    std::optional<std::string> codeText;         // "2" kept as text (an action given as text)
    std::optional<bool> flag;                    // "3"
    std::optional<std::pair<int, int>> keyRange; // "4", each 0..127, not reordered
    std::optional<int> justification;            // "5"
    std::optional<std::string> fontName;         // "6"
    std::optional<double> fontHeight;            // "7", 0.1..10000
    std::optional<std::string> text;             // "8"
    std::optional<std::string> targets;          // "9", never "-1"
    std::optional<int> note;                     // "10"
    std::vector<ColourSetting> colours;          // in ColourSlots() order

    // The image key that "1" names, -1 when none.
    int ImageKey() const { return image.value_or(-1); }
};

struct ImageDescription
{
    std::string key; // the element name, compared as an integer
    std::vector<uint8_t> bytes;
};

// One child of the root, in document order: the control it makes (none for
// "images", unknown names and faders without an image) and the images among
// its children.
struct LayoutEntry
{
    std::optional<ControlDescription> control;
    std::vector<ImageDescription> images;
};

struct LayoutDescription
{
    int width = 600;
    int height = 250;
    std::vector<LayoutEntry> entries;
};

struct LayoutLimits
{
    XmlLimits xml;
    int maxPanelSize = 4096; // panel width and height
    int minPanelSize = 50;
    int maxControlSize = 4096; // control width and height
    int maxCoordinate = 8192;  // |x|, |y|
    size_t maxControls = 2048;
    size_t maxImages = 512;
    size_t maxImageBytes = 16u << 20;
    size_t maxTotalImageBytes = 64u << 20;
    size_t maxTextBytes = 4096;    // label text, caption, font name
    size_t maxTargetsChars = 1024; // "9" (bits of groups beyond ~3000 are not addressable)
};

enum class ReadStatus
{
    Ok,
    ParseError,  // error holds the parser's message
    NoPlayerNode // the root is not "player"
};

struct LayoutReadResult
{
    ReadStatus status = ReadStatus::ParseError;
    std::string error;
    LayoutDescription item;
};

LayoutReadResult ReadLayout(std::string_view text, const LayoutLimits& limits = {});

// Colour text as the framework reads it: every hex digit shifts in, other
// characters are skipped, the last eight digits count.
uint32_t ParseColour(std::string_view text);
std::string FormatColour(uint32_t argb);

} // namespace PlayerLayout
