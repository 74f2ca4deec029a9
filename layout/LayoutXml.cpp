/*
 * Reads and writes the small XML used for layouts. Parser walks the text once with a position
 * index. Run skips a UTF-8 byte order mark and the prolog, then ReadElement and ReadContent
 * recurse to build a tree of XmlElement. Along the way they enforce limits on input size, depth,
 * total element count and attributes per element, and keep only the first error message. Entities
 * are decoded while reading. WriteXmlDocument re-escapes text through AppendEscaped and indents
 * children by two spaces per level.
 */
#include "layout/LayoutXml.h"

#include <cstdint>

namespace PlayerLayout
{

namespace
{

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Name characters: letters, digits, "_-:." and every byte of a multi-byte
// UTF-8 sequence, so that numeric names and non-ASCII names are accepted.
bool IsNameChar(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' ||
           u == '-' || u == ':' || u == '.' || u >= 0x80;
}

// Encodes one code point as UTF-8, turning NUL, surrogates and values past U+10FFFF into U+FFFD.
// U+00E9 becomes 0xC3 0xA9.
void AppendUtf8(std::string& out, uint32_t cp)
{
    if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    if (cp < 0x80)
        out += static_cast<char>(cp);
    else if (cp < 0x800)
    {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    else if (cp < 0x10000)
    {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    else
    {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

class Parser
{
public:
    // limits is kept by reference, so the XmlLimits must outlive the parser. ParseXml builds and
    // runs the parser in one expression.
    Parser(std::string_view input, const XmlLimits& limits) : text(input), limits(limits) {}

    XmlParseResult Run()
    {
        XmlParseResult result;
        // The size is checked before any byte is examined.
        if (text.size() > limits.maxInputBytes)
        {
            result.error = "the document is too large";
            return result;
        }
        // Skips the UTF-8 byte order mark.
        if (text.substr(0, 3) == "\xEF\xBB\xBF") pos = 3;
        if (!SkipProlog())
        {
            result.error = error;
            return result;
        }
        if (AtEnd() || Peek() != '<')
        {
            result.error = "no element found";
            return result;
        }
        // The root counts as depth 1 against maxDepth.
        if (!ReadElement(result.root, 1))
        {
            result.error = error;
            return result;
        }
        result.ok = true; // anything after the root element is ignored
        return result;
    }

private:
    std::string_view text;
    const XmlLimits& limits;
    size_t pos = 0;
    // Counts elements across the whole document, not per level.
    size_t elementCount = 0;
    std::string error;

    bool AtEnd() const { return pos >= text.size(); }
    char Peek(size_t ahead = 0) const { return pos + ahead < text.size() ? text[pos + ahead] : '\0'; }
    bool StartsWith(std::string_view s) const { return text.substr(pos, s.size()) == s; }

    // Keeps only the first message, so no later Fail can replace the original cause.
    bool Fail(std::string message)
    {
        if (error.empty()) error = std::move(message);
        return false;
    }

    void SkipSpace()
    {
        while (!AtEnd() && IsSpace(text[pos]))
            ++pos;
    }

    // Skips up to and including the terminator; false when it never comes.
    bool SkipPast(std::string_view terminator, const char* what)
    {
        const size_t found = text.find(terminator, pos);
        if (found == std::string_view::npos) return Fail(std::string("unterminated ") + what);
        pos = found + terminator.size();
        return true;
    }

    // Skips a DOCTYPE while counting square brackets, so a '>' inside an internal subset does not
    // end it. Quoted strings are jumped over whole, since they may hold brackets or '>'. A stray
    // ']' never drives the depth below zero.
    bool SkipDoctype()
    {
        pos += 9; // "<!DOCTYPE"
        int bracketDepth = 0;
        while (!AtEnd())
        {
            const char c = text[pos++];
            if (c == '[')
                ++bracketDepth;
            else if (c == ']')
                bracketDepth = bracketDepth > 0 ? bracketDepth - 1 : 0;
            else if ((c == '"' || c == '\''))
            {
                const size_t close = text.find(c, pos);
                // A quote that is never closed ends the scan as an unterminated DOCTYPE.
                if (close == std::string_view::npos) break;
                pos = close + 1;
            }
            else if (c == '>' && bracketDepth == 0)
                return true;
        }
        return Fail("unterminated DOCTYPE");
    }

    // Loops over any mix of whitespace, processing instructions, comments and DOCTYPEs before the
    // root, and returns at the first other character.
    bool SkipProlog()
    {
        for (;;)
        {
            SkipSpace();
            if (StartsWith("<?"))
            {
                if (!SkipPast("?>", "processing instruction")) return false;
            }
            else if (StartsWith("<!--"))
            {
                if (!SkipPast("-->", "comment")) return false;
            }
            else if (StartsWith("<!DOCTYPE"))
            {
                if (!SkipDoctype()) return false;
            }
            else
                return true;
        }
    }

    // May return an empty name, which every caller treats as an error.
    std::string_view ReadName()
    {
        const size_t start = pos;
        while (!AtEnd() && IsNameChar(text[pos]))
            ++pos;
        return text.substr(start, pos - start);
    }

    // Decodes one entity reference at pos ("&...;"); unknown ones are kept as text.
    void ReadEntity(std::string& out)
    {
        // Entities are short; looking further would make "&&&&..." quadratic.
        const size_t window = text.substr(pos, 16).find(';');
        // With no ';' in the next 16 bytes, the '&' is kept literally and scanning resumes just
        // after it.
        if (window == std::string_view::npos)
        {
            out += '&';
            ++pos;
            return;
        }
        const size_t semicolon = pos + window;
        // The entity is the text between '&' and ';'.
        const std::string_view entity = text.substr(pos + 1, semicolon - pos - 1);
        if (entity == "amp")
            out += '&';
        else if (entity == "lt")
            out += '<';
        else if (entity == "gt")
            out += '>';
        else if (entity == "quot")
            out += '"';
        else if (entity == "apos")
            out += '\'';
        else if (entity.size() > 1 && entity[0] == '#')
        {
            // An 'x' or 'X' after '#' selects hexadecimal digits from index 2, and decimal starts
            // at index 1 otherwise. "&#65;" and "&#x41;" both give 'A'.
            const bool hex = entity[1] == 'x' || entity[1] == 'X';
            uint32_t cp = 0;
            bool any = false;
            for (size_t i = hex ? 2 : 1; i < entity.size(); ++i)
            {
                const char c = entity[i];
                int digit = -1;
                if (c >= '0' && c <= '9')
                    digit = c - '0';
                else if (hex && c >= 'a' && c <= 'f')
                    digit = c - 'a' + 10;
                else if (hex && c >= 'A' && c <= 'F')
                    digit = c - 'A' + 10;
                if (digit < 0)
                {
                    // One bad digit makes the whole reference literal text, so "&#12a;" is kept as
                    // written.
                    any = false;
                    break;
                }
                any = true;
                cp = cp * (hex ? 16u : 10u) + static_cast<uint32_t>(digit);
                if (cp > 0x10FFFF) cp = 0x110000; // saturate: becomes U+FFFD
            }
            // Covers "&#x;", which has no digits at all.
            if (!any)
            {
                out += '&';
                ++pos;
                return;
            }
            AppendUtf8(out, cp);
        }
        else
        {
            out += '&';
            ++pos;
            return;
        }
        // Only a decoded entity moves pos past its ';'. Literal cases advance just over the '&'.
        pos = semicolon + 1;
    }

    // pos is on the opening quote. Reading runs to the same quote character, so a single-quoted
    // value may contain '"'. Entities are decoded, and '<' in a value is taken as is.
    bool ReadQuoted(std::string& out)
    {
        const char quote = text[pos++];
        while (!AtEnd() && text[pos] != quote)
        {
            if (text[pos] == '&')
                ReadEntity(out);
            else
                out += text[pos++];
        }
        if (AtEnd()) return Fail("unmatched quotes");
        ++pos;
        return true;
    }

    // Expects pos on '<'. The depth and element-count checks run before anything is read, so a
    // refused element consumes nothing.
    bool ReadElement(XmlElement& element, int depth)
    {
        if (depth > limits.maxDepth) return Fail("elements are nested too deeply");
        if (++elementCount > limits.maxElements) return Fail("too many elements");
        ++pos; // '<'
        SkipSpace();
        const std::string_view name = ReadName();
        if (name.empty()) return Fail("tag name missing");
        element.name = std::string(name);

        for (;;)
        {
            SkipSpace();
            if (AtEnd()) return Fail("unmatched tags");
            const char c = text[pos];
            // A self-closing tag ends the element with no content.
            if (c == '/' && Peek(1) == '>')
            {
                pos += 2;
                return true;
            }
            if (c == '>')
            {
                ++pos;
                return ReadContent(element, depth);
            }
            // SkipSpace accepts zero spaces, so attributes need no whitespace between them:
            // a="1"b="2" reads as two attributes.
            const std::string_view attributeName = ReadName();
            if (attributeName.empty())
                return Fail("illegal character found in " + element.name + ": '" + std::string(1, c) + "'");
            SkipSpace();
            if (Peek() != '=')
                return Fail("expected '=' after attribute '" + std::string(attributeName) + "'");
            ++pos;
            SkipSpace();
            if (Peek() != '"' && Peek() != '\'')
                return Fail("expected a quoted value for attribute '" + std::string(attributeName) + "'");
            // Checked before the value is read, so the count can reach the limit but never pass
            // it.
            if (element.attributes.size() >= limits.maxAttributesPerElement)
                return Fail("too many attributes in " + element.name);
            std::string value;
            if (!ReadQuoted(value)) return false;
            // Duplicate names are kept as separate entries, and FindAttribute returns the first.
            element.attributes.emplace_back(std::string(attributeName), std::move(value));
        }
    }

    // Gathers text (raw runs, decoded entities and CDATA) into element.text, and child elements in
    // order, until the first "</". Comments, processing instructions and other "<!" forms inside
    // content are skipped.
    bool ReadContent(XmlElement& element, int depth)
    {
        for (;;)
        {
            if (AtEnd()) return Fail("unmatched tags");
            const char c = text[pos];
            if (c == '<')
            {
                if (StartsWith("</"))
                {
                    // Like the framework's reader, the closing name is not checked.
                    const size_t close = text.find('>', pos);
                    if (close == std::string_view::npos) return Fail("unmatched tags");
                    pos = close + 1;
                    return true;
                }
                if (StartsWith("<!--"))
                {
                    if (!SkipPast("-->", "comment")) return false;
                }
                else if (StartsWith("<![CDATA["))
                {
                    pos += 9;
                    const size_t end = text.find("]]>", pos);
                    if (end == std::string_view::npos) return Fail("unterminated CDATA section");
                    // CDATA is appended verbatim, with no entity decoding.
                    element.text.append(text.substr(pos, end - pos));
                    pos = end + 3;
                }
                else if (StartsWith("<?"))
                {
                    if (!SkipPast("?>", "processing instruction")) return false;
                }
                else if (StartsWith("<!"))
                {
                    // Any other "<!" form is skipped up to the next '>'.
                    if (!SkipPast(">", "declaration")) return false;
                }
                else
                {
                    // The child is appended first so that ReadElement fills it in place.
                    element.children.emplace_back();
                    if (!ReadElement(element.children.back(), depth + 1)) return false;
                }
            }
            else if (c == '&')
                ReadEntity(element.text);
            else
            {
                // Takes a raw run up to the next markup or entity. Whitespace between children
                // therefore ends up in text.
                const size_t next = text.find_first_of("<&", pos);
                const size_t end = next == std::string_view::npos ? text.size() : next;
                element.text.append(text.substr(pos, end - pos));
                pos = end;
            }
        }
    }
};

bool IsLegalXmlChar(uint32_t c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view(" .,;:-()_+=?!$#@[]/|*%~{}'\\").find(static_cast<char>(c)) !=
               std::string_view::npos;
}

// Next code point of UTF-8 text; malformed bytes, NUL, surrogates and values
// past U+10FFFF read as U+FFFD, as the reader would decode their references.
uint32_t NextCodePoint(std::string_view s, size_t& i)
{
    const auto lead = static_cast<unsigned char>(s[i++]);
    // NUL reads as U+FFFD, matching how AppendUtf8 treats a decoded NUL reference.
    if (lead == 0) return 0xFFFD;
    if (lead < 0x80) return lead;
    int extra = 0;
    uint32_t cp = 0;
    // Lead bytes 0xC0-0xDF take one continuation byte, 0xE0-0xEF two, and 0xF0-0xF7 three. A stray
    // continuation byte or 0xF8 and above gives U+FFFD.
    if ((lead & 0xE0) == 0xC0)
    {
        extra = 1;
        cp = lead & 0x1F;
    }
    else if ((lead & 0xF0) == 0xE0)
    {
        extra = 2;
        cp = lead & 0x0F;
    }
    else if ((lead & 0xF8) == 0xF0)
    {
        extra = 3;
        cp = lead & 0x07;
    }
    else
        return 0xFFFD;
    for (int k = 0; k < extra; ++k)
    {
        // On a missing or wrong continuation, only the lead and the good continuations are
        // consumed, so the bad byte is read again as a new lead.
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 0xFFFD;
        cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    }
    if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0xFFFD;
    return cp;
}

// The framework writer's escaping: the legal ASCII set stays, the four markup
// characters become named entities, everything else a numeric reference
// (line breaks stay raw in element text).
void AppendEscaped(std::string& out, std::string_view s, bool inAttribute)
{
    for (size_t i = 0; i < s.size();)
    {
        const uint32_t c = NextCodePoint(s, i);
        if (IsLegalXmlChar(c))
            out += static_cast<char>(c);
        else if (c == '&')
            out += "&amp;";
        else if (c == '"')
            out += "&quot;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '<')
            out += "&lt;";
        else if ((c == '\n' || c == '\r') && !inAttribute)
            out += static_cast<char>(c);
        else
            out += "&#" + std::to_string(c) + ";";
    }
}

// An element with no text and no children self-closes. Otherwise text follows the start tag, each
// child goes on its own line two spaces deeper, and the closing tag sits on a new line at this
// element's indent.
void WriteElement(std::string& out, const XmlElement& element, size_t indent)
{
    out.append(indent, ' ');
    out += '<';
    out += element.name;
    for (const auto& [name, value] : element.attributes)
    {
        out += ' ';
        out += name;
        out += "=\"";
        AppendEscaped(out, value, true);
        out += '"';
    }
    if (element.children.empty() && element.text.empty())
    {
        out += "/>";
        return;
    }
    out += '>';
    if (!element.text.empty()) AppendEscaped(out, element.text, false);
    if (!element.children.empty())
    {
        for (const XmlElement& child : element.children)
        {
            out += '\n';
            WriteElement(out, child, indent + 2);
        }
        out += '\n';
        out.append(indent, ' ');
    }
    out += "</";
    out += element.name;
    out += '>';
}

} // namespace

// A linear, case-sensitive search that returns the first match. The pointer stays valid only while
// attributes is unchanged.
const std::string* XmlElement::FindAttribute(std::string_view attributeName) const
{
    for (const auto& [name, value] : attributes)
        if (name == attributeName) return &value;
    return nullptr;
}

// Replaces the first match in place, keeping attribute order, or appends a new entry.
void XmlElement::SetAttribute(std::string attributeName, std::string value)
{
    for (auto& [name, existing] : attributes)
        if (name == attributeName)
        {
            existing = std::move(value);
            return;
        }
    attributes.emplace_back(std::move(attributeName), std::move(value));
}

XmlParseResult ParseXml(std::string_view text, const XmlLimits& limits)
{
    return Parser(text, limits).Run();
}

std::string WriteXmlDocument(const XmlElement& root)
{
    // The declaration is followed by a blank line before the root.
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n";
    WriteElement(out, root, 0);
    out += '\n';
    return out;
}

// Folds ASCII letters only, so bytes at 0x80 and above must match exactly.
bool NameEquals(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

} // namespace PlayerLayout
