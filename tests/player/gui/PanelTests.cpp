// The panel built from layout text: the default layout, the writer's round
// trip, image keys, errors, hostile layouts and the reference renders.
#include "GuiFixtures.h"
#include "layout/LayoutCodec.h"
#include "support/ReferenceImage.h"
#include "ui/ui.h"

#include <gtest/gtest.h>

namespace
{

// Holds a title and message recorded from the panel's layout-error callback.
struct ReportedError
{
    juce::String title, message;
};

// A panel for a new instrument whose layout errors are recorded, not shown.
struct PanelFixture
{
    // Members are built in declaration order, so the instrument exists before the panel receives
    // its address. NewInstrument fills the instrument before any test builds.
    PanelFixture()
    {
        instrument.NewInstrument();
        panel.onLayoutError = [this](const juce::String& title, const juce::String& message) {
            errors.push_back({title, message});
        };
    }
    ZInstrument instrument;
    CPlayerGUI panel{&instrument};
    std::vector<ReportedError> errors;
};

// Gives the instrument a skin file. The buffer is first created for the byte count, then the size
// is recorded, and only then are the bytes copied in.
void SetSkin(ZInstrument& instrument, const juce::MemoryBlock& bytes)
{
    instrument.CreatePlayerSkinBuffer(static_cast<int>(bytes.getSize()));
    instrument.playerSkinSize = static_cast<int>(bytes.getSize());
    std::memcpy(instrument.playerSkin.get(), bytes.getData(), bytes.getSize());
}

// Uses dynamic_cast, so a control of another type gives nullptr. The tests rely on this to tell
// knob kinds and button kinds apart.
template <typename T> T* As(juce::Component* component)
{
    return dynamic_cast<T*>(component);
}

} // namespace

TEST(CPlayerGUI, DefaultLayoutBuildsTheSpecifiedControls)
{
    PanelFixture f;
    ASSERT_TRUE(f.panel.Build());
    // Building from the new instrument's own layout text must succeed and report no error.
    EXPECT_TRUE(f.errors.empty());
    EXPECT_EQ(f.panel.getBounds(), juce::Rectangle<int>(0, 0, 593, 242));
    EXPECT_EQ(f.panel.GetBackground().getWidth(), BuiltInImages::BackgroundWidth);
    EXPECT_EQ(f.panel.GetBackground().getHeight(), BuiltInImages::BackgroundHeight);

    // The control order follows the layout. Each table row gives a control's kind, bounds and
    // code, and a missing code counts as 0.
    const auto& order = f.panel.GetControlOrder();
    ASSERT_EQ(order.size(), 12u);
    struct Expected
    {
        const char* kind;
        juce::Rectangle<int> bounds;
        int code;
    };
    const Expected expected[] = {
        {"label", {173, 62, 286, 21}, 1},   {"label", {149, 82, 317, 23}, 2},
        {"keyboard", {9, 180, 574, 60}, 0}, {"knob", {75, 124, 40, 40}, 101},
        {"knob", {148, 124, 40, 40}, 102},  {"knob", {222, 124, 40, 40}, 103},
        {"knob", {309, 123, 40, 40}, 104},  {"knob", {393, 123, 40, 40}, 2},
        {"knob", {477, 123, 40, 40}, 3},    {"button", {471, 82, 24, 22}, 9},
        {"meter", {479, 67, 2, 14}, 1},     {"meter", {485, 67, 2, 14}, 2},
    };
    for (size_t i = 0; i < order.size(); ++i)
    {
        juce::Component* control = order[i];
        EXPECT_EQ(control->getBounds(), expected[i].bounds) << i;
        EXPECT_EQ(CPlayerGUI::CodeOf(*control).value_or(0), expected[i].code) << i;
        EXPECT_TRUE(control->isVisible());
        EXPECT_EQ(control->getParentComponent(), &f.panel);
        const std::string kind = expected[i].kind;
        // The default layout's labels are white.
        if (kind == "label") EXPECT_EQ(control->findColour(juce::Label::textColourId), juce::Colours::white);
        if (kind == "knob")
        {
            auto* knob = As<juce::Slider>(control);
            ASSERT_NE(knob, nullptr);
            EXPECT_EQ(As<CKnob>(control), nullptr); // "1" = -1: a plain rotary slider
            EXPECT_EQ(knob->getSliderStyle(), juce::Slider::RotaryVerticalDrag);
            EXPECT_EQ(knob->getTextBoxPosition(), juce::Slider::NoTextBox);
            EXPECT_EQ(knob->getRange(), juce::Range<double>(0.0, 1.0));
            EXPECT_EQ(knob->findColour(juce::Slider::rotarySliderOutlineColourId), juce::Colour(0x66dfc4c4));
            EXPECT_EQ(knob->findColour(juce::Slider::rotarySliderFillColourId), juce::Colour(0x7fdadadc));
        }
        if (kind == "keyboard")
        {
            auto* keyboard = As<CPlayerKeyboard>(control);
            ASSERT_NE(keyboard, nullptr);
            EXPECT_EQ(keyboard->getRangeStart(), 36);
            EXPECT_EQ(keyboard->getRangeEnd(), 95);
            EXPECT_TRUE(keyboard->GetShowLabels());
        }
        if (kind == "button")
        {
            // No image has key 0: the built-in two-state image, left half normal.
            auto* button = As<juce::ImageButton>(control);
            ASSERT_NE(button, nullptr);
            EXPECT_FALSE(button->getClickingTogglesState());
            const juce::Image builtIn = BuiltInImages::Button();
            // The built-in button image holds both states side by side, and the normal half is 17
            // wide. The down image's pixel (8, 8) is therefore the built-in pixel (25, 8).
            EXPECT_EQ(button->getNormalImage().getWidth(), 17);
            EXPECT_EQ(button->getNormalImage().getPixelAt(8, 8), builtIn.getPixelAt(8, 8));
            EXPECT_EQ(button->getDownImage().getPixelAt(8, 8), builtIn.getPixelAt(25, 8));
        }
        if (kind == "meter")
        {
            auto* meter = As<RLevelMeter>(control);
            ASSERT_NE(meter, nullptr);
            EXPECT_FALSE(meter->IsAlphaMode());
            EXPECT_EQ(meter->GetImage().getHeight(), BuiltInImages::MeterHeight);
        }
    }
    // The per-kind lists add up to the twelve controls in the order.
    EXPECT_EQ(f.panel.GetLabels().size(), 2u);
    EXPECT_EQ(f.panel.GetKnobs().size(), 6u);
    EXPECT_EQ(f.panel.GetKeyboards().size(), 1u);
    EXPECT_EQ(f.panel.GetButtons().size(), 1u);
    EXPECT_EQ(f.panel.GetMeters().size(), 2u);
}

TEST(CPlayerGUI, DefaultLayoutIsWrittenBackUnchanged)
{
    PanelFixture f;
    ASSERT_TRUE(f.panel.Build());
    // The writer must reproduce the new instrument's stored layout text byte for byte.
    EXPECT_EQ(f.panel.WriteLayoutText(), f.instrument.playerLayoutXML);
}

TEST(CPlayerGUI, EveryControlKindAndAttributeSurvivesWriteReadWrite)
{
    PanelFixture f;
    // Build runs first to give the panel its background. BuildFromText then takes its size, 640 by
    // 300, from the text.
    ASSERT_TRUE(f.panel.Build()); // the built-in background
    ASSERT_TRUE(f.panel.BuildFromText(GuiFixtures::FullLayoutText()));
    EXPECT_EQ(f.panel.getWidth(), 640);
    EXPECT_EQ(f.panel.getHeight(), 300);
    // Writing, reading and writing again must reach a fixed point at once: the first output
    // rebuilds to identical text, twice over.
    const std::string first = f.panel.WriteLayoutText();
    ASSERT_TRUE(f.panel.BuildFromText(first));
    const std::string second = f.panel.WriteLayoutText();
    EXPECT_EQ(first, second);
    ASSERT_TRUE(f.panel.BuildFromText(second));
    EXPECT_EQ(f.panel.WriteLayoutText(), second);
    EXPECT_TRUE(f.errors.empty());

    // What the first writing said, attribute by attribute, in the writer's order.
    const std::string expectedControls =
        "  <label x=\"10\" y=\"12\" width=\"200\" height=\"20\" 8=\"Hello &amp; &lt;world&gt; &#233;\" "
        "2=\"1\""
        " 6=\"DejaVu Sans\" 7=\"14.50000000000000000000\" 5=\"36\" 16777957=\"ff102030\"/>\n"
        "  <knob x=\"20\" y=\"40\" width=\"32\" height=\"32\" 2=\"101\" 9=\"5\" 1=\"5\" 16782198=\"66dfc4c4\""
        " 16782197=\"7fdadadc\"/>\n"
        "  <knob x=\"60\" y=\"40\" width=\"40\" height=\"40\" 2=\"10\" 1=\"-1\"/>\n"
        "  <fader x=\"110\" y=\"40\" width=\"16\" height=\"100\" 2=\"2\" 1=\"-77\"/>\n"
        "  <button x=\"150\" y=\"40\" width=\"32\" height=\"16\" 8=\"Note\" 3=\"1\" 2=\"10\" 1=\"-77\" "
        "10=\"64\""
        " 16777572=\"ff00ff00\" 16777573=\"ffff0000\"/>\n"
        "  <button x=\"190\" y=\"40\" width=\"60\" height=\"20\" 8=\"Web\" "
        "2=\"https://example.com/a?b=1&amp;c=2\"/>\n"
        "  <button x=\"260\" y=\"40\" width=\"60\" height=\"20\" 8=\"Odd\" 2=\"-1\"/>\n"
        "  <combo x=\"330\" y=\"40\" width=\"120\" height=\"22\" 2=\"100\" 9=\"3\" 16779876=\"ff111111\""
        " 16780388=\"ff222222\" 16780644=\"ff333333\" 16780900=\"ff444444\" 16780132=\"ffeeeeee\"/>\n"
        "  <keyboard x=\"10\" y=\"200\" width=\"600\" height=\"60\" 3=\"0\" 2=\"2\" 4=\"100,20\""
        " 16797796=\"fffffff0\" 16797797=\"ff101010\" 16797799=\"4000ff00\" 16797800=\"80ff0000\""
        " 16797798=\"ff808080\"/>\n"
        "  <meter x=\"620\" y=\"20\" width=\"2\" height=\"14\" 3=\"1\" 2=\"33\" 1=\"-1\"/>\n"
        "</player>\n";
    // The writer puts the images first, so the controls are compared as the tail of the text. Each
    // control writes position and size, then its other attributes in a fixed order, with the font
    // height in twenty decimals.
    ASSERT_GT(first.size(), expectedControls.size());
    EXPECT_EQ(first.substr(first.size() - expectedControls.size()), expectedControls);
    // rfind from position 0 can only match at the start, so this checks the prefix. The root
    // carries the background's 593 by 242 rather than the 640 by 300 it read, and image 5 comes
    // first.
    EXPECT_EQ(
        first.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<player width=\"593\" height=\"242\">\n"
                    "  <images>\n    <5>",
                    0),
        0u);
    // Image -77 directly follows image 5.
    EXPECT_NE(first.find("</5>\n    <-77>"), std::string::npos);

    // What the panel made of it.
    auto* filmKnob = As<CKnob>(f.panel.GetKnobs()[0]);
    ASSERT_NE(filmKnob, nullptr);
    // A knob whose image is a strip becomes a CKnob, here with three frames.
    EXPECT_EQ(filmKnob->GetFrameCount(), 3);
    // The knob whose image is -1 is a plain slider.
    EXPECT_EQ(As<CKnob>(f.panel.GetKnobs()[1]), nullptr);
    EXPECT_DOUBLE_EQ(f.panel.GetKnobs()[1]->getSkewFactor(), 0.2); // filter cutoff
    ASSERT_EQ(f.panel.GetFaders().size(), 1u);
    EXPECT_EQ(f.panel.GetFaders()[0]->GetThumbImage().getWidth(), 32);
    juce::Label* label = f.panel.GetLabels()[0];
    EXPECT_EQ(label->getText(), juce::String::fromUTF8("Hello & <world> \xC3\xA9"));
    EXPECT_FLOAT_EQ(label->getFont().getHeight(), 14.5f);
    EXPECT_EQ(label->getJustificationType().getFlags(), 36);
    // A button with "3" set toggles and carries note 64. Its normal image comes from a two-frame
    // horizontal strip.
    auto* noteButton = As<juce::ImageButton>(f.panel.GetButtons()[0]);
    ASSERT_NE(noteButton, nullptr);
    EXPECT_TRUE(noteButton->getClickingTogglesState());
    EXPECT_EQ(CPlayerGUI::NoteOf(*noteButton), 64);
    EXPECT_EQ(noteButton->getNormalImage().getPixelAt(4, 4),
              GuiFixtures::FilmStrip(2, 16, true).getPixelAt(4, 4));
    // The URL action is kept as text with its entity decoded, and because it is not a number there
    // is no code.
    EXPECT_EQ(CPlayerGUI::ActionTextOf(*f.panel.GetButtons()[1]), "https://example.com/a?b=1&c=2");
    EXPECT_FALSE(CPlayerGUI::CodeOf(*f.panel.GetButtons()[1]));
    // A button whose image is -1 becomes a text button that shows its "8" text.
    EXPECT_EQ(CPlayerGUI::ActionTextOf(*f.panel.GetButtons()[2]), "-1");
    EXPECT_EQ(As<juce::TextButton>(f.panel.GetButtons()[2])->getButtonText(), "Odd");
    ASSERT_EQ(f.panel.GetCombos().size(), 1u);
    // The combo has six items, and the one at index 5 is "Manual".
    EXPECT_EQ(f.panel.GetCombos()[0]->getNumItems(), 6);
    EXPECT_EQ(f.panel.GetCombos()[0]->getItemText(5), "Manual");
    EXPECT_EQ(f.panel.GetCombos()[0]->findColour(juce::ComboBox::backgroundColourId),
              juce::Colour(0xffeeeeee));
    CPlayerKeyboard* keyboard = f.panel.GetKeyboards()[0];
    EXPECT_EQ(keyboard->getMidiChannel(), 2);
    EXPECT_FALSE(keyboard->GetShowLabels());
    // The reversed range 100 to 20 is applied to the keyboard exactly as given.
    EXPECT_EQ(keyboard->getRangeStart(), 100);
    EXPECT_EQ(keyboard->getRangeEnd(), 20);
    EXPECT_TRUE(f.panel.GetMeters()[0]->IsAlphaMode());
    EXPECT_EQ(f.panel.getWidth(), 593); // the writer gives the background's size
    GuiFixtures::Render(f.panel);       // a reversed key range draws without trouble
}

TEST(CPlayerGUI, ImageKeysMatchAsIntegersAndMissingKeysFallBack)
{
    PanelFixture f;
    // Two 8 x 8 images in the layout's text form.
    const std::string red = GuiFixtures::ImageText(GuiFixtures::SolidImage(8, 8, juce::Colours::red));
    const std::string blue = GuiFixtures::ImageText(GuiFixtures::SolidImage(8, 8, juce::Colours::blue));
    // Keys "05" and "5" are the same integer, 5. Key 9 is not image data, and key 10 decodes to
    // four bytes that are not an image.
    ASSERT_TRUE(
        f.panel.BuildFromText("<player><images><05>" + red + "</05><5>" + blue +
                              "</5><9>garbage</9>"
                              "<10>4.AAAAAAAA</10></images>"
                              "<meter 1='5'/><meter 1='9'/><button 1='3'/><knob 1='12'/><fader 1='12'/>"
                              "</player>"));
    ASSERT_EQ(f.panel.GetImages().size(), 2u); // the undecodable ones are left out
    // An image keeps its key as written in the "path" property. FindImage(5) gives the first image
    // with that value, which is the red one.
    EXPECT_EQ(f.panel.GetImages()[0].image.getProperties()->getWithDefault("path", {}), "05");
    EXPECT_EQ(f.panel.FindImage(5).getPixelAt(1, 1), juce::Colours::red);
    EXPECT_EQ(f.panel.GetMeters()[0]->GetImage().getPixelAt(1, 1), juce::Colours::red);
    // A meter whose key has no image gets the built-in meter, and a button with a missing key gets
    // half of the built-in button image.
    EXPECT_EQ(f.panel.GetMeters()[1]->GetImage().getWidth(), BuiltInImages::MeterWidth);
    EXPECT_EQ(As<juce::ImageButton>(f.panel.GetButtons()[0])->getNormalImage().getWidth(),
              BuiltInImages::ButtonWidth / 2);
    // A knob or fader whose key has no image still becomes an image control, but its image is
    // invalid.
    auto* knob = As<CKnob>(f.panel.GetKnobs()[0]);
    ASSERT_NE(knob, nullptr);
    EXPECT_FALSE(knob->GetImage().isValid());
    EXPECT_FALSE(f.panel.GetFaders()[0]->GetThumbImage().isValid());
}

TEST(CPlayerGUI, LayoutErrorsAreReportedAndLeaveNoControls)
{
    PanelFixture f;
    ASSERT_TRUE(f.panel.Build());
    // A good build and a hand-set size come first, so the test can see what a failed build leaves
    // behind.
    f.panel.setSize(593, 242);
    // Text that does not parse gives one error with the XML format title, no controls and every
    // remaining child hidden.
    EXPECT_FALSE(f.panel.BuildFromText("<player><knob></player"));
    ASSERT_EQ(f.errors.size(), 1u);
    EXPECT_EQ(f.errors[0].title, "Layout XML Format Error");
    EXPECT_TRUE(f.errors[0].message.isNotEmpty());
    EXPECT_TRUE(f.panel.GetControlOrder().empty());
    for (int i = 0; i < f.panel.getNumChildComponents(); ++i)
        EXPECT_FALSE(f.panel.getChildComponent(i)->isVisible());
    EXPECT_EQ(f.panel.getWidth(), 593); // keeps the size of the previous build

    // A well-formed document whose root is not "player" reports a second error, with a different
    // title and a fixed message, and again leaves no controls.
    EXPECT_FALSE(f.panel.BuildFromText("<?xml version=\"1.0\"?><skin width='10'><knob/></skin>"));
    ASSERT_EQ(f.errors.size(), 2u);
    EXPECT_EQ(f.errors[1].title, "Valdor Sampler Player");
    EXPECT_EQ(f.errors[1].message, "No Player Node found");
    EXPECT_TRUE(f.panel.GetControlOrder().empty());
}

TEST(CPlayerGUI, SkinThemeColourAndStoring)
{
    PanelFixture f;
    SetSkin(f.instrument, GuiFixtures::PngBytes(GuiFixtures::CustomSkin()));
    // The background comes from the skin. The theme colour becomes the popup highlight colour of
    // the look and feel, with its text in the contrasting colour.
    f.instrument.record.themeColour = 0xff336699;
    ASSERT_TRUE(f.panel.Build());
    EXPECT_EQ(f.panel.GetBackground().getPixelAt(2, 2), GuiFixtures::CustomSkin().getPixelAt(2, 2));
    const juce::Colour theme(0xff336699);
    EXPECT_EQ(f.panel.getLookAndFeel().findColour(juce::PopupMenu::highlightedBackgroundColourId), theme);
    EXPECT_EQ(f.panel.getLookAndFeel().findColour(juce::PopupMenu::highlightedTextColourId),
              theme.contrasting(1.0f));

    // An undecodable skin falls back to the built-in background.
    SetSkin(f.instrument, juce::MemoryBlock("not an image at all", 19));
    // These 19 bytes are not an image, and Build still succeeds.
    ASSERT_TRUE(f.panel.Build());
    EXPECT_EQ(f.panel.GetBackground().getWidth(), BuiltInImages::BackgroundWidth);

    // Storing writes the layout text and the panel colour, made opaque, as the theme colour.
    f.panel.setColour(CPlayerGUI::panelColourId, juce::Colour(0x40102030));
    // Clearing the stored text first shows that StoreLayout writes it anew. The colour 0x40102030
    // is stored as 0xff102030.
    f.instrument.playerLayoutXML.clear();
    f.panel.StoreLayout();
    EXPECT_EQ(f.instrument.record.themeColour, 0xff102030u);
    EXPECT_EQ(f.instrument.playerLayoutXML, f.panel.WriteLayoutText());
    EXPECT_NE(f.instrument.playerLayoutXML.find("<knob"), std::string::npos);
}

TEST(CPlayerGUI, HostileLayoutsStayBounded)
{
    const std::string hugePng = []
    {
        // A valid PNG header that claims 60000 x 60000 pixels.
        juce::MemoryBlock png = GuiFixtures::PngBytes(GuiFixtures::SolidImage(4, 4, juce::Colours::red));
        auto* bytes = static_cast<uint8_t*>(png.getData());
        // The width and height become the big-endian bytes 00 00 EA 60 at PNG's IHDR offsets 16
        // and 20. The file is then put in the layout's base-64 form.
        for (int offset : {16, 20})
        {
            bytes[offset] = 0;
            bytes[offset + 1] = 0;
            bytes[offset + 2] = 0xEA;
            bytes[offset + 3] = 0x60;
        }
        return PlayerLayout::EncodeBase64Block(bytes, png.getSize());
    }();
    // 5000 knobs at different x positions, more than the 2048 controls the checks below allow.
    std::string manyKnobs = "<player>";
    for (int i = 0; i < 5000; ++i)
        manyKnobs += "<knob x='" + std::to_string(i) + "'/>";
    manyKnobs += "</player>";
    // Twenty thousand nested knob elements, none of them ever closed.
    std::string deep = "<player>";
    for (int i = 0; i < 20000; ++i)
        deep += "<knob>";
    std::string manyImages = "<player><images>";
    // Forty 2048 x 2048 images, each 4194304 pixels. Only 16 of them fit the 64 << 20 = 67108864
    // pixel budget checked below.
    const std::string bigStrip =
        GuiFixtures::ImageText(GuiFixtures::SolidImage(2048, 2048, juce::Colours::green));
    for (int i = 0; i < 40; ++i)
        manyImages += "<" + std::to_string(i) + ">" + bigStrip + "</" + std::to_string(i) + ">";
    manyImages += "</images><knob 1='39'/></player>";

    struct Case
    {
        const char* name;
        std::string text;
    };
    // The huge panel case puts sizes and positions at int extremes with a font height of 1e300.
    // "Claims gigabytes" gives a count of four thousand million backed by four characters. The odd
    // numbers are out-of-range channel, key range, code, note, justification, font and meter
    // values.
    const Case cases[] = {
        {"huge panel",
         "<player width='2000000000' height='2000000000'><label width='99999999' height='99999999' "
         "x='-2147483648' y='2147483647' 7='1e300' 8='x'/></player>"},
        {"many knobs", manyKnobs},
        {"deep nesting", deep},
        {"giant image header", "<player><images><1>" + hugePng + "</1></images><knob 1='1'/></player>"},
        {"claims gigabytes", "<player><images><1>4000000000.AAAA</1></images></player>"},
        {"pixel budget", manyImages},
        {"odd numbers",
         "<player><keyboard 2='-99' 4='-5,999'/><combo 2='99999999999'/><button 2='10' 10='-1'/>"
         "<label 5='-1' 6='' 7='nan'/><meter 2='0' 3='99'/></player>"},
    };
    for (const Case& c : cases)
    {
        // Each case gets a fresh fixture, and the result of the build is not checked. Only the
        // panel's size, control count, image pixels and control widths must stay within bounds,
        // and a corner must draw.
        PanelFixture f;
        f.panel.BuildFromText(c.text);
        EXPECT_LE(f.panel.getWidth(), 4096) << c.name;
        EXPECT_LE(f.panel.getHeight(), 4096) << c.name;
        EXPECT_LE(f.panel.GetControlOrder().size(), 2048u) << c.name;
        int64_t pixels = 0;
        for (const auto& image : f.panel.GetImages())
            pixels += static_cast<int64_t>(image.image.getWidth()) * image.image.getHeight();
        EXPECT_LE(pixels, 64ll << 20) << c.name;
        for (juce::Component* control : f.panel.GetControlOrder())
            EXPECT_LE(control->getWidth(), 4096) << c.name;
        // Draw a corner of it.
        f.panel.createComponentSnapshot({0, 0, 64, 64}, true, 1.0f);
    }
}

TEST(CPlayerGUI, RandomlyDamagedLayoutsBuildAndDraw)
{
    // The fuzzer covers the reader; this drives the controls built from damaged text.
    const std::string original = GuiFixtures::FullLayoutText();
    // sizeof counts the terminating zero, so the index range below stops one short of it.
    const char replacements[] = "0123456789-<>/='\"&;,x ";
    juce::Random random(2024);
    for (int round = 0; round < 150; ++round)
    {
        std::string text = original;
        // The bound 1 + random.nextInt(6) is drawn again on every check. The number of edits per
        // round therefore varies, but is at least one.
        for (int edit = 0; edit < 1 + random.nextInt(6); ++edit)
        {
            const auto at = static_cast<size_t>(random.nextInt(static_cast<int>(text.size())));
            // Each edit either replaces a character, inserts one to four 9s, or erases up to eight
            // characters.
            switch (random.nextInt(3))
            {
            case 0:
                text[at] = replacements[random.nextInt(static_cast<int>(sizeof replacements) - 1)];
                break;
            case 1:
                text.insert(at, std::string(1 + static_cast<size_t>(random.nextInt(4)), '9'));
                break;
            default:
                text.erase(at, 1 + static_cast<size_t>(random.nextInt(8)));
                break;
            }
        }
        PanelFixture f;
        // Building, writing and drawing the damaged text must all complete.
        f.panel.BuildFromText(text);
        f.panel.WriteLayoutText();
        f.panel.createComponentSnapshot({0, 0, 320, 240}, true, 1.0f);
    }
}

TEST(CPlayerGUI, RendersLikeTheReferenceImages)
{
    // The reference directory comes from a build-time macro. MatchesReference compares a render
    // with the stored PNG of that name.
    const juce::File references(VALDOR_GUI_REFERENCE_DIR);
    auto compare = [&](juce::Component& component, const char* name) {
        EXPECT_TRUE(support::MatchesReference(GuiFixtures::Render(component), references.getChildFile(name)));
    };
    {
        PanelFixture f;
        ASSERT_TRUE(f.panel.Build());
        compare(f.panel, "default-panel.png");
    }
    {
        PanelFixture f;
        SetSkin(f.instrument, GuiFixtures::PngBytes(GuiFixtures::CustomSkin()));
        f.instrument.SetPlayerLayoutXML(GuiFixtures::FullLayoutText());
        ASSERT_TRUE(f.panel.Build());
        compare(f.panel, "custom-panel.png");

        // A layout that lost its controls no longer matches.
        f.instrument.SetPlayerLayoutXML("<player width='640' height='300'/>");
        ASSERT_TRUE(f.panel.Build());
        const juce::Image reference =
            juce::ImageFileFormat::loadFrom(references.getChildFile("custom-panel.png"));
        EXPECT_GT(support::DifferingFraction(GuiFixtures::Render(f.panel), reference, 24), 0.05);
    }
    {
        // The loading overlay is drawn at panel size, with a set colour and progress at 0.4.
        CLoadingComponent overlay;
        overlay.setSize(593, 242);
        overlay.SetColour(juce::Colour(0xff2b4c6f));
        overlay.progress = 0.4;
        compare(overlay, "loading-overlay.png");
    }
}
