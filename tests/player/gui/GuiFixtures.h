// Helpers of the player GUI tests and the snapshot program: images and layouts
// made in code, rendering and message pumping.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>
#include <vector>

namespace GuiFixtures
{

juce::MemoryBlock PngBytes(const juce::Image& image);
// The layout's text form of an image: byte count, ".", 6-bit characters.
std::string ImageText(const juce::Image& image);

// A film strip of frameCount square frames, each a different solid colour.
juce::Image FilmStrip(int frameCount, int frameSize, bool horizontal);
juce::Image SolidImage(int width, int height, juce::Colour colour);
// A 593 x 242 skin unlike the built-in one: diagonal stripes and a frame.
juce::Image CustomSkin();

// A 3 x 2 GIF (palette red, green, blue, white; white transparent), pixels
// red green blue / white red green.
std::vector<uint8_t> SmallGif(bool interlaced);
std::vector<uint8_t> JpegBytes(const juce::Image& image);

// A layout with every control kind, every attribute and two images.
std::string FullLayoutText();

// Renders the component (opaque, scale 1).
juce::Image Render(juce::Component& component);

// Runs the message loop for about milliseconds.
void Pump(int milliseconds);

} // namespace GuiFixtures
