// A minimal JSON reader for checking `valdor info` output in tests. Numbers
// keep their text, so comparisons are exact.
#pragma once

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace json
{

struct Value
{
    enum class Kind
    {
        Null,
        Bool,
        Number,
        String,
        Array,
        Object
    };
    Kind kind = Kind::Null;
    bool boolean = false;
    std::string text; // the number's text, or the string
    std::vector<Value> items;
    std::vector<std::string> keys; // object members in file order, with their values
    std::vector<Value> values;

    bool Has(const std::string& key) const;
    const Value& operator[](const std::string& key) const; // throws when missing
    Value& operator[](const std::string& key);
    const Value& operator[](size_t index) const { return items.at(index); }
    double Number() const { return std::stod(text); }
    long long Integer() const { return std::stoll(text); }
    const std::vector<std::string>& Keys() const { return keys; }
    bool operator==(const Value& other) const;
};

// Throws std::runtime_error on malformed text or trailing garbage.
Value Parse(const std::string& text);

} // namespace json
