// The toolbar icons compiled into the editor: 48 x 48 PNG files, generated
// from the SVG sources in svg/ by render-icons.sh.
#pragma once

#include <cstddef>

namespace EditorIcons
{
struct IconData
{
    const unsigned char* data = nullptr;
    std::size_t size = 0;
};

// The PNG bytes of the icon rendered from svg/<name>.svg; empty when unknown.
IconData Find(const char* name);
} // namespace EditorIcons
