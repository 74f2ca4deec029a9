/*
 * Builds inputs for the player's GUI tests: images, the same images as PNG, base64 text, JPEG or a
 * hand-packed GIF, and a full layout XML text that embeds two film strips. ImageText chains
 * PngBytes with the layout codec's base64 encoder, and FullLayoutText places that text inside its
 * images element. Render and Pump act on components and the JUCE message loop, so they rely on the
 * message thread that the test main opens around the whole test run.
 */
#include "GuiFixtures.h"

#include "layout/LayoutCodec.h"

namespace GuiFixtures
{

// Encodes the image as PNG into memory; the returned block holds its own copy of the bytes.
juce::MemoryBlock PngBytes(const juce::Image& image)
{
    juce::MemoryOutputStream stream;
    juce::PNGImageFormat().writeImageToStream(image, stream);
    return stream.getMemoryBlock();
}

// Gives the image as base64 PNG text from the layout codec, the form FullLayoutText places between
// image tags.
std::string ImageText(const juce::Image& image)
{
    const juce::MemoryBlock png = PngBytes(image);
    return PlayerLayout::EncodeBase64Block(static_cast<const uint8_t*>(png.getData()), png.getSize());
}

// Frames sit side by side when horizontal, otherwise stacked, and frame i gets hue i / frameCount
// so neighbours differ. FilmStrip(3, 32, true) gives a 96 x 32 image with hues 0, 1/3 and 2/3; the
// image starts cleared to transparent.
juce::Image FilmStrip(int frameCount, int frameSize, bool horizontal)
{
    juce::Image strip(juce::Image::ARGB, horizontal ? frameCount * frameSize : frameSize,
                      horizontal ? frameSize : frameCount * frameSize, true);
    juce::Graphics g(strip);
    for (int i = 0; i < frameCount; ++i)
    {
        g.setColour(
            juce::Colour::fromHSV(static_cast<float>(i) / static_cast<float>(frameCount), 0.8f, 0.9f, 1.0f));
        g.fillRect(horizontal ? i * frameSize : 0, horizontal ? 0 : i * frameSize, frameSize, frameSize);
    }
    return strip;
}

juce::Image SolidImage(int width, int height, juce::Colour colour)
{
    // The image starts transparent, and clear then sets every pixel to the colour, alpha included.
    juce::Image image(juce::Image::ARGB, width, height, true);
    image.clear(image.getBounds(), colour);
    return image;
}

juce::Image CustomSkin()
{
    // An opaque RGB image, so it carries no alpha channel, unlike the other images here.
    juce::Image skin(juce::Image::RGB, 593, 242, true);
    juce::Graphics g(skin);
    g.fillAll(juce::Colour(0xff1d3557));
    g.setColour(juce::Colour(0xff457b9d));
    // Each stripe runs from x at the bottom edge to x + 242 at the top; starting at -242 makes the
    // first end at the top-left corner, and the last starts at 574, so stripes cover the full
    // width every 24 pixels.
    for (int x = -242; x < 593; x += 24)
        g.drawLine(static_cast<float>(x), 242.0f, static_cast<float>(x + 242), 0.0f, 6.0f);
    g.setColour(juce::Colour(0xfff1faee));
    // The border sits 6 pixels inside each edge and is 4 pixels thick.
    g.drawRect(skin.getBounds().reduced(6), 4);
    return skin;
}

std::string FullLayoutText()
{
    // Three 32-pixel frames and two 16-pixel frames, both laid out side by side.
    const std::string strip = ImageText(FilmStrip(3, 32, true));
    const std::string twoState = ImageText(FilmStrip(2, 16, true));
    // The image ids 5 and -77 defined under images reappear as attribute values on the knob, fader
    // and button elements, while -1 also appears and no image defines it. Tag names mix cases, a
    // slider element is included, and entities escape ampersands and angle brackets, so the web
    // button's address reads with a plain ampersand once parsed.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<Player width=\"640\" height=\"300\">\n"
           "  <images>\n"
           "    <5>" +
           strip +
           "</5>\n"
           "    <-77>" +
           twoState +
           "</-77>\n"
           "  </images>\n"
           "  <label x=\"10\" y=\"12\" width=\"200\" height=\"20\" 8=\"Hello &amp; &lt;world&gt; &#233;\" "
           "2=\"1\""
           " 6=\"DejaVu Sans\" 7=\"14.5\" 5=\"36\" 16777957=\"ff102030\"/>\n"
           "  <KNOB x=\"20\" y=\"40\" width=\"32\" height=\"32\" 2=\"101\" 9=\"5\" 1=\"5\""
           " 16782198=\"66dfc4c4\" 16782197=\"7fdadadc\"/>\n"
           "  <knob x=\"60\" y=\"40\" width=\"40\" height=\"40\" 2=\"10\" 1=\"-1\"/>\n"
           "  <fader x=\"110\" y=\"40\" width=\"16\" height=\"100\" 2=\"2\" 1=\"-77\"/>\n"
           "  <fader x=\"130\" y=\"40\" width=\"16\" height=\"100\" 2=\"3\"/>\n"
           "  <button x=\"150\" y=\"40\" width=\"32\" height=\"16\" 8=\"Note\" 3=\"1\" 2=\"10\" 1=\"-77\" "
           "10=\"64\""
           " 16777572=\"ff00ff00\" 16777573=\"ffff0000\"/>\n"
           "  <Button x=\"190\" y=\"40\" width=\"60\" height=\"20\" 8=\"Web\" "
           "2=\"https://example.com/a?b=1&amp;c=2\"/>\n"
           "  <button x=\"260\" y=\"40\" width=\"60\" height=\"20\" 8=\"Odd\" 2=\"-1\" 9=\"-1\"/>\n"
           "  <combo x=\"330\" y=\"40\" width=\"120\" height=\"22\" 2=\"100\" 9=\"3\" 16779876=\"ff111111\""
           " 16780388=\"ff222222\" 16780644=\"ff333333\" 16780900=\"ff444444\" 16780132=\"ffeeeeee\"/>\n"
           "  <keyboard x=\"10\" y=\"200\" width=\"600\" height=\"60\" 3=\"0\" 2=\"2\" 4=\"100,20\""
           " 16797796=\"fffffff0\" 16797797=\"ff101010\" 16797799=\"4000ff00\" 16797800=\"80ff0000\""
           " 16797798=\"ff808080\"/>\n"
           "  <meter x=\"620\" y=\"20\" width=\"2\" height=\"14\" 3=\"1\" 2=\"33\" 1=\"-1\"/>\n"
           "  <slider x=\"0\" y=\"0\" width=\"5\" height=\"5\" 2=\"4\"/>\n"
           "</Player>\n";
}

// A 3 x 2 GIF (palette red, green, blue, white; index 3 transparent) encoded
// with 3-bit LZW codes: clear, 0, 1, 2, 3, 0, 1, end.
std::vector<uint8_t> SmallGif(bool interlaced)
{
    std::vector<uint8_t> gif = {'G',
                                'I',
                                'F',
                                '8',
                                '9',
                                'a',
                                3,
                                0,
                                2,
                                0,
                                0x81,
                                0,
                                0,
                                255,
                                0,
                                0,
                                0,
                                255,
                                0,
                                0,
                                0,
                                255,
                                255,
                                255,
                                255,
                                '!',
                                0xF9,
                                4,
                                1,
                                0,
                                0,
                                3,
                                0,
                                ',',
                                0,
                                0,
                                0,
                                0,
                                3,
                                0,
                                2,
                                0,
                                static_cast<uint8_t>(interlaced ? 0x40 : 0)};
    // Codes (LSB first): 4 (clear), 0, 1, 2, 3, 0, 1 ... with code size growing at 8 entries.
    const int codes[] = {4, 0, 1, 2, 3, 0, 1, 5};
    // Four 3-bit and four 4-bit codes make 28 bits, so the stream is three full bytes plus half a
    // byte.
    const int sizes[] = {3, 3, 3, 3, 4, 4, 4, 4};
    std::vector<uint8_t> stream;
    uint32_t accumulator = 0;
    int bits = 0;
    for (int i = 0; i < 8; ++i)
    {
        // Each code goes above the bits already waiting, least significant bit first, and whole
        // bytes leave from the bottom.
        accumulator |= uint32_t(codes[i]) << bits;
        bits += sizes[i];
        while (bits >= 8)
        {
            stream.push_back(static_cast<uint8_t>(accumulator));
            accumulator >>= 8;
            bits -= 8;
        }
    }
    // The last 4 bits go out as one more byte with its high bits zero.
    if (bits > 0) stream.push_back(static_cast<uint8_t>(accumulator));
    // An LZW minimum code size of 2 makes 4 the clear code and 5 the end code used above.
    gif.push_back(2);
    // The data goes in one sub-block whose length byte comes first; four bytes fit within its
    // 255-byte limit.
    gif.push_back(static_cast<uint8_t>(stream.size()));
    gif.insert(gif.end(), stream.begin(), stream.end());
    // A zero-length sub-block ends the image data, and ';' ends the file.
    gif.push_back(0);
    gif.push_back(';');
    return gif;
}

std::vector<uint8_t> JpegBytes(const juce::Image& image)
{
    juce::MemoryOutputStream stream;
    juce::JPEGImageFormat format;
    // Quality 1.0 is the highest JPEG setting; the bytes are then copied out of the stream into
    // the returned vector.
    format.setQuality(1.0f);
    format.writeImageToStream(image, stream);
    const auto* data = static_cast<const uint8_t*>(stream.getData());
    return {data, data + stream.getDataSize()};
}

juce::Image Render(juce::Component& component)
{
    // Snapshots the whole component, children included, at scale 1.
    return component.createComponentSnapshot(component.getLocalBounds(), true, 1.0f);
}

void Pump(int milliseconds)
{
    // Runs the message loop for the given time so queued messages such as repaints and timers get
    // handled; it must be called on the message thread.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
}

} // namespace GuiFixtures
