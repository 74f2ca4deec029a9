/*
 * Offers standalone codecs used by the layout reader. EncodeBase64Block and DecodeBase64Block
 * convert between a byte block and a counted text of 6-bit characters, packed least significant
 * bit first. ParseInt, IsWholeInteger, ParseDouble and FormatDouble20 handle numbers without
 * overflow or exceptions. ProbeImageHeader picks PNG, JPEG or GIF by their first bytes and hands
 * over to a per-format probe, which reads only headers to find the pixel size.
 */
#include "layout/LayoutCodec.h"

#include <charconv>
#include <climits>
#include <cmath>

namespace PlayerLayout
{

namespace
{

// Position in this string is the 6-bit value, so '.' encodes 0 and '+' encodes 63.
constexpr char encodingTable[] = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";

// Indexed by character - '+'; characters of that range outside the alphabet decode as 0.
constexpr uint8_t decodingTable[] = {
    63, 0,  0,  0,  0,  53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 0,  0,  0,  0,  0,  0,  0,  1,  2,  3,  4, 5,
    6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 0,  0,  0,  0,  0, 0,
    27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52};

// Only space, tab, newline and carriage return are trimmed.
std::string_view Trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

uint32_t BigEndian32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

ImageHeader ProbePng(const uint8_t* data, size_t size)
{
    // Signature (8), then the IHDR chunk: length (4), "IHDR", width (4), height (4).
    if (size < 24 || std::string_view(reinterpret_cast<const char*>(data + 12), 4) != "IHDR") return {};
    // The width and height are stored most significant byte first at offsets 16 and 20, right
    // after the "IHDR" type.
    const uint32_t width = BigEndian32(data + 16), height = BigEndian32(data + 20);
    // Sizes that would not fit an int, and zero sizes, give an Unknown header.
    if (width == 0 || height == 0 || width > INT_MAX || height > INT_MAX) return {};
    return {ImageFormat::Png, static_cast<int>(width), static_cast<int>(height)};
}

ImageHeader ProbeJpeg(const uint8_t* data, size_t size)
{
    // Walk the marker segments up to the first start-of-frame, which holds the size.
    size_t p = 2;
    // The scan starts after the two-byte start-of-image marker; bytes between segments that are
    // not 0xFF are skipped one at a time.
    while (p + 1 < size)
    {
        if (data[p] != 0xFF)
        {
            ++p;
            continue;
        }
        const uint8_t marker = data[p + 1];
        // A repeated 0xFF is fill before the actual marker code.
        if (marker == 0xFF)
        {
            ++p;
            continue;
        }
        // p now points at the segment's two-byte, big-endian length, which counts itself.
        p += 2;
        // Marker 0x01 and the restart and start-of-image markers 0xD0 to 0xD8 stand alone, so
        // scanning goes on right after them.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue; // no length field
        if (marker == 0xD9 || marker == 0xDA || p + 2 > size) return {};    // end or scan before a frame
        const size_t length = (size_t(data[p]) << 8) | data[p + 1];
        // Markers 0xC0 to 0xCF are frame headers, except 0xC4 (Huffman tables), 0xC8 and 0xCC
        // (arithmetic-coding conditioning).
        const bool startOfFrame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (startOfFrame)
        {
            if (p + 7 > size) return {};
            // After the length comes one precision byte, then the height and the width, both
            // big-endian.
            const int height = (data[p + 3] << 8) | data[p + 4];
            const int width = (data[p + 5] << 8) | data[p + 6];
            if (width == 0 || height == 0) return {};
            return {ImageFormat::Jpeg, width, height};
        }
        // A length below 2 would not move p past the length field itself, so it is refused rather
        // than looped on.
        if (length < 2) return {};
        p += length;
    }
    return {};
}

// Follows the framework's GIF reader up to the first image descriptor, whose
// size (not the logical screen's) is what it allocates.
ImageHeader ProbeGif(const uint8_t* data, size_t size)
{
    // Thirteen bytes cover the signature and the logical screen descriptor.
    if (size < 13 || (std::string_view(reinterpret_cast<const char*>(data), 6) != "GIF87a" &&
                      std::string_view(reinterpret_cast<const char*>(data), 6) != "GIF89a"))
        return {};
    // A zero logical screen width (bytes 6 and 7) or height (bytes 8 and 9) is refused before any
    // image descriptor is looked at.
    if ((data[6] | data[7]) == 0 || (data[8] | data[9]) == 0) return {};
    size_t p = 13;
    // The low three bits n of the packed byte give a global colour table of 2 << n entries, 3
    // bytes each. For example, n = 7 skips 768 bytes.
    if (data[10] & 0x80) p += 3 * (size_t(2) << (data[10] & 7));
    // Reads one data sub-block, a count byte followed by that many bytes. It returns the count, 0
    // for the terminator, or -1 when the data runs out.
    auto readBlock = [&]() -> int
    {
        if (p >= size) return -1;
        const int n = data[p++];
        if (n == 0) return 0;
        if (p + n > size)
        {
            p = size;
            return -1;
        }
        p += n;
        return n;
    };
    for (;;)
    {
        // Running out of data before an image descriptor gives Unknown.
        if (p >= size) return {};
        const uint8_t introducer = data[p++];
        // The trailer ';' ends the stream before any image.
        if (introducer == ';') return {};
        if (introducer == '!')
        {
            if (p >= size) return {};
            const uint8_t type = data[p++];
            // A graphic control extension's first sub-block is read on its own; the sub-blocks
            // that follow are then skipped up to the zero terminator.
            if (type == 0xF9 && readBlock() < 0) continue;
            int n;
            do
                n = readBlock();
            while (n > 0);
            if (n < 0) return {};
            continue;
        }
        // Other bytes are skipped one at a time until an image descriptor ',' appears.
        if (introducer != ',') continue;
        if (p + 9 > size) return {};
        // The descriptor holds left and top first, then width and height, each little-endian.
        const int width = data[p + 4] | (data[p + 5] << 8);
        const int height = data[p + 6] | (data[p + 7] << 8);
        if (width == 0 || height == 0) return {};
        return {ImageFormat::Gif, width, height};
    }
}

} // namespace

std::string EncodeBase64Block(const uint8_t* data, size_t size)
{
    // The byte count is written in decimal ahead of the dot.
    std::string out = std::to_string(size) + ".";
    // Rounds the bit count up to whole 6-bit characters. For example, 2 bytes (16 bits) give 3
    // characters.
    const size_t chars = (size * 8 + 5) / 6;
    out.reserve(out.size() + chars);
    uint32_t accumulator = 0;
    int bits = 0;
    size_t next = 0;
    for (size_t i = 0; i < chars; ++i)
    {
        // A byte is loaded only when fewer than 6 bits are pending; after the last byte, the final
        // character carries the leftover bits padded with zeros.
        if (bits < 6 && next < size)
        {
            accumulator |= uint32_t(data[next++]) << bits;
            bits += 8;
        }
        out += encodingTable[accumulator & 63];
        accumulator >>= 6;
        bits -= 6;
    }
    return out;
}

std::optional<std::vector<uint8_t>> DecodeBase64Block(std::string_view text, size_t maxBytes)
{
    // Text without a dot is refused outright.
    const size_t dot = text.find('.');
    if (dot == std::string_view::npos) return std::nullopt;
    const std::string_view count = Trim(text.substr(0, dot));
    size_t size = 0;
    // An empty count means 0 bytes; a leading '-' refuses the block.
    if (!count.empty() && count.front() != '-')
    {
        // Like the framework: leading digits count, the rest is ignored.
        for (char c : count.substr(count.front() == '+' ? 1 : 0))
        {
            if (c < '0' || c > '9') break;
            size = size * 10 + size_t(c - '0');
            // The check runs after each digit, so an overlong count stops before it can overflow
            // size.
            if (size > maxBytes) return std::nullopt;
        }
    }
    else if (!count.empty())
        return std::nullopt; // negative
    const std::string_view payload = text.substr(dot + 1);
    // Allows a margin over the text's capacity. For example, 16 characters allow up to 16/8*6+8 =
    // 20 bytes, though they carry 12.
    if (size > payload.size() / 8 * 6 + 8) return std::nullopt; // claims far more than the text carries

    // Bytes the text does not reach stay zero.
    std::vector<uint8_t> bytes(size, 0);
    size_t out = 0;
    uint32_t accumulator = 0;
    int bits = 0;
    for (char ch : payload)
    {
        if (out >= size) break;
        // The offset makes '+' index 0 of the table; characters before '+' or after its end are
        // skipped.
        const int index = static_cast<unsigned char>(ch) - '+';
        if (index < 0 || index >= static_cast<int>(sizeof decodingTable)) continue;
        accumulator |= uint32_t(decodingTable[index]) << bits;
        bits += 6;
        // A whole byte is written as soon as 8 bits are pending, lowest bits first, mirroring the
        // encoder.
        if (bits >= 8)
        {
            bytes[out++] = static_cast<uint8_t>(accumulator & 0xFF);
            accumulator >>= 8;
            bits -= 8;
        }
    }
    // Leftover bits of fewer than 8 become one more byte when the count asks for it.
    if (bits > 0 && out < size) bytes[out] = static_cast<uint8_t>(accumulator & 0xFF);
    return bytes;
}

int ParseInt(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r'))
        ++i;
    bool negative = false;
    // Only one sign character is taken.
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    {
        value = value * 10 + (text[i] - '0');
        // Saturating at INT_MAX + 1 keeps the value from overflowing, and still lets "-2147483648"
        // give INT_MIN once negated.
        if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) value = -value;
    // Positive values above the range become INT_MAX; for example, "99999999999" gives INT_MAX.
    if (value > INT_MAX) value = INT_MAX;
    return static_cast<int>(value);
}

bool IsWholeInteger(std::string_view text)
{
    text = Trim(text);
    // A lone sign is refused, because nothing is left once it is removed.
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

std::optional<double> ParseDouble(std::string_view text)
{
    text = Trim(text);
    // std::from_chars does not accept a leading '+', so it is removed here.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error == std::errc::result_out_of_range)
    {
        // Overflow or underflow: keep the sign and the magnitude's direction.
        const bool negative = !text.empty() && text.front() == '-';
        // A '-' after the exponent letter is taken to mean a result too small to represent. For
        // example, "1e-400" gives 0.0, and "-1e400" gives -1e308.
        const bool tiny = text.find_first_of("eE") != std::string_view::npos &&
                          text.find('-', text.find_first_of("eE")) != std::string_view::npos;
        return tiny ? 0.0 : (negative ? -1e308 : 1e308);
    }
    // from_chars also reads "inf" and "nan", which this check rejects along with text that starts
    // with no number.
    if (error != std::errc() || !std::isfinite(value)) return std::nullopt;
    (void)end;
    return value;
}

std::string FormatDouble20(double value)
{
    // 400 characters hold the longest fixed form of any finite double, about 309 integer digits
    // plus 20 decimals.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 20);
    // Non-finite values and other failures give zero.
    if (result.ec != std::errc()) return "0.00000000000000000000";
    return std::string(buffer, result.ptr);
}

ImageHeader ProbeImageHeader(const uint8_t* data, size_t size)
{
    // The framework needs more than 4 bytes and tries PNG, JPEG, GIF in turn.
    if (data == nullptr || size <= 4) return {};
    // PNG is recognised by "PNG" in bytes 1 to 3.
    if (data[1] == 'P' && data[2] == 'N' && data[3] == 'G') return ProbePng(data, size);
    // JPEG additionally needs 24 bytes.
    if (size >= 24 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) return ProbeJpeg(data, size);
    if (data[0] == 'G' && data[1] == 'I' && data[2] == 'F') return ProbeGif(data, size);
    return {};
}

} // namespace PlayerLayout
