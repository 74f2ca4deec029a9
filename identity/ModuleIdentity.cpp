#include "identity/ModuleIdentity.h"

#include "platform/Platform.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

// Defined in IdentityImage.cpp. Declared here without its initialiser so that
// reads of it cannot be folded into constants: a patched file must be read as
// it is on disk.
extern "C" const unsigned char
    valdorIdentityImage[valdor::identity::MarkerSize + valdor::identity::BlockSize];

namespace valdor::identity
{

const uint8_t* CompiledImage()
{
    return valdorIdentityImage;
}

PluginIdentity CompiledIdentity()
{
    return ParseBlock(valdorIdentityImage + MarkerSize, BlockSize);
}

std::optional<PluginIdentity> ReadModuleIdentity(const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return std::nullopt;

    // Scan in chunks; each chunk starts with the tail of the previous one so
    // that a marker and block straddling a chunk edge are still seen whole.
    constexpr size_t Tail = MarkerSize + BlockSize - 1;
    constexpr size_t ChunkSize = 1 << 20;
    std::vector<uint8_t> buffer(Tail + ChunkSize);
    size_t carried = 0;
    std::optional<PluginIdentity> found;
    bool markerSeen = false;
    size_t blockStart = 0; // offset in buffer of a marker whose block was cut by the chunk edge
    while (!found)
    {
        const size_t got = std::fread(buffer.data() + carried, 1, ChunkSize, file);
        const size_t filled = carried + got;
        if (!markerSeen)
        {
            const uint8_t* end = buffer.data() + filled;
            const uint8_t* begin = buffer.data();
            const uint8_t* at = std::search(begin, end, CompiledImage(), CompiledImage() + MarkerSize);
            if (at != end)
            {
                markerSeen = true;
                blockStart = static_cast<size_t>(at - begin) + MarkerSize;
            }
        }
        if (markerSeen && (filled - blockStart >= BlockSize || got == 0))
        {
            found = ParseBlock(buffer.data() + blockStart, std::min(filled - blockStart, BlockSize));
            break;
        }
        if (got == 0) break;
        // Keep the tail (or the partial block after a marker) for the next round.
        const size_t keepFrom = markerSeen ? blockStart - MarkerSize : (filled > Tail ? filled - Tail : 0);
        carried = filled - keepFrom;
        std::memmove(buffer.data(), buffer.data() + keepFrom, carried);
        if (markerSeen) blockStart = MarkerSize;
    }
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) return std::nullopt;
    return found;
}

const ModuleIdentity& ThisModule()
{
    static const ModuleIdentity module = []
    {
        ModuleIdentity result;
        result.modulePath = platform::ModuleFileOf(reinterpret_cast<const void*>(&CompiledImage));
        if (!result.modulePath.empty())
        {
            if (auto identity = ReadModuleIdentity(result.modulePath))
            {
                result.identity = *identity;
                result.fromFile = true;
            }
        }
        if (!result.fromFile) result.identity = CompiledIdentity();
        return result;
    }();
    return module;
}

} // namespace valdor::identity
