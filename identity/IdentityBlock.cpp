/*
 * Reads, builds, finds and rewrites the identity block laid out in the header, and derives the
 * VST3 class ID and its hex text from a unique ID and a name. PatchImage is the write path:
 * FindMarkers locates the marker in a file's bytes, FormatBlock makes the 38 new bytes, and these
 * overwrite the bytes after the marker. ParseBlock is the read path over the same offsets.
 * ReadFileBytes supplies whole-file images for such patching.
 */
#include "identity/IdentityBlock.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace valdor::identity
{

namespace
{

std::string ReadTextField(const uint8_t* block, size_t available, size_t offset)
{
    std::string text;
    // Stops at the end of the 16-byte field, the end of the available bytes or a zero byte,
    // whichever comes first. The trim then removes the blank padding that FormatBlock writes, so a
    // 13-byte name padded with three blanks reads back as its 13 bytes.
    for (size_t i = offset; i < offset + TextFieldSize && i < available && block[i] != 0; ++i)
        text.push_back(static_cast<char>(block[i]));
    while (!text.empty() &&
           (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
        text.pop_back();
    return text;
}

} // namespace

PluginIdentity ParseBlock(const uint8_t* block, size_t available)
{
    PluginIdentity identity;
    for (size_t i = 0; i < 4; ++i)
        identity.uniqueId = (identity.uniqueId << 8) | (IdOffset + i < available ? block[IdOffset + i] : 0u);
    identity.name = ReadTextField(block, available, NameOffset);
    identity.vendor = ReadTextField(block, available, VendorOffset);
    return identity;
}

std::array<uint8_t, BlockSize> FormatBlock(const std::string& idText, const std::string& name,
                                           const std::string& vendor)
{
    std::array<uint8_t, BlockSize> block;
    // Blanks fill the two unused bytes and pad short names and vendors. ParseBlock trims them
    // again, so trailing blanks of a name do not survive a round trip.
    block.fill(' ');
    for (size_t i = 0; i < 4; ++i)
        block[IdOffset + i] = i < idText.size() ? static_cast<uint8_t>(idText[i]) : 0;
    std::copy_n(name.begin(), std::min(name.size(), TextFieldSize), block.begin() + NameOffset);
    std::copy_n(vendor.begin(), std::min(vendor.size(), TextFieldSize), block.begin() + VendorOffset);
    return block;
}

std::vector<size_t> FindMarkers(const uint8_t* data, size_t size, const uint8_t* marker)
{
    std::vector<size_t> found;
    const uint8_t* end = data + size;
    const uint8_t* at = data;
    while (true)
    {
        at = std::search(at, end, marker, marker + MarkerSize);
        if (at == end) break;
        found.push_back(static_cast<size_t>(at - data));
        // Advancing one byte, rather than past the whole match, also reports overlapping
        // occurrences.
        ++at;
    }
    return found;
}

uint32_t FourCharCode(const char* text)
{
    uint32_t code = 0;
    for (int i = 0; i < 4; ++i)
        code = (code << 8) | static_cast<uint8_t>(text[i]);
    return code;
}

std::string FourCharText(uint32_t code)
{
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8)
        text.push_back(static_cast<char>((code >> shift) & 0xff));
    return text;
}

std::array<uint8_t, 16> Vst3ClassId(bool controller, uint32_t uniqueId, const std::string& name)
{
    // Bytes 0..2: 'V','S','T' or 'V','S','E'; 3..6: the unique ID, big-endian;
    // 7..15: the first 9 name bytes, lower-cased, zero-padded. This is exactly
    // the hex text "%06X%08X%02X..." read back two digits per byte.
    std::array<uint8_t, 16> id{};
    id[0] = 'V';
    id[1] = 'S';
    id[2] = controller ? 'E' : 'T';
    for (int i = 0; i < 4; ++i)
        id[3 + i] = static_cast<uint8_t>(uniqueId >> (24 - 8 * i));
    for (size_t i = 0; i < 9; ++i)
    {
        uint8_t c = i < name.size() ? static_cast<uint8_t>(name[i]) : 0;
        if (c >= 'A' && c <= 'Z') c = static_cast<uint8_t>(c + ('a' - 'A'));
        id[7 + i] = c;
    }
    return id;
}

std::string HexText(const std::array<uint8_t, 16>& id)
{
    std::string text;
    char digits[3];
    for (uint8_t byte : id)
    {
        std::snprintf(digits, sizeof digits, "%02X", byte);
        text += digits;
    }
    return text;
}

std::string PatchImage(std::vector<uint8_t>& image, const uint8_t* marker, const std::string& idText,
                       const std::string& name, const std::string& vendor)
{
    const std::vector<size_t> markers = FindMarkers(image.data(), image.size(), marker);
    // All checks come before any write, so the image changes only when exactly one marker exists
    // and all 38 block bytes lie inside the image.
    if (markers.empty()) return "no identity block found";
    if (markers.size() > 1) return "more than one identity marker found";
    const size_t at = markers.front() + MarkerSize;
    if (at + BlockSize > image.size()) return "identity block cut short";
    const auto block = FormatBlock(idText, name, vendor);
    std::copy(block.begin(), block.end(), image.begin() + static_cast<std::ptrdiff_t>(at));
    return {};
}

std::optional<std::vector<uint8_t>> ReadFileBytes(const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return std::nullopt;
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + got);
    // The loop ends when fread returns 0, both at end of file and on error; ferror tells the two
    // apart, and the file is closed on both paths.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) return std::nullopt;
    return bytes;
}

} // namespace valdor::identity
