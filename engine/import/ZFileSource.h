// Positioned reads from an open file that never go past its end: the binary
// importers check every read against the file's size before making it.
#pragma once

#include "platform/Platform.h"

#include <cstdint>
#include <cstdio>

namespace foreign
{

class FileSource
{
public:
    explicit FileSource(FILE* stream) : stream(stream)
    {
        const int64_t bytes = platform::StreamSize(stream);
        size = bytes > 0 ? static_cast<uint64_t>(bytes) : 0;
    }

    uint64_t Size() const { return size; }
    // [from, from + bytes) lies inside the file.
    bool Holds(uint64_t from, uint64_t bytes) const { return from <= size && bytes <= size - from; }

    bool ReadAt(uint64_t from, void* to, size_t bytes)
    {
        if (!Holds(from, bytes)) return false;
        if (bytes == 0) return true;
        return fseeko(stream, static_cast<off_t>(from), SEEK_SET) == 0 &&
               fread(to, 1, bytes, stream) == bytes;
    }

private:
    FILE* stream;
    uint64_t size = 0;
};

} // namespace foreign
