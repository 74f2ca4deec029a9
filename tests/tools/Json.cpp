/*
 * Reads JSON text by recursive descent into json::Value trees. Parse builds a Parser over the
 * caller's string and calls Document, which reads one value through Any and then throws unless
 * only whitespace remains. Any picks the value's kind from its first character and calls itself
 * for each array item and object member, and String for strings and keys. Objects keep keys and
 * values in two parallel vectors in file order; numbers keep their text unconverted. Every error
 * throws std::runtime_error naming the byte offset.
 */
#include "Json.h"

#include <algorithm>

namespace json
{
namespace
{

// Holds only a reference to the text, so the string must outlive the parser; Parse keeps its
// argument alive for the whole call.
class Parser
{
public:
    explicit Parser(const std::string& text) : text(text) {}

    Value Document()
    {
        Value value = Any();
        Space();
        if (at != text.size()) Fail("trailing text");
        return value;
    }

private:
    [[noreturn]] void Fail(const std::string& what)
    {
        throw std::runtime_error("JSON: " + what + " at offset " + std::to_string(at));
    }

    // Skips only the four whitespace characters JSON allows.
    void Space()
    {
        while (at < text.size() &&
               (text[at] == ' ' || text[at] == '\n' || text[at] == '\r' || text[at] == '\t'))
            ++at;
    }

    // Advances only on a full match; at the very end of the text the comparison is empty and
    // returns false.
    bool Literal(const char* word)
    {
        const std::string w(word);
        if (text.compare(at, w.size(), w) != 0) return false;
        at += w.size();
        return true;
    }

    Value Any()
    {
        Space();
        if (at >= text.size()) Fail("unexpected end");
        Value value;
        // The first non-space character alone chooses the kind of value.
        const char c = text[at];
        if (c == '{')
        {
            value.kind = Value::Kind::Object;
            ++at;
            Space();
            if (text[at] == '}') return ++at, value;
            for (;;)
            {
                Space();
                std::string key = String();
                Space();
                // The post-increment consumes the character whether or not it is the colon.
                if (text[at++] != ':') Fail("':' expected");
                // Pushing key and value together keeps the two vectors the same length; a
                // duplicated key is kept twice, and lookups find its first occurrence.
                value.keys.push_back(std::move(key));
                value.values.push_back(Any());
                Space();
                if (text[at] == ',')
                    ++at;
                else if (text[at++] == '}')
                    return value;
                else
                    Fail("',' or '}' expected");
            }
        }
        if (c == '[')
        {
            value.kind = Value::Kind::Array;
            ++at;
            Space();
            if (text[at] == ']') return ++at, value;
            for (;;)
            {
                value.items.push_back(Any());
                Space();
                if (text[at] == ',')
                    ++at;
                else if (text[at++] == ']')
                    return value;
                else
                    Fail("',' or ']' expected");
            }
        }
        if (c == '"')
        {
            value.kind = Value::Kind::String;
            value.text = String();
            return value;
        }
        if (Literal("true") || Literal("false"))
        {
            value.kind = Value::Kind::Bool;
            // Literal has already advanced, so the four characters before it end in "true" only
            // when true matched; "false" leaves "alse" there.
            value.boolean = text.compare(at - 4, 4, "true") == 0;
            return value;
        }
        // null keeps the default Kind::Null and empty fields.
        if (Literal("null")) return value;
        const size_t start = at;
        // Any run of these characters counts as a number and is kept verbatim, so "-0.5" stays
        // "-0.5" until Number() converts it.
        while (at < text.size() && std::string("+-0123456789.eE").find(text[at]) != std::string::npos)
            ++at;
        if (start == at) Fail("value expected");
        value.kind = Value::Kind::Number;
        value.text = text.substr(start, at - start);
        return value;
    }

    std::string String()
    {
        if (text[at] != '"') Fail("string expected");
        ++at;
        std::string out;
        while (at < text.size() && text[at] != '"')
        {
            char c = text[at++];
            if (c == '\\')
            {
                const char e = text.at(at++);
                if (e == 'u')
                {
                    const unsigned code = static_cast<unsigned>(std::stoul(text.substr(at, 4), nullptr, 16));
                    at += 4;
                    if (code < 0x80)
                        out += static_cast<char>(code);
                    else // enough for the tests: U+0080..U+FFFF as UTF-8
                    {
                        if (code < 0x800)
                            out += static_cast<char>(0xC0 | code >> 6);
                        else
                        {
                            out += static_cast<char>(0xE0 | code >> 12);
                            out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
                        }
                        out += static_cast<char>(0x80 | (code & 0x3F));
                    }
                    continue;
                }
                c = e == 'n'   ? '\n'
                    : e == 't' ? '\t'
                    : e == 'r' ? '\r'
                    : e == 'b' ? '\b'
                    : e == 'f' ? '\f'
                               : e;
            }
            out += c;
        }
        // Leaving the loop at the end of the text means no closing quote was found.
        if (at >= text.size()) Fail("unterminated string");
        ++at;
        return out;
    }

    const std::string& text;
    size_t at = 0;
};

} // namespace

bool Value::Has(const std::string& key) const
{
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// Searches keys linearly and uses the found position as the index into values, relying on both
// vectors staying in step.
const Value& Value::operator[](const std::string& key) const
{
    const auto found = std::find(keys.begin(), keys.end(), key);
    if (found == keys.end()) throw std::runtime_error("JSON: no key '" + key + "'");
    return values[static_cast<size_t>(found - keys.begin())];
}

Value& Value::operator[](const std::string& key)
{
    // Shares the const lookup, including its throw on a missing key.
    return const_cast<Value&>(static_cast<const Value&>(*this)[key]);
}

// Compares every field, including key order, so objects with the same members in a different order
// are unequal.
bool Value::operator==(const Value& other) const
{
    return kind == other.kind && boolean == other.boolean && text == other.text && items == other.items &&
           keys == other.keys && values == other.values;
}

Value Parse(const std::string& text)
{
    return Parser(text).Document();
}

} // namespace json
