// Reading SFZ instruments into plain records: the preprocessor (comments,
// #define and $VARIABLE, #include) and the header and opcode structure with its
// inheritance. No engine object is built here; ZSfzImporter.cpp maps the
// opcodes onto the model.
//
// An SFZ file is text: headers in angle brackets (<control>, <global>,
// <master>, <group>, <region>) each followed by opcodes "name=value". A region
// holds what its own header sets and inherits the rest from the <group>,
// <master>, <global> and <control> headers above it.
#pragma once

#include <string>
#include <vector>

namespace sfz
{

struct Opcode
{
    std::string name;
    std::string value;
};

struct Region
{
    // Inherited opcodes first (control, global, master, group), then the
    // region's own: of two with the same name the later one holds.
    std::vector<Opcode> opcodes;
    int groupNumber = 0; // 1 for the file's first <group> header, 0 before any
    int headerLine = 0;  // line of the <region> header in the text after includes

    // The value of the last opcode named name, or nullptr.
    const std::string* Find(const std::string& name) const;
};

struct Document
{
    std::vector<Region> regions;
    std::vector<std::string> otherHeaders;       // headers the reader skips, with their opcodes ("effect")
    std::vector<std::string> undefinedVariables; // $NAMEs used but never defined, once each
    std::vector<std::string> strayText;          // words that are no header and no opcode, once each
};

// Limits that keep a hostile file from exhausting memory or the stack.
constexpr int MaxIncludeDepth = 16;
constexpr size_t MaxTextBytes = size_t{32} << 20; // after includes and substitutions
constexpr size_t MaxStoredOpcodes = size_t{4} << 20;

// Reads the file at path with its includes (relative to the including file).
// False, with error saying which file and line, when a file cannot be read, an
// include is nested too deeply or includes itself, a quote or a comment is
// never closed, or the text grows past the limits.
bool ReadFile(const std::string& path, Document& document, std::string& error);

// The note number of an SFZ note value: a number ("60") or a name ("c4",
// "c#4", "db4", middle C being c4); -1 when it is neither or outside 0..127.
int ParseNote(const std::string& value);

} // namespace sfz
