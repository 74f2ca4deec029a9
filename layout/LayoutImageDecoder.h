// Decodes the images of a layout (PNG, JPEG, GIF: the formats the framework
// reads) into plain pixels, with every size checked before anything is
// allocated. PNG and JPEG go through the system's libpng and libjpeg with
// their errors caught; GIF has its own decoder here, whose LZW tables and
// output are bounds-checked.
//
// Pure functions; any thread.
#pragma once

#include "layout/LayoutCodec.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace PlayerLayout
{

struct ImageLimits
{
    int maxSide = 65536;            // film strips are long and thin
    int64_t maxPixels = 16ll << 20; // per image
    int maxJpegScans = 500;
};

struct DecodedImage
{
    ImageFormat format = ImageFormat::Unknown;
    int width = 0;
    int height = 0;
    bool hasAlpha = false;
    std::vector<uint32_t> pixels; // 0xAARRGGBB, not premultiplied, row by row
};

// True when a probed header is within the limits.
bool HeaderFits(const ImageHeader& header, const ImageLimits& limits);

// nullopt when the format is unknown, a size is out of bounds or the data is damaged.
std::optional<DecodedImage> DecodeImage(const uint8_t* data, size_t size, const ImageLimits& limits = {});

} // namespace PlayerLayout
