// The plug-in identity block: unique ID, name and vendor of a player module,
// stored in the module file itself so that a copy of the module can be given
// another identity without rebuilding it.
//
// In the file the 38-byte block follows a 16-byte marker (IdentityMarker.h):
//
//   +0   4  unique ID, four characters, read big-endian
//   +4  16  plug-in name, 8-bit text up to the first zero byte, trailing blanks removed
//   +20  1  not part of any field
//   +21 16  vendor name, same rules
//   +37  1  not part of any field
//
// Nothing here depends on JUCE; the functions keep no state and may run on any thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace valdor::identity
{

constexpr size_t MarkerSize = 16;
constexpr size_t BlockSize = 38;
constexpr size_t IdOffset = 0;
constexpr size_t NameOffset = 4;
constexpr size_t VendorOffset = 21;
constexpr size_t TextFieldSize = 16;

struct PluginIdentity
{
    uint32_t uniqueId = 0;
    std::string name;
    std::string vendor;
};

// Reads the three fields from the bytes of a block; bytes past available
// count as missing (a field cut short yields the bytes that exist).
PluginIdentity ParseBlock(const uint8_t* block, size_t available);

// The 38 bytes that the export writes: all blanks, then the first four bytes
// of idText (zero bytes after a shorter text), the name and the vendor (their
// first 16 bytes each, no terminator).
std::array<uint8_t, BlockSize> FormatBlock(const std::string& idText, const std::string& name,
                                           const std::string& vendor);

// Offsets of every occurrence of marker in data.
std::vector<size_t> FindMarkers(const uint8_t* data, size_t size, const uint8_t* marker);

// Four characters as the big-endian value used for VST2 unique IDs; "ABCD" -> 0x41424344.
uint32_t FourCharCode(const char* text);
std::string FourCharText(uint32_t code);

// The VST3 class ID derived from a VST2 unique ID and the plug-in name: the hex
// text of 'V','S','T' (processor) or 'V','S','E' (controller), of the unique ID,
// and of the first 9 name bytes with A..Z lower-cased (0 past the end), taken
// as 16 bytes in text order.
std::array<uint8_t, 16> Vst3ClassId(bool controller, uint32_t uniqueId, const std::string& name);
// The same 16 bytes as 32 upper-case hex digits.
std::string HexText(const std::array<uint8_t, 16>& id);

// Rewrites the block that follows the single marker in a file's bytes.
// Returns an error text, empty on success.
std::string PatchImage(std::vector<uint8_t>& image, const uint8_t* marker, const std::string& idText,
                       const std::string& name, const std::string& vendor);

// Reads a whole file; nullopt when it cannot be read.
std::optional<std::vector<uint8_t>> ReadFileBytes(const std::string& path);

} // namespace valdor::identity
