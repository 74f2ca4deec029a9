// Renders the player panel as every new instrument shows it, a panel with a
// custom skin and the loading overlay into PNG files, for a look and as the
// source of the tests' reference images.
//
// Usage: player_gui_snapshots <output folder> [--seeds <folder>]
// With --seeds it also writes the layout fuzzer's seed inputs.
#include "GuiFixtures.h"
#include "layout/LayoutCodec.h"
#include "support/ReferenceImage.h"
#include "ui/ui.h"

#include <ZUL/ZInstrument.h>

#include <cstdio>

int main(int argc, char** argv)
{
    // Only the output folder is required; the seeds option is checked further down and needs two
    // more arguments.
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    // The framework must be initialised before any look-and-feel or component is made. Declared
    // first, it is destroyed last, after both.
    const juce::ScopedJuceInitialiser_GUI framework;
    CLookAndFeel lookAndFeel;
    // Every component made below draws with the player's look-and-feel. The pointer is cleared
    // again before main returns, so the framework never keeps a pointer to the destroyed local.
    juce::LookAndFeel::setDefaultLookAndFeel(&lookAndFeel);
    const juce::File folder = juce::File::getCurrentWorkingDirectory().getChildFile(argv[1]);
    folder.createDirectory();
    bool ok = true;
    // Writes one PNG into the output folder and reports each file on stdout. It clears ok for good
    // after the first failure, so the exit code is 1 if any image was not written.
    auto save = [&](const juce::Image& image, const char* name)
    {
        const bool saved = support::SavePng(image, folder.getChildFile(name));
        std::printf("%s %s\n", saved ? "wrote" : "FAILED",
                    folder.getChildFile(name).getFullPathName().toRawUTF8());
        ok = ok && saved;
    };
    {
        ZInstrument instrument;
        instrument.NewInstrument();
        CPlayerGUI panel(&instrument);
        panel.Build();
        save(GuiFixtures::Render(panel), "default-panel.png");
        // The same panel at twice the scale, giving an image double the panel's size in each
        // direction.
        save(panel.createComponentSnapshot(panel.getLocalBounds(), true, 2.0f), "default-panel-2x.png");

        const juce::MemoryBlock skin = GuiFixtures::PngBytes(GuiFixtures::CustomSkin());
        // The skin buffer has to exist before the copy into it; its size is then set separately to
        // the byte count of the encoded PNG.
        instrument.CreatePlayerSkinBuffer(static_cast<int>(skin.getSize()));
        instrument.playerSkinSize = static_cast<int>(skin.getSize());
        std::memcpy(instrument.playerSkin.get(), skin.getData(), skin.getSize());
        // A second panel is built from the same instrument after the skin and the full layout are
        // set, so it renders them rather than the new instrument's defaults.
        instrument.SetPlayerLayoutXML(GuiFixtures::FullLayoutText());
        CPlayerGUI custom(&instrument);
        custom.Build();
        save(GuiFixtures::Render(custom), "custom-panel.png");
    }
    {
        CLoadingComponent overlay;
        // The overlay gets the size the player window takes with the default layout. Its progress
        // is set to 0.4 instead of the starting -1, so the bar shows part filled.
        overlay.setSize(593, 242);
        overlay.SetColour(juce::Colour(0xff2b4c6f));
        overlay.progress = 0.4;
        save(GuiFixtures::Render(overlay), "loading-overlay.png");
    }
    // Seeds are written only when --seeds is the second argument and a folder follows it;
    // otherwise this block is skipped without a message.
    if (argc >= 4 && juce::String(argv[2]) == "--seeds")
    {
        // First byte: 0 layout text, 1 image bytes, 2 one image's text.
        const juce::File seeds = juce::File::getCurrentWorkingDirectory().getChildFile(argv[3]);
        seeds.createDirectory();
        // Each seed file is one mode byte followed by the payload.
        auto seed = [&](const char* name, char mode, const void* data, size_t size)
        {
            juce::MemoryBlock block(&mode, 1);
            block.append(data, size);
            // The write comes before the && so it still runs after an earlier failure.
            ok = seeds.getChildFile(name).replaceWithData(block.getData(), block.getSize()) && ok;
        };
        auto seedText = [&](const char* name, char mode, const std::string& text)
        { seed(name, mode, text.data(), text.size()); };
        ZInstrument instrument;
        instrument.NewInstrument();
        // The layout a fresh instrument carries by default.
        seedText("default-layout", 0, instrument.playerLayoutXML);
        seedText("full-layout", 0, GuiFixtures::FullLayoutText());
        const std::vector<uint8_t> gif = GuiFixtures::SmallGif(true);
        const std::vector<uint8_t> jpeg = GuiFixtures::JpegBytes(GuiFixtures::FilmStrip(2, 8, true));
        const juce::MemoryBlock png = GuiFixtures::PngBytes(GuiFixtures::FilmStrip(3, 6, false));
        // A hand-made layout whose images section embeds the GIF and the JPEG film strip as base64
        // under the keys -3 and 07, with a button, a knob and a meter referring to images.
        seedText("gif-jpeg-layout", 0,
                 "<player><images><-3>" + PlayerLayout::EncodeBase64Block(gif.data(), gif.size()) +
                     "</-3><07>" + PlayerLayout::EncodeBase64Block(jpeg.data(), jpeg.size()) +
                     "</07></images><button 1='-3' 2='10' 10='61'/><knob 1='7' 2='200'/>"
                     "<meter 1='7' 3='1' 2='34'/></player>");
        seed("gif", 1, gif.data(), gif.size());
        seed("jpeg", 1, jpeg.data(), jpeg.size());
        seed("png", 1, png.getData(), png.getSize());
        // A mode 2 payload is the base64 text of a single image, without a surrounding layout.
        seedText("base64", 2, PlayerLayout::EncodeBase64Block(gif.data(), gif.size()));
        std::printf("wrote seeds to %s\n", seeds.getFullPathName().toRawUTF8());
    }
    // The built-in images are written whether or not seeds were requested.
    save(BuiltInImages::Background(), "builtin-background.png");
    save(BuiltInImages::Button(), "builtin-button.png");
    save(BuiltInImages::Meter(), "builtin-meter.png");
    juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
    return ok ? 0 : 1;
}
