// libFuzzer driver for the player layout reader: the XML dialect, the attribute
// rules, the base-64 image text and the image decoders (PNG and JPEG through
// the system libraries, GIF through our own decoder). The first byte picks what
// the rest is: a layout text (0), image bytes (1) or one image's text (2).
//
// Beyond not crashing, it checks that what the XML writer produces reads back
// into the same tree (after one writing has normalised the text).
#include "layout/LayoutCodec.h"
#include "layout/LayoutDescription.h"
#include "layout/LayoutImageDecoder.h"
#include "layout/LayoutXml.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace
{

using namespace PlayerLayout;

bool SameTree(const XmlElement& a, const XmlElement& b)
{
    if (a.name != b.name || a.attributes != b.attributes || a.children.size() != b.children.size())
        return false;
    // Text is compared for leaves only: the writer's indentation joins the
    // text of elements that also have children.
    if (a.children.empty() && a.text != b.text) return false;
    for (size_t i = 0; i < a.children.size(); ++i)
        if (!SameTree(a.children[i], b.children[i])) return false;
    return true;
}

void DecodeAll(const LayoutDescription& item)
{
    ImageLimits limits;
    limits.maxPixels = 1 << 20; // keeps each run quick; the limits themselves are what is tested
    for (const LayoutEntry& entry : item.entries)
        for (const ImageDescription& image : entry.images)
            (void)DecodeImage(image.bytes.data(), image.bytes.size(), limits);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    const uint8_t mode = data[0] % 3;
    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    if (mode == 0)
    {
        const XmlParseResult parsed = ParseXml(rest);
        if (parsed.ok)
        {
            const XmlParseResult written = ParseXml(WriteXmlDocument(parsed.root));
            if (!written.ok) std::abort();
            const XmlParseResult rewritten = ParseXml(WriteXmlDocument(written.root));
            if (!rewritten.ok || !SameTree(written.root, rewritten.root)) std::abort();
        }
        const LayoutReadResult read = ReadLayout(rest);
        if (read.status == ReadStatus::Ok) DecodeAll(read.item);
    }
    else if (mode == 1)
    {
        ImageLimits limits;
        limits.maxPixels = 1 << 20;
        (void)DecodeImage(data + 1, size - 1, limits);
    }
    else if (const auto bytes = DecodeBase64Block(rest, 1 << 20))
    {
        const std::string encoded = EncodeBase64Block(bytes->data(), bytes->size());
        if (DecodeBase64Block(encoded, 1 << 20) != bytes) std::abort();
    }
    return 0;
}
