/*
 * Turns a layout image's bytes into 0xAARRGGBB pixels. DecodeImage probes the header and checks it
 * with HeaderFits before any pixel buffer exists, then dispatches on the probed format to
 * DecodePng, DecodeJpeg or GifDecoder. Each decoder checks that the size the data itself reports
 * matches the probed width and height, so the buffer sized from the header is exactly the one that
 * gets filled. Every failure comes back as nullopt; libjpeg's fatal errors reach DecodeJpegInto by
 * longjmp instead of ending the process.
 */
#include "layout/LayoutImageDecoder.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <jpeglib.h>
#include <png.h>

namespace PlayerLayout
{

namespace
{

// Uses libpng's simplified API. begin_read parses the header from memory, the dimensions are
// compared with the probed header, and finish_read then converts whatever the stored format is
// into BGRA in the caller's buffer.
std::optional<DecodedImage> DecodePng(const uint8_t* data, size_t size, const ImageHeader& header)
{
    // The simplified API expects every field except version to be zero before begin_read.
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, size)) return std::nullopt;
    if (static_cast<int>(image.width) != header.width || static_cast<int>(image.height) != header.height)
    {
        png_image_free(&image);
        return std::nullopt;
    }
    DecodedImage decoded;
    decoded.format = ImageFormat::Png;
    decoded.width = header.width;
    decoded.height = header.height;
    // This is read before format is overwritten below, so it records whether the file itself
    // carries alpha even though the output is always BGRA.
    decoded.hasAlpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    // BGRA bytes read as a little-endian word are 0xAARRGGBB.
    image.format = PNG_FORMAT_BGRA;
    // One uint32_t holds each 4-byte BGRA pixel. The row stride of 0 passed below lets libpng
    // compute packed rows of width * 4 bytes.
    decoded.pixels.resize(static_cast<size_t>(decoded.width) * static_cast<size_t>(decoded.height));
    if (!png_image_finish_read(&image, nullptr, decoded.pixels.data(), 0, nullptr))
    {
        png_image_free(&image);
        return std::nullopt;
    }
    return decoded;
}

// The manager comes first so that info->err, which points at it, can be cast back to the whole
// struct to reach jump.
struct JpegError
{
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// The manager comes first for the same cast-back reason as JpegError, here to reach maxScans.
struct JpegProgress
{
    jpeg_progress_mgr manager;
    int maxScans;
};

// Installed as error_exit, which libjpeg expects never to return. It jumps back to the setjmp in
// DecodeJpegInto.
[[noreturn]] void JpegFail(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

// These replace the default handlers so that warnings and messages are dropped rather than
// printed.
void JpegSilent(j_common_ptr, int) {}
void JpegNoMessage(j_common_ptr) {}

// Progressive files with thousands of tiny scans take forever; stop them.
void JpegProgressCheck(j_common_ptr info)
{
    // libjpeg calls the progress hook for compressors too, so the cast to the decompressor struct
    // happens only when is_decompressor is set. With maxScans 500, starting scan 501 fails.
    if (info->is_decompressor)
    {
        auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
        auto* progress = reinterpret_cast<JpegProgress*>(info->progress);
        if (decompress->input_scan_number > progress->maxScans) JpegFail(info);
    }
}

// libjpeg reports errors by longjmp back here; the buffers that change after
// setjmp (decoded, row) belong to the caller.
bool DecodeJpegInto(const uint8_t* data, size_t size, const ImageLimits& limits, DecodedImage& decoded,
                    std::vector<uint8_t>& row)
{
    jpeg_decompress_struct info;
    JpegError error;
    JpegProgress progress;
    // jpeg_std_error fills in defaults, and the overrides that follow replace the exit and output
    // handlers.
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = JpegFail;
    error.manager.emit_message = JpegSilent;
    error.manager.output_message = JpegNoMessage;
    // setjmp returns 0 on the first pass and 1 when JpegFail jumps here. Destroying the object
    // then releases whatever libjpeg had allocated up to that point.
    if (setjmp(error.jump))
    {
        jpeg_destroy_decompress(&info);
        return false;
    }
    // Creation comes after setjmp, so an error raised while creating also lands in the handler
    // above.
    jpeg_create_decompress(&info);
    // Caps libjpeg's memory manager at 256 MiB (256 << 20 bytes).
    info.mem->max_memory_to_use = 256l << 20;
    progress.manager.progress_monitor = JpegProgressCheck;
    progress.maxScans = limits.maxJpegScans;
    info.progress = &progress.manager;
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    // Passing TRUE demands an image rather than a tables-only stream. Header errors end at the
    // setjmp.
    jpeg_read_header(&info, TRUE);
    if (static_cast<int>(info.image_width) != decoded.width ||
        static_cast<int>(info.image_height) != decoded.height)
    {
        jpeg_destroy_decompress(&info);
        return false;
    }
    // Asks for RGB whatever the file's colour space. The check after start_decompress confirms
    // three components and the expected width, so each scanline fits the width * 3 row buffer.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    if (info.output_components != 3 || static_cast<int>(info.output_width) != decoded.width)
    {
        jpeg_destroy_decompress(&info);
        return false;
    }
    row.resize(static_cast<size_t>(decoded.width) * 3);
    while (info.output_scanline < info.output_height)
    {
        JSAMPROW rows[1] = {row.data()};
        // Captured before the read, because jpeg_read_scanlines advances output_scanline.
        const JDIMENSION y = info.output_scanline;
        // A short read ends the loop, and rows never reached keep the opaque black fill from
        // DecodeJpeg.
        if (jpeg_read_scanlines(&info, rows, 1) != 1) break;
        uint32_t* out = decoded.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(decoded.width);
        for (int x = 0; x < decoded.width; ++x)
        {
            const uint8_t* rgb = row.data() + 3 * x;
            // Packs R, G and B under full alpha. Bytes 0x12, 0x34, 0x56 give 0xFF123456.
            out[x] = 0xFF000000u | (uint32_t(rgb[0]) << 16) | (uint32_t(rgb[1]) << 8) | rgb[2];
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

// Allocates the output and fills it with opaque black before calling DecodeJpegInto. The buffers
// live outside the function that calls setjmp.
std::optional<DecodedImage> DecodeJpeg(const uint8_t* data, size_t size, const ImageHeader& header,
                                       const ImageLimits& limits)
{
    DecodedImage decoded;
    decoded.format = ImageFormat::Jpeg;
    decoded.width = header.width;
    decoded.height = header.height;
    decoded.pixels.assign(static_cast<size_t>(header.width) * static_cast<size_t>(header.height),
                          0xFF000000u);
    std::vector<uint8_t> row;
    if (!DecodeJpegInto(data, size, limits, decoded, row)) return std::nullopt;
    return decoded;
}

// GIF: the first image of the file, as the framework's reader takes it.
class GifDecoder
{
public:
    GifDecoder(const uint8_t* bytes, size_t length) : data(bytes), size(length) {}

    // Walks the GIF block stream from offset 13, which is past the 6-byte signature and the 7-byte
    // logical screen descriptor. Graphic control extensions set the transparent index, every
    // extension is skipped by its sub-blocks, and the first image descriptor is decoded. A trailer
    // (';') or the end of data before any image yields nullopt. Any other byte is stepped over one
    // at a time.
    std::optional<DecodedImage> Decode(const ImageHeader& header)
    {
        size_t p = 13;
        // Entries not filled read as opaque black, so indices past a short colour table still map
        // to a colour.
        std::vector<uint32_t> palette(256, 0xFF000000u);
        // Bit 7 of the packed screen byte flags a global table of 2 << (low 3 bits) entries. Low
        // bits 7 give 256 entries, and 0 gives 2.
        if (data[10] & 0x80) p = ReadPalette(p, size_t(2) << (data[10] & 7), palette);
        int transparent = -1;
        for (;;)
        {
            if (p >= size) return std::nullopt;
            const uint8_t introducer = data[p++];
            if (introducer == ';') return std::nullopt;
            if (introducer == '!')
            {
                if (p >= size) return std::nullopt;
                const uint8_t type = data[p++];
                // In a graphic control extension, data[p] is the block size (at least 4), bit 0 of
                // data[p+1] marks a transparent colour, and data[p+4] is its index. p still points
                // at the size byte, so SkipBlocks consumes this block as well.
                if (type == 0xF9 && p + 5 <= size && data[p] >= 4)
                {
                    if (data[p + 1] & 1) transparent = data[p + 4];
                }
                if (!SkipBlocks(p)) return std::nullopt;
                continue;
            }
            if (introducer != ',') continue;
            // The descriptor is 9 bytes long, with its packed flags at offset 8. Its own position
            // and size go unused; the probed header's width and height are taken instead.
            if (p + 9 > size) return std::nullopt;
            const uint8_t flags = data[p + 8];
            p += 9;
            // A local colour table overwrites the global entries it covers.
            if (flags & 0x80) p = ReadPalette(p, size_t(2) << (flags & 7), palette);
            DecodedImage decoded;
            decoded.format = ImageFormat::Gif;
            decoded.width = header.width;
            decoded.height = header.height;
            decoded.hasAlpha = transparent >= 0;
            // Index 0 in the palette is fully transparent. The fill below is then also 0, so
            // pixels the data never reaches stay transparent rather than black.
            if (transparent >= 0) palette[static_cast<size_t>(transparent)] = 0;
            decoded.pixels.assign(static_cast<size_t>(header.width) * static_cast<size_t>(header.height),
                                  decoded.hasAlpha ? 0u : 0xFF000000u);
            // Flag bit 0x40 marks an interlaced image.
            if (!DecodePixels(p, (flags & 0x40) != 0, palette, decoded)) return std::nullopt;
            return decoded;
        }
    }

private:
    const uint8_t* data;
    size_t size;

    // Reads up to count RGB triplets, stopping at 256 entries or at the end of data. It returns
    // the offset past the table, clamped to size, so a truncated table leaves later reads at the
    // end.
    size_t ReadPalette(size_t p, size_t count, std::vector<uint32_t>& palette) const
    {
        for (size_t i = 0; i < count && i < palette.size() && p + 3 <= size; ++i, p += 3)
            palette[i] = 0xFF000000u | (uint32_t(data[p]) << 16) | (uint32_t(data[p + 1]) << 8) | data[p + 2];
        return std::min(p, size);
    }

    // Skips a chain of length-prefixed sub-blocks up to and including the zero-length terminator.
    // It returns false when a block runs past the data or no terminator comes.
    bool SkipBlocks(size_t& p) const
    {
        while (p < size)
        {
            const size_t n = data[p++];
            if (n == 0) return true;
            if (p + n > size) return false;
            p += n;
        }
        return false;
    }

    // Joins the image's sub-blocks into one stream, where a truncated last block keeps what is
    // present. It then decodes LZW codes read least-significant bit first. Each code expands
    // backwards through the prefix/suffix chains into pending and is emitted in order, while emit
    // places pixels row by row or by interlace pass. It returns true once any pixel was written,
    // so damaged data gives a partly filled image instead of failure.
    bool DecodePixels(size_t p, bool interlaced, const std::vector<uint32_t>& palette,
                      DecodedImage& image) const
    {
        if (p >= size) return false;
        const int minimumCodeSize = data[p++];
        // A limit of 11 keeps clearCode at 2048 or less, so clear and end codes always fit the
        // 4096-entry table.
        if (minimumCodeSize < 1 || minimumCodeSize > 11) return false;

        std::vector<uint8_t> stream;
        while (p < size)
        {
            const size_t n = data[p++];
            if (n == 0) break;
            const size_t available = std::min(n, size - p);
            stream.insert(stream.end(), data + p, data + p + available);
            p += available;
        }

        constexpr int maxCodes = 4096;
        // With minimum size 8, clear is 256, end is 257, and the first new code is 258.
        const int clearCode = 1 << minimumCodeSize, endCode = clearCode + 1;
        std::vector<uint16_t> prefix(maxCodes, 0);
        std::vector<uint8_t> suffix(maxCodes, 0);
        std::vector<uint8_t> pending(maxCodes + 1);
        // Root codes expand to themselves. Suffixes are bytes, so at most 256 roots are set.
        for (int i = 0; i < clearCode && i < 256; ++i)
            suffix[static_cast<size_t>(i)] = static_cast<uint8_t>(i);

        // Codes start one bit wider than the minimum, for example 9 bits for minimum 8.
        int codeSize = minimumCodeSize + 1, nextCode = endCode + 1, previous = -1;
        uint8_t first = 0;
        size_t bitPosition = 0;
        const size_t totalBits = stream.size() * 8;
        const size_t pixelCount = image.pixels.size();
        size_t written = 0;
        // Interlaced images start with pass 0, which covers rows 0, 8, 16 and so on.
        int x = 0, y = 0, pass = 0, yStep = interlaced ? 8 : 1;

        auto emit = [&](uint8_t index)
        {
            // Rows past the height are counted toward written but not stored.
            if (y < image.height)
                image.pixels[static_cast<size_t>(y) * static_cast<size_t>(image.width) +
                             static_cast<size_t>(x)] = palette[index];
            ++written;
            if (++x < image.width) return;
            x = 0;
            y += yStep;
            // When a pass runs off the bottom the next one starts. For height 10 the rows go 0 and
            // 8, then 4, then 2 and 6, then 1, 3, 5, 7 and 9. After pass 3, y stays past the
            // height.
            while (interlaced && y >= image.height && pass < 3)
            {
                ++pass;
                y = pass == 1 ? 4 : (pass == 2 ? 2 : 1);
                yStep = pass == 1 ? 8 : (pass == 2 ? 4 : 2);
            }
        };

        // Stops once every pixel is written or fewer bits remain than one whole code.
        while (written < pixelCount && bitPosition + static_cast<size_t>(codeSize) <= totalBits)
        {
            int code = 0;
            for (int bit = 0; bit < codeSize; ++bit, ++bitPosition)
                code |= ((stream[bitPosition >> 3] >> (bitPosition & 7)) & 1) << bit;
            // A clear code resets the code width and forgets every code defined so far.
            if (code == clearCode)
            {
                codeSize = minimumCodeSize + 1;
                nextCode = endCode + 1;
                previous = -1;
                continue;
            }
            if (code == endCode) break;
            // The first code after a clear must be a root. It is emitted directly and becomes
            // previous, with nothing added to the table.
            if (previous < 0)
            {
                if (code >= clearCode) return written > 0;
                first = static_cast<uint8_t>(code);
                emit(first);
                previous = code;
                continue;
            }
            // Expand code (or, for the code about to be defined, previous + its first byte).
            int current = code;
            size_t depth = 0;
            // A code beyond the next free one cannot be expanded, so decoding stops with what was
            // written.
            if (code > nextCode) return written > 0;
            // For the code about to be defined, the string is previous's string plus its own first
            // byte, and that byte equals previous's first byte, kept in first.
            if (code == nextCode)
            {
                pending[depth++] = first;
                current = previous;
            }
            // Walks from the last byte back to the root, storing bytes in reverse. Anything above
            // endCode is a table entry.
            while (current > endCode)
            {
                if (depth >= pending.size()) return written > 0;
                pending[depth++] = suffix[static_cast<size_t>(current)];
                current = prefix[static_cast<size_t>(current)];
            }
            // A chain that ends on a clear or end code has no bytes to emit.
            if (current >= clearCode) return written > 0;
            first = static_cast<uint8_t>(current);
            if (depth >= pending.size()) return written > 0;
            pending[depth++] = first;
            // Popping pending yields the bytes in their proper order.
            while (depth > 0 && written < pixelCount)
                emit(pending[--depth]);
            // Once all 4096 codes exist the table is frozen, and codes stay 12 bits wide until a
            // clear.
            if (nextCode < maxCodes)
            {
                prefix[static_cast<size_t>(nextCode)] = static_cast<uint16_t>(previous);
                suffix[static_cast<size_t>(nextCode)] = first;
                ++nextCode;
                // The width grows when the next code needs one more bit. With 9-bit codes,
                // defining code 511 makes nextCode 512, and reads become 10 bits.
                if (nextCode == (1 << codeSize) && codeSize < 12) ++codeSize;
            }
            previous = code;
        }
        return written > 0;
    }
};

} // namespace

// Rejects unknown formats, non-positive sides, any side above maxSide and any area above
// maxPixels. The area is computed in 64 bits so two large sides cannot overflow int. With the
// defaults a 65536 x 256 strip (16777216 pixels) passes, but 65536 x 257 does not.
bool HeaderFits(const ImageHeader& header, const ImageLimits& limits)
{
    return header.format != ImageFormat::Unknown && header.width > 0 && header.height > 0 &&
           header.width <= limits.maxSide && header.height <= limits.maxSide &&
           static_cast<int64_t>(header.width) * header.height <= limits.maxPixels;
}

std::optional<DecodedImage> DecodeImage(const uint8_t* data, size_t size, const ImageLimits& limits)
{
    // The probe and the limit check run before anything is allocated.
    const ImageHeader header = ProbeImageHeader(data, size);
    if (!HeaderFits(header, limits)) return std::nullopt;
    switch (header.format)
    {
    case ImageFormat::Png:
        return DecodePng(data, size, header);
    case ImageFormat::Jpeg:
        return DecodeJpeg(data, size, header, limits);
    case ImageFormat::Gif:
        return GifDecoder(data, size).Decode(header);
    case ImageFormat::Unknown:
        break;
    }
    return std::nullopt;
}

} // namespace PlayerLayout
