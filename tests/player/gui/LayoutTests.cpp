// The layout text without the panel: XML dialect, base-64 blocks, numbers,
// attribute rules, image probing and decoding, and the limits that keep
// hostile layouts harmless.
#include "GuiFixtures.h"
#include "layout/LayoutCodec.h"
#include "layout/LayoutDescription.h"
#include "layout/LayoutImageDecoder.h"
#include "layout/LayoutXml.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

using namespace PlayerLayout;

// Feeds the reader, in one document, a byte order mark, an XML declaration, a comment, a DOCTYPE
// with an internal subset, an upper-case root closed by a lower-case end tag, names made only of
// digits or starting with "-", every entity form, CDATA, a processing instruction and text after
// the root. All of it must parse.
TEST(LayoutXml, ReadsNumericNamesEntitiesAndAnyCase)
{
    const XmlParseResult parsed =
        ParseXml("\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!-- c --><!DOCTYPE p [<!ENTITY x \"y\">]>"
                 "<PLAYER a='1' 16777957=\"ff&amp;&lt;&gt;&quot;&apos;&#65;&#x42;&bogus;\">"
                 "<images><-12>3.ABC</-12><05><![CDATA[<raw>]]></05></images>"
                 "<knob/><!-- between --><?pi x?></player>trailing junk");
    ASSERT_TRUE(parsed.ok) << parsed.error;
    EXPECT_TRUE(NameEquals(parsed.root.name, "player"));
    EXPECT_EQ(*parsed.root.FindAttribute("a"), "1");
    // The five named entities and both numeric forms decode, so "&#65;" gives A and "&#x42;" gives
    // B. An unknown name such as "&bogus;" is kept exactly as written rather than failing the
    // read.
    EXPECT_EQ(*parsed.root.FindAttribute("16777957"), "ff&<>\"'AB&bogus;");
    // There are only two children, because the comment and the processing instruction between the
    // knob and the end tag make no elements.
    ASSERT_EQ(parsed.root.children.size(), 2u);
    const XmlElement& images = parsed.root.children[0];
    ASSERT_EQ(images.children.size(), 2u);
    EXPECT_EQ(images.children[0].name, "-12");
    EXPECT_EQ(images.children[0].text, "3.ABC");
    EXPECT_EQ(images.children[1].name, "05");
    // CDATA content is taken as raw text, so "<raw>" becomes the element's text and not a child
    // element.
    EXPECT_EQ(images.children[1].text, "<raw>");
}

// Each case breaks one rule: empty input, no element at all, an unclosed start tag, an unclosed
// quote, an unquoted value, an attribute without a value, an unclosed root, an open comment, an
// empty name, a bad name character and an open CDATA section.
TEST(LayoutXml, MalformedTextFailsWithAMessage)
{
    const char* cases[] = {
        "",
        "just text",
        "<player",
        "<player a=\"1>",
        "<player a=1/>",
        "<player a/>",
        "<player><knob></player",
        "<player><!-- open",
        "<>",
        "<player %/>",
        "<player><![CDATA[x</player>",
    };
    for (const char* text : cases)
    {
        const XmlParseResult parsed = ParseXml(text);
        // A failure alone is not enough; each case must also come with a non-empty error text.
        EXPECT_FALSE(parsed.ok) << text;
        EXPECT_FALSE(parsed.error.empty()) << text;
    }
}

TEST(LayoutXml, LimitsStopDeepNestingHugeCountsAndQuadraticInput)
{
    // A hundred thousand nested, unclosed elements must give a failure rather than a crash,
    // whether the depth limit or the missing end tags is what stops the reader.
    std::string deep;
    for (int i = 0; i < 100000; ++i)
        deep += "<a>";
    EXPECT_FALSE(ParseXml(deep).ok);

    // The limits are lowered one at a time and never reset, so each later case also runs under the
    // earlier limits. The 2000 knobs plus the root exceed 1000 elements.
    XmlLimits limits;
    limits.maxElements = 1000;
    std::string many = "<player>";
    for (int i = 0; i < 2000; ++i)
        many += "<knob/>";
    many += "</player>";
    EXPECT_FALSE(ParseXml(many, limits).ok);
    limits.maxAttributesPerElement = 3;
    EXPECT_FALSE(ParseXml("<p a='1' b='2' c='3' d='4'/>", limits).ok);
    // The 19-byte document is longer than the 10-byte input limit.
    limits.maxInputBytes = 10;
    EXPECT_FALSE(ParseXml("<player width='1'/>", limits).ok);

    // Ampersands without semicolons must not make the reader quadratic.
    const std::string ampersands =
        "<p a=\"" + std::string(4 << 20, '&') + "\">" + std::string(4 << 20, '&') + "</p>";
    // Each block holds 4 << 20, that is 4194304, lone ampersands. One block sits in an attribute
    // and one in text, and the whole read must finish within five seconds.
    const auto start = std::chrono::steady_clock::now();
    const XmlParseResult parsed = ParseXml(ampersands);
    // Ampersands without a semicolon are not errors, so the document parses.
    EXPECT_TRUE(parsed.ok);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST(LayoutXml, WriterEscapesLikeTheFrameworkAndRereads)
{
    XmlElement root;
    root.name = "player";
    root.SetAttribute("8", "a&b<c>\"d'\n\xC3\xA9");
    XmlElement& child = root.children.emplace_back();
    child.name = "-5";
    child.text = "12.AB+";
    root.children.emplace_back().name = "images";
    // The expected text shows the writer's rules: the declaration and then a blank line, two-space
    // indentation, and empty elements self-closed. Attributes escape "&", "<", ">" and double
    // quotes but leave the apostrophe as is. The newline is written as "&#10;" and the UTF-8 "é"
    // as its code point, "&#233;".
    const std::string text = WriteXmlDocument(root);
    EXPECT_EQ(text, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n"
                    "<player 8=\"a&amp;b&lt;c&gt;&quot;d'&#10;&#233;\">\n"
                    "  <-5>12.AB+</-5>\n"
                    "  <images/>\n"
                    "</player>\n");
    const XmlParseResult parsed = ParseXml(text);
    ASSERT_TRUE(parsed.ok);
    // Reading the written text back restores the attribute's original bytes, the newline and the
    // UTF-8 sequence included.
    EXPECT_EQ(*parsed.root.FindAttribute("8"), "a&b<c>\"d'\n\xC3\xA9");

    // The framework's writer produces the same text for a valid document.
    juce::XmlElement juceRoot("player");
    juceRoot.setAttribute("t", juce::String::fromUTF8("x&y<\"'\n\xC3\xA9"));
    juceRoot.createNewChildElement("images");
    XmlElement ours;
    ours.name = "player";
    ours.SetAttribute("t", "x&y<\"'\n\xC3\xA9");
    ours.children.emplace_back().name = "images";
    // The framework's format is given "\n" line endings and a wrap length no attribute reaches.
    // With that, neither line endings nor attribute wrapping can differ, and the two texts can be
    // compared byte for byte.
    juce::XmlElement::TextFormat format;
    format.newLineChars = "\n";
    format.lineWrapLength = 100000;
    EXPECT_EQ(WriteXmlDocument(ours), juceRoot.toString(format).toStdString());
}

namespace
{
// Copies a framework memory block into a byte vector. An empty block gives an empty vector without
// its data pointer being used.
std::vector<uint8_t> ToVector(const juce::MemoryBlock& block)
{
    const auto* data = static_cast<const uint8_t*>(block.getData());
    return block.getSize() > 0 ? std::vector<uint8_t>(data, data + block.getSize()) : std::vector<uint8_t>();
}
} // namespace

TEST(LayoutCodec, Base64MatchesTheFrameworkBothWays)
{
    // The fixed seed makes the random blocks the same on every run. The sizes cover empty input,
    // every remainder of a three-byte group and the boundary around 64.
    juce::Random random(42);
    for (int size : {0, 1, 2, 3, 4, 5, 6, 7, 8, 63, 64, 65, 1000})
    {
        juce::MemoryBlock block(static_cast<size_t>(size));
        random.fillBitsRandomly(block.getData(), block.getSize());
        const std::string ours =
            EncodeBase64Block(static_cast<const uint8_t*>(block.getData()), block.getSize());
        // The encoded form is the framework's own: the byte count, a dot, then the characters. The
        // strings must therefore be identical, not merely decode to the same bytes.
        EXPECT_EQ(ours, block.toBase64Encoding().toStdString()) << size;
        // The second argument, 1 << 20 bytes here, is the largest byte count the decoder accepts.
        const auto decoded = DecodeBase64Block(ours, 1 << 20);
        ASSERT_TRUE(decoded) << size;
        EXPECT_EQ(*decoded, ToVector(block)) << size;
    }
    // Skipped and zero-valued characters, padding and truncation as the framework decodes them.
    for (const char* text :
         {"3. A\nB\tC D", "4.,-/:AB", "2.ABCDEFGH", "5.AB", "  7.zz+9", "+3.ABCD", "3xyz.ABCD"})
    {
        // Each text must first be accepted by the framework, whose decoded bytes then become the
        // expected result. The texts cover whitespace inside the data, punctuation characters,
        // more characters than the count needs, fewer than it claims, leading spaces, a sign
        // before the count and letters after it.
        juce::MemoryBlock expected;
        ASSERT_TRUE(expected.fromBase64Encoding(text));
        const auto decoded = DecodeBase64Block(text, 1 << 20);
        ASSERT_TRUE(decoded) << text;
        EXPECT_EQ(*decoded, ToVector(expected)) << text;
    }
    // A refused block gives no value. The last three cases check the count against the limit,
    // against overflow of size_t and against the number of characters actually present.
    EXPECT_FALSE(DecodeBase64Block("no dot", 100));
    EXPECT_FALSE(DecodeBase64Block("-5.AAAA", 100));
    EXPECT_FALSE(DecodeBase64Block("101.", 100));                             // above the limit
    EXPECT_FALSE(DecodeBase64Block("99999999999999999999999.A", ~size_t(0))); // overflow
    EXPECT_FALSE(DecodeBase64Block("90000.AAAA", 1 << 20)); // claims far more than it carries
}

TEST(LayoutCodec, NumbersSaturateAndFormat)
{
    // ParseInt skips leading spaces, takes an optional sign, stops at the first non-digit and
    // gives 0 when no digit comes. Values beyond the int range clamp to INT_MAX or INT_MIN.
    EXPECT_EQ(ParseInt("  42xyz"), 42);
    EXPECT_EQ(ParseInt("-7"), -7);
    EXPECT_EQ(ParseInt("+3"), 3);
    EXPECT_EQ(ParseInt("abc"), 0);
    EXPECT_EQ(ParseInt(""), 0);
    EXPECT_EQ(ParseInt("99999999999999999999"), INT_MAX);
    EXPECT_EQ(ParseInt("-99999999999999999999"), INT_MIN);
    // Unlike ParseInt, IsWholeInteger needs the whole text to be a number, with spaces allowed
    // around it; a bare sign is not a number.
    EXPECT_TRUE(IsWholeInteger(" -12 "));
    EXPECT_FALSE(IsWholeInteger("12a"));
    EXPECT_FALSE(IsWholeInteger("-"));
    // ParseDouble reads a leading number and ignores what follows it. It gives no value when there
    // is no number or the text is "nan", and a magnitude too large becomes 1e308 rather than
    // infinity.
    EXPECT_EQ(ParseDouble(" 14.5"), 14.5);
    EXPECT_EQ(ParseDouble("3abc"), 3.0);
    EXPECT_FALSE(ParseDouble("abc"));
    EXPECT_FALSE(ParseDouble("nan"));
    EXPECT_EQ(ParseDouble("1e999"), 1e308);
    // The result always has twenty decimals and matches the framework's String(double, 20). The
    // writer stores font heights this way, as the "7" attribute in the panel round trip shows.
    EXPECT_EQ(FormatDouble20(12.0), "12.00000000000000000000");
    EXPECT_EQ(FormatDouble20(0.1), juce::String(0.1, 20).toStdString());
    EXPECT_EQ(FormatDouble20(14.5), juce::String(14.5, 20).toStdString());
    // ParseColour reads hex digits into 32 bits, in ARGB order.
    EXPECT_EQ(ParseColour("FFfe0102"), 0xfffe0102u);
    EXPECT_EQ(ParseColour("ffffff"), 0x00ffffffu); // six digits: transparent, as the framework reads it
    // Characters that are not hex digits are skipped, and earlier digits shift out at the top. Of
    // the ten digits 123456789a, only the last eight, 3456789a, remain.
    EXPECT_EQ(ParseColour("12-34 xx 5678 9a"), 0x3456789au);
    EXPECT_EQ(FormatColour(0x0a0b0c0d), "0a0b0c0d"); // always eight digits
    // The written form reads back through the framework's Colour::fromString to the same ARGB
    // value.
    EXPECT_EQ(juce::Colour::fromString(FormatColour(0x0a0b0c0d)).getARGB(), 0x0a0b0c0du);
}

// Gives numbered attributes to every control kind to show which ones each kind keeps; the root
// size is clamped as well.
TEST(LayoutDescription, AttributesApplyPerControlClass)
{
    const LayoutReadResult read = ReadLayout("<player width='99999' height='-5'>"
                                             "<label x='1' y='2' width='3' height='4' 1='7' 3='1' 4='1,2' "
                                             "5='36' 6='Font' 7='0' 8='text' 9='5' 10='3'/>"
                                             "<knob x='-99999' y='99999' width='-4' height='99999' 1='5' "
                                             "2='101' 3='1' 8='t' 9='-1' 16782198='ff00ff00'"
                                             " 16777957='ffffffff'/>"
                                             "<fader 2='3'/>"
                                             "<fader 1='-1'/>"
                                             "<fader 1='4'/>"
                                             "<button 2='-1' 10='0' 3='7' 9='12'/>"
                                             "<button 2='http://x.org' 10='abc'/>"
                                             "<button 2='' 10=''/>"
                                             "<combo 2='3' 9='1'/>"
                                             "<keyboard 2='40' 3='0' 4='300,-4'/>"
                                             "<Keyboard 4='100,20'/>"
                                             "<meter 1='x' 2='34'/>"
                                             "<unknown/><images/></player>");
    ASSERT_EQ(read.status, ReadStatus::Ok);
    const LayoutDescription& item = read.item;
    // The root width of 99999 clamps to 4096, and the height of -5 clamps to 50.
    EXPECT_EQ(item.width, 4096);
    EXPECT_EQ(item.height, 50);
    std::vector<ControlDescription> controls;
    for (const LayoutEntry& entry : item.entries)
        if (entry.control) controls.push_back(*entry.control);
    // The fader with no "1" and the fader with "1" of -1 are dropped. That leaves label, knob,
    // fader, three buttons, combo, two keyboards and meter.
    ASSERT_EQ(controls.size(), 10u); // two faders without an image and the unknown element make nothing

    const ControlDescription& label = controls[0];
    EXPECT_EQ(label.kind, ControlKind::Label);
    EXPECT_EQ((std::array{label.x, label.y, label.width, label.height}), (std::array{1, 2, 3, 4}));
    // A label keeps none of "1", "3", "4", "9" or "10", even when they are given.
    EXPECT_FALSE(label.image);
    EXPECT_FALSE(label.flag);
    EXPECT_FALSE(label.keyRange);
    EXPECT_EQ(label.justification, 36);
    EXPECT_EQ(label.fontName, "Font");
    EXPECT_EQ(label.fontHeight, 0.1); // 0 clamps to the smallest font
    EXPECT_EQ(label.text, "text");
    EXPECT_FALSE(label.targets);
    EXPECT_FALSE(label.note);

    const ControlDescription& knob = controls[1];
    // Positions clamp to the range -8192 to 8192 and sizes to 0 to 4096. So x -99999 becomes
    // -8192, y 99999 becomes 8192, width -4 becomes 0 and height 99999 becomes 4096.
    EXPECT_EQ((std::array{knob.x, knob.y, knob.width, knob.height}), (std::array{-8192, 8192, 0, 4096}));
    EXPECT_EQ(knob.image, 5);
    EXPECT_EQ(knob.code, 101);
    // A knob keeps "1" and "2" but not "3" or "8". Of its two colour attributes, only one ends up
    // in the list.
    EXPECT_FALSE(knob.flag);
    EXPECT_FALSE(knob.text);
    EXPECT_FALSE(knob.targets); // "-1" is not kept
    ASSERT_EQ(knob.colours.size(), 1u);
    EXPECT_EQ(knob.colours[0].colourId, 0x1001312);

    // Only the fader whose "1" is 4 is built.
    EXPECT_EQ(controls[2].kind, ControlKind::Fader);
    EXPECT_EQ(controls[2].image, 4);

    // For a button, a "3" of 7 reads as true, and "9" is kept as text.
    const ControlDescription& textAction = controls[3];
    EXPECT_EQ(textAction.codeText, "-1"); // a negative code is kept as text
    EXPECT_FALSE(textAction.code);
    EXPECT_EQ(textAction.note, 60); // "0" means middle C
    EXPECT_EQ(textAction.flag, true);
    EXPECT_EQ(textAction.targets, "12");
    // Text that is not a number is kept as action text. A note of "abc" reads as 0 and so becomes
    // 60 as well.
    EXPECT_EQ(controls[4].codeText, "http://x.org");
    EXPECT_EQ(controls[4].note, 60);
    // An empty "2" gives code 0.
    EXPECT_EQ(controls[5].code, 0);
    EXPECT_FALSE(controls[5].note); // empty "10" is not kept

    EXPECT_EQ(controls[6].kind, ControlKind::Combo);
    EXPECT_EQ(controls[6].targets, "1");
    // The range "300,-4" clamps each end into 0 to 127, giving 127 and 0, and a "3" of 0 gives
    // false. The upper-case "Keyboard" element still makes a keyboard.
    EXPECT_EQ(controls[7].keyRange, std::pair(127, 0));
    EXPECT_EQ(controls[7].flag, false);
    EXPECT_EQ(controls[8].keyRange, std::pair(100, 20)); // kept as given, not swapped
    EXPECT_FALSE(controls[8].fontHeight);
    EXPECT_EQ(controls[9].kind, ControlKind::Meter);
    // An image "1" of "x" parses as 0.
    EXPECT_EQ(controls[9].image, 0);
    EXPECT_EQ(controls[9].code, 34);
}

TEST(LayoutDescription, RootAndImageRules)
{
    // A root with another name gives NoPlayerNode, while text that does not parse gives
    // ParseError.
    EXPECT_EQ(ReadLayout("<layout/>").status, ReadStatus::NoPlayerNode);
    EXPECT_EQ(ReadLayout("<player").status, ReadStatus::ParseError);
    const LayoutReadResult defaults = ReadLayout("<player/>");
    // Without size attributes, the panel is 600 by 250.
    EXPECT_EQ(defaults.item.width, 600);
    EXPECT_EQ(defaults.item.height, 250);

    // Images come from the children of every child; undecodable text is dropped.
    const LayoutReadResult read = ReadLayout("<player><images><1>3.ABCD</1><2>nodot</2><3>-1.AA</3></images>"
                                             "<knob><7>2.AAA</7></knob><other><8>1.A</8></other></player>");
    ASSERT_EQ(read.status, ReadStatus::Ok);
    // There is one entry per child of the root: images, knob and other. Only the knob makes a
    // control, yet "other" still carries image 8. The images entry keeps only key 1, since "nodot"
    // has no dot and "-1.AA" has a negative count.
    ASSERT_EQ(read.item.entries.size(), 3u);
    ASSERT_EQ(read.item.entries[0].images.size(), 1u);
    EXPECT_EQ(read.item.entries[0].images[0].key, "1");
    EXPECT_TRUE(read.item.entries[1].control);
    EXPECT_EQ(read.item.entries[1].images[0].key, "7");
    EXPECT_FALSE(read.item.entries[2].control);
    EXPECT_EQ(read.item.entries[2].images[0].key, "8");

    // Counts and byte totals are bounded.
    LayoutLimits limits;
    // Three images and ten knobs are read against limits of three controls and two images, so the
    // extra ones are left out.
    limits.maxControls = 3;
    limits.maxImages = 2;
    std::string many = "<player><images><1>1.A</1><2>1.A</2><3>1.A</3></images>";
    for (int i = 0; i < 10; ++i)
        many += "<knob/>";
    many += "</player>";
    const LayoutReadResult bounded = ReadLayout(many, limits);
    size_t controls = 0, images = 0;
    for (const LayoutEntry& entry : bounded.item.entries)
    {
        controls += entry.control ? 1 : 0;
        images += entry.images.size();
    }
    EXPECT_EQ(controls, 3u);
    EXPECT_EQ(images, 2u);
}

namespace
{

// Copies a memory block into the byte vector that DecodeImage is given.
std::vector<uint8_t> Bytes(const juce::MemoryBlock& block)
{
    const auto* data = static_cast<const uint8_t*>(block.getData());
    return {data, data + block.getSize()};
}
} // namespace

TEST(LayoutImages, DecodesPngJpegAndGif)
{
    // A vertical strip of four 8 x 8 frames is 8 wide and 32 high.
    const juce::Image strip = GuiFixtures::FilmStrip(4, 8, false);
    const std::vector<uint8_t> png = Bytes(GuiFixtures::PngBytes(strip));
    const auto decodedPng = DecodeImage(png.data(), png.size());
    ASSERT_TRUE(decodedPng);
    EXPECT_EQ(decodedPng->format, ImageFormat::Png);
    EXPECT_EQ(decodedPng->width, 8);
    EXPECT_EQ(decodedPng->height, 32);
    EXPECT_EQ(decodedPng->pixels[0], strip.getPixelAt(0, 0).getARGB());
    // Pixels are stored row by row. Index 8 * 31 + 7 = 255 is therefore column 7 of row 31, the
    // last pixel.
    EXPECT_EQ(decodedPng->pixels[8 * 31 + 7], strip.getPixelAt(7, 31).getARGB());

    const std::vector<uint8_t> jpeg =
        GuiFixtures::JpegBytes(GuiFixtures::SolidImage(20, 10, juce::Colour(0xff3366cc)));
    const auto decodedJpeg = DecodeImage(jpeg.data(), jpeg.size());
    ASSERT_TRUE(decodedJpeg);
    EXPECT_EQ(decodedJpeg->format, ImageFormat::Jpeg);
    EXPECT_EQ(decodedJpeg->width, 20);
    // With a width of 20, index 55 is row 2, column 15. JPEG is lossy, so the green byte of
    // 0xff3366cc only has to come within 4 of 0x66.
    EXPECT_NEAR(static_cast<int>((decodedJpeg->pixels[55] >> 8) & 0xff), 0x66, 4);

    for (bool interlaced : {false, true})
    {
        const std::vector<uint8_t> gif = GuiFixtures::SmallGif(interlaced);
        const auto decodedGif = DecodeImage(gif.data(), gif.size());
        ASSERT_TRUE(decodedGif) << interlaced;
        // White is the transparent palette entry, so the decoder reports alpha and the white pixel
        // decodes to 0.
        EXPECT_TRUE(decodedGif->hasAlpha);
        // Rows: red green blue / white(transparent) red green; interlacing with
        // two rows keeps the order (pass 1 row 0, pass 3 row 1).
        const std::vector<uint32_t> expected = {0xffff0000, 0xff00ff00, 0xff0000ff,
                                                0,          0xffff0000, 0xff00ff00};
        EXPECT_EQ(decodedGif->pixels, expected) << interlaced;
    }
}

TEST(LayoutImages, HostileImagesAreRefusedBeforeAllocation)
{
    const std::vector<uint8_t> png =
        Bytes(GuiFixtures::PngBytes(GuiFixtures::SolidImage(4, 4, juce::Colours::red)));
    // Writes the width and height big-endian at bytes 16 and 20. That is where PNG keeps them in
    // the IHDR chunk, after the 8-byte signature and the chunk's length and type. The chunk
    // checksum is left as it was.
    auto patched = [&](uint32_t width, uint32_t height)
    {
        std::vector<uint8_t> copy = png;
        for (int i = 0; i < 4; ++i)
        {
            copy[16 + static_cast<size_t>(i)] = static_cast<uint8_t>(width >> (24 - 8 * i));
            copy[20 + static_cast<size_t>(i)] = static_cast<uint8_t>(height >> (24 - 8 * i));
        }
        return copy;
    };
    for (auto [w, h] :
         {std::pair(100000u, 100000u), std::pair(70000u, 1u), std::pair(0u, 4u), std::pair(0x7fffffffu, 2u)})
    {
        const auto bytes = patched(w, h);
        EXPECT_FALSE(DecodeImage(bytes.data(), bytes.size())) << w << "x" << h;
    }
    const auto damaged = patched(5, 4); // size no longer matches the checksum and data
    EXPECT_FALSE(DecodeImage(damaged.data(), damaged.size()));

    std::vector<uint8_t> gif = GuiFixtures::SmallGif(false);
    gif[38] = 0xff; // image descriptor width 65535 x 65535: too many pixels
    gif[39] = 0xff;
    gif[40] = 0xff;
    gif[41] = 0xff;
    EXPECT_FALSE(DecodeImage(gif.data(), gif.size()));
    std::vector<uint8_t> badCodeSize = GuiFixtures::SmallGif(false);
    // The byte after the image descriptor holds the LZW minimum code size. A value of 200 is far
    // beyond what GIF allows.
    badCodeSize[43] = 200;
    EXPECT_FALSE(DecodeImage(badCodeSize.data(), badCodeSize.size()));

    std::vector<uint8_t> jpeg = GuiFixtures::JpegBytes(GuiFixtures::SolidImage(20, 10, juce::Colours::blue));
    jpeg.resize(jpeg.size() / 3); // truncated: libjpeg warns and fills; no crash
    (void)DecodeImage(jpeg.data(), jpeg.size());
    // 600 bytes that begin with the JPEG start-of-image marker and one more 0xFF, followed only by
    // filler, must be refused.
    std::vector<uint8_t> garbage(600, 0xAB);
    garbage[0] = 0xFF;
    garbage[1] = 0xD8;
    garbage[2] = 0xFF;
    EXPECT_FALSE(DecodeImage(garbage.data(), garbage.size()));

    // Seed 7 fixes the damage. The 300 rounds take PNG, interlaced GIF and JPEG in turn, overwrite
    // four random bytes, and only require that decoding returns.
    juce::Random random(7);
    for (int round = 0; round < 300; ++round)
    {
        std::vector<uint8_t> fuzzed =
            round % 3 == 0   ? png
            : round % 3 == 1 ? GuiFixtures::SmallGif(true)
                             : GuiFixtures::JpegBytes(GuiFixtures::SolidImage(9, 9, juce::Colours::green));
        for (int flips = 0; flips < 4; ++flips)
            fuzzed[static_cast<size_t>(random.nextInt(static_cast<int>(fuzzed.size())))] =
                static_cast<uint8_t>(random.nextInt(256));
        (void)DecodeImage(fuzzed.data(), fuzzed.size());
    }
}
