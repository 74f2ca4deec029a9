/*
 * Pure string helpers for the player export. One trims text to a byte budget on a UTF-8 character
 * boundary, and one checks a four-character unique ID. Two turn an instrument name into a file
 * name with an extension, and two escape text for Turtle string literals and XML. Each returns a
 * new string and keeps no state between calls.
 */
#include "identity/ExportText.h"

#include <cctype>

namespace valdor::playerexport
{

std::string CutUtf8(const std::string& text, size_t maxBytes)
{
    if (text.size() <= maxBytes) return text;
    // Here maxBytes is below text.size(), so text[end] is the first byte dropped. For example,
    // "hé" (68 C3 A9) cut to 2 bytes finds A9 at index 2, steps back to 1 and returns "h".
    size_t end = maxBytes;
    // Continuation bytes are 10xxxxxx: step back to the start of the cut character.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

std::string UniqueIdProblem(const std::string& id)
{
    bool printable = true;
    for (const char c : id)
        printable = printable && c >= 0x20 && c <= 0x7E;
    if (id.size() == 4 && printable) return {};
    return "the unique ID '" + id +
           "' is not four characters from the ASCII letters, digits and punctuation; enter four such "
           "characters";
}

std::string FileNameFor(const std::string& name)
{
    std::string file;
    for (const char c : name)
    {
        const auto byte = static_cast<unsigned char>(c);
        // Only dots at the very start are dropped: "..a.b" becomes "a.b", and a name made only of
        // dots ends as "Untitled".
        if (file.empty() && c == '.') continue;
        file += (c == '/' || c == '\\' || byte < 0x20 || byte == 0x7F) ? '_' : c;
    }
    return file.empty() ? "Untitled" : file;
}

std::string WithExtension(const std::string& path, const std::string& extension)
{
    if (path.size() >= extension.size())
    {
        bool same = true;
        // Compares the last extension.size() bytes without regard to case. "Foo.VST3" with ".vst3"
        // is returned unchanged, while "Foo" becomes "Foo.vst3".
        for (size_t i = 0; i < extension.size(); ++i)
            same =
                same && std::tolower(static_cast<unsigned char>(path[path.size() - extension.size() + i])) ==
                            std::tolower(static_cast<unsigned char>(extension[i]));
        if (same) return path;
    }
    return path + extension;
}

std::string TurtleString(const std::string& text)
{
    std::string escaped;
    for (const char c : text)
    {
        switch (c)
        {
        case '"':
            escaped += "\\\"";
            break;
        case '\\':
            escaped += "\\\\";
            break;
        case '\n':
            escaped += "\\n";
            break;
        case '\r':
            escaped += "\\r";
            break;
        case '\t':
            escaped += "\\t";
            break;
        default:
            escaped += c;
            break;
        }
    }
    return escaped;
}

std::string XmlText(const std::string& text)
{
    std::string escaped;
    for (const char c : text)
    {
        switch (c)
        {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        case '\'':
            escaped += "&apos;";
            break;
        default:
            escaped += c;
            break;
        }
    }
    return escaped;
}

} // namespace valdor::playerexport
