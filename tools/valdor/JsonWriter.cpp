/*
 * Writes JSON into the caller's string as calls arrive, with one Level per open object or array
 * recording whether it holds anything yet. Each key and each value first goes through BeforeValue,
 * which adds the comma and a new indented line unless the value follows a key. Close puts the
 * bracket on its own line only for a non-empty container and ends the text with a newline once the
 * outermost one closes. Quoted escapes strings, keeping well-formed UTF-8 and replacing any other
 * byte above 127.
 */
#include "JsonWriter.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>

namespace valdor
{
namespace
{

// Length of the valid UTF-8 sequence at text[i], or 0 when the bytes there are not one.
size_t Utf8SequenceLength(std::string_view text, size_t i)
{
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    size_t length;
    uint32_t codePoint;
    // Lead bytes C0 and C1 would only start overlong forms, and F5 and above only values past
    // U+10FFFF, so they are rejected here.
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2, codePoint = lead & 0x1F;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3, codePoint = lead & 0x0F;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4, codePoint = lead & 0x07;
    else
        return 0;
    // A sequence cut off by the end of the text is invalid rather than read past it.
    if (i + length > text.size()) return 0;
    for (size_t k = 1; k < length; ++k)
    {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        // For E2 82 AC: 0x02, then 0x02 << 6 | 0x02 = 0x82, then 0x82 << 6 | 0x2C = 0x20AC, which
        // is at least 0x800, so the length is 3.
        codePoint = codePoint << 6 | (byte(i + k) & 0x3F);
    }
    // Overlong forms, surrogates and values beyond Unicode are not text.
    const uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (codePoint < smallest[length] || (codePoint >= 0xD800 && codePoint <= 0xDFFF) || codePoint > 0x10FFFF)
        return 0;
    return length;
}

} // namespace

void JsonWriter::NewLine()
{
    out += '\n';
    // Two spaces per open level; Close pops its level first, so the closing bracket is indented to
    // its parent's depth.
    out.append(2 * levels.size(), ' ');
}

void JsonWriter::BeforeValue()
{
    // A value right after a key stays on the key's line, with no comma.
    if (afterKey)
    {
        afterKey = false;
        return;
    }
    // A top-level value needs no separator.
    if (levels.empty()) return;
    if (!levels.back().empty) out += ',';
    levels.back().empty = false;
    NewLine();
}

void JsonWriter::Open(char bracket)
{
    BeforeValue();
    out += bracket;
    levels.push_back({});
}

void JsonWriter::Close(char bracket)
{
    const bool empty = levels.back().empty;
    levels.pop_back();
    if (!empty) NewLine();
    out += bracket;
    // Only the outermost close ends the document with a newline.
    if (levels.empty()) out += '\n';
}

void JsonWriter::Key(std::string_view key)
{
    BeforeValue();
    Quoted(key);
    out += ": ";
    afterKey = true;
}

void JsonWriter::String(std::string_view text)
{
    BeforeValue();
    Quoted(text);
}

void JsonWriter::Quoted(std::string_view text)
{
    out += '"';
    for (size_t i = 0; i < text.size();)
    {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80)
        {
            // Valid UTF-8 passes through; stray bytes (a hostile file's names) become U+FFFD.
            const size_t length = Utf8SequenceLength(text, i);
            if (length)
                out.append(text.substr(i, length));
            else
                out += "\\ufffd";
            i += length ? length : 1;
            continue;
        }
        if (c == '"' || c == '\\')
        {
            out += '\\';
            out += static_cast<char>(c);
        }
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else if (c < 0x20 || c == 0x7F)
        {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        }
        else
            out += static_cast<char>(c);
        ++i;
    }
    out += '"';
}

void JsonWriter::Bool(bool value)
{
    BeforeValue();
    out += value ? "true" : "false";
}

void JsonWriter::Int(int64_t value)
{
    BeforeValue();
    out += std::to_string(value);
}

void JsonWriter::UInt(uint64_t value)
{
    BeforeValue();
    out += std::to_string(value);
}

void JsonWriter::Float(float value)
{
    BeforeValue();
    if (!std::isfinite(value))
    {
        out += "null";
        return;
    }
    char text[32];
    // Nine significant digits read back as the same float32: 0.1f prints as 0.100000001.
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    out += text;
}

} // namespace valdor
