// A small streaming JSON writer with two-space indentation, for `valdor info`.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace valdor
{

// Appends to a string. Keys and values must alternate correctly inside objects;
// the writer adds the separators and the indentation.
class JsonWriter
{
public:
    explicit JsonWriter(std::string& out) : out(out) {}

    void BeginObject() { Open('{'); }
    void EndObject() { Close('}'); }
    void BeginArray() { Open('['); }
    void EndArray() { Close(']'); }
    void Key(std::string_view key);

    void String(std::string_view text);
    void Bool(bool value);
    void Int(int64_t value);
    void UInt(uint64_t value);
    // Enough digits to read back the same float32; null when not finite.
    void Float(float value);

    // Key and value in one call.
    template <typename T> void Field(std::string_view key, T value)
    {
        Key(key);
        Value(value);
    }

private:
    void Value(std::string_view v) { String(v); }
    void Value(const std::string& v) { String(v); }
    void Value(const char* v) { String(v); }
    void Value(bool v) { Bool(v); }
    void Value(int32_t v) { Int(v); }
    void Value(int64_t v) { Int(v); }
    void Value(uint32_t v) { UInt(v); }
    void Value(uint64_t v) { UInt(v); }
    void Value(float v) { Float(v); }

    void Open(char bracket);
    void Close(char bracket);
    void BeforeValue();
    void NewLine();
    void Quoted(std::string_view text);

    struct Level
    {
        bool empty = true;
    };
    std::string& out;
    std::vector<Level> levels;
    bool afterKey = false;
};

} // namespace valdor
