// Byte-level helpers of the layout format: the framework's base-64 text form
// of a byte block, number parsing that never overflows, and an image header
// probe that tells an image's pixel size before anything is decoded.
//
// Pure functions; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace PlayerLayout
{

// "<byte count>.<6-bit characters>": bits are taken from byte 0 upward, least
// significant bit first, each 6-bit value written as a character of
// ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+".
std::string EncodeBase64Block(const uint8_t* data, size_t size);

// The inverse. Characters outside '+'..'z' are skipped, characters inside it
// that are not in the alphabet count as 0, and decoding stops at the text's
// end; missing bytes stay zero. Fails (nullopt) when there is no ".", the
// count is negative or above maxBytes, or the count claims far more bytes
// than the text can carry.
std::optional<std::vector<uint8_t>> DecodeBase64Block(std::string_view text, size_t maxBytes);

// Leading white space, an optional sign, decimal digits; stops at the first
// other character; saturates at the int range. No digits give 0.
int ParseInt(std::string_view text);
// True when the trimmed text is an optional sign followed by digits only.
bool IsWholeInteger(std::string_view text);
// A decimal number; nullopt when the text does not start with one.
std::optional<double> ParseDouble(std::string_view text);
// value with 20 decimals, as the layout writes font heights.
std::string FormatDouble20(double value);

enum class ImageFormat
{
    Unknown,
    Png,
    Jpeg,
    Gif
};

struct ImageHeader
{
    ImageFormat format = ImageFormat::Unknown;
    int width = 0;
    int height = 0;
};

// Recognises the formats the framework decodes, in the order it tries them,
// and reads the size that its decoder would allocate for. Unknown format or
// an unreadable size: format Unknown.
ImageHeader ProbeImageHeader(const uint8_t* data, size_t size);

} // namespace PlayerLayout
