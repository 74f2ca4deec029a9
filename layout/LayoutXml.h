// The XML dialect of the player layout: a small reader and writer without JUCE.
//
// The reader accepts what the layout writer produces, including element and
// attribute names that are not valid XML names (image keys such as "-12" or
// "05" and numeric attribute names), and is bounded in every dimension so that
// a hostile layout ends in an error message, never in a crash, a hang or an
// unbounded allocation. The writer formats like the framework's XML writer
// (declaration, a blank line, two-space indentation, one element per line) so
// that layouts written before stay byte-identical when written again.
//
// Pure functions; any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace PlayerLayout
{

struct XmlElement
{
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes; // document order, entities decoded
    std::string text;                                            // character data directly inside
    std::vector<XmlElement> children;

    // The first attribute with exactly this name, or null.
    const std::string* FindAttribute(std::string_view attributeName) const;
    void SetAttribute(std::string attributeName, std::string value);
};

struct XmlLimits
{
    size_t maxInputBytes = 64u << 20;
    int maxDepth = 32;
    size_t maxElements = 100000;
    size_t maxAttributesPerElement = 256;
};

struct XmlParseResult
{
    bool ok = false;
    XmlElement root;
    std::string error; // set when !ok
};

XmlParseResult ParseXml(std::string_view text, const XmlLimits& limits = {});

// "<?xml ...?>", a blank line, the element tree, a final newline.
std::string WriteXmlDocument(const XmlElement& root);

// Names are compared ignoring ASCII case.
bool NameEquals(std::string_view a, std::string_view b);

} // namespace PlayerLayout
