// Layout constants and binary helpers of the instrument file, shared by the
// reader and the writer. All integers are little-endian; the engine runs on
// little-endian machines only, so records are read and written as raw blocks.
#pragma once

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>

static_assert(std::endian::native == std::endian::little, "instrument files are little-endian");

namespace zulfile
{
constexpr char Magic[4] = {'Z', 'U', 'L', ' '};
constexpr int StringLimit = 1024;     // bytes, terminator included
constexpr int LayoutLimit = 52428800; // the layout XML's limit, terminator included
constexpr size_t MinimumGroupBytes = 1 + 580 + 4;
constexpr size_t MinimumSampleBytes = 1 + 608;
constexpr size_t BlockHeaderBytes = 24;

// Engine settings a file may ask for; beyond these a file is treated as damaged
// (the editor offers 8..128 voices and 22,050..88,200 frames).
constexpr int32_t MaxVoicesLimit = 1024;
constexpr int32_t MinBufferSize = 16;
constexpr int32_t MaxBufferSize = 1 << 20;
constexpr int64_t MaxVoiceBufferFrames = int64_t{1}
                                         << 24; // voices x buffer length; the editor's most is 11.3M

inline bool ReadBlock(FILE* stream, void* data, size_t size)
{
    return fread(data, 1, size, stream) == size;
}

inline bool ReadInt32(FILE* stream, int32_t& value)
{
    return ReadBlock(stream, &value, sizeof value);
}

inline bool WriteBlock(FILE* stream, const void* data, size_t size)
{
    return size == 0 || fwrite(data, 1, size, stream) == size;
}

inline bool WriteInt32(FILE* stream, int32_t value)
{
    return WriteBlock(stream, &value, sizeof value);
}
} // namespace zulfile
