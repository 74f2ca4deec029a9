/*
 * Paints the built-in artwork into fresh software images with JUCE graphics calls, at the pixel
 * sizes the header declares. Background stacks its layers in order, each helper painting over what
 * came before: brushed panel, header waveform and groove, grilles, display glass, knob plates and
 * sockets, glyphs under the knobs, keyboard well and corner screws. The helpers share the layout
 * constants below, whose coordinates are absolute image pixels, so moving a control of the default
 * layout means moving its artwork here too. Button and Meter each draw their own small image on
 * their own.
 */
#include "ui/skin/BuiltInImages.h"

#include <cmath>

namespace BuiltInImages
{

namespace
{

using juce::Colour;
using juce::ColourGradient;
using juce::Graphics;
using juce::Path;
using juce::Rectangle;

// The default layout's controls, which the artwork frames.
constexpr float knobCentreX[] = {95.0f, 168.0f, 242.0f, 329.0f, 413.0f, 497.0f};
// Six knobs, indexed alike in both arrays: 0 to 3 take the envelope glyphs, 4 the gain wedge and 5
// the pan arrows, as Background pairs them.
constexpr float knobCentreY[] = {144.0f, 144.0f, 144.0f, 143.0f, 143.0f, 143.0f};
// Display draws its divider and meter wells at fixed coordinates inside this rectangle (x 136 to
// 508, y 53 to 113), so those must move with it.
const Rectangle<float> display{136.0f, 53.0f, 372.0f, 60.0f};
const Rectangle<float> keyboardWell{5.0f, 176.0f, 583.0f, 66.0f};

// accent tints the waveform, display divider, meter wells and keyboard edge; warm lights the
// glyphs under the knobs.
const Colour accent{0xff39c6c0}; // teal
const Colour warm{0xfff0a640};   // amber

// A vertical gradient from the image top to the area's bottom, then one brushing line per pixel
// row counted from y 0, so the area is expected to start at the origin, as Background passes it.
void FillPanel(Graphics& g, Rectangle<float> area)
{
    g.setGradientFill(
        ColourGradient(Colour(0xff343a42), 0.0f, 0.0f, Colour(0xff181b20), 0.0f, area.getBottom(), false));
    g.fillRect(area);

    // Fine horizontal brushing.
    juce::Random random(0x5eed);
    for (int y = 0; y < static_cast<int>(area.getHeight()); ++y)
    {
        // Alpha lies in 0.015 to 0.05, light or dark at random, so the rows stay a faint texture
        // over the gradient.
        const float alpha = 0.015f + 0.035f * random.nextFloat();
        g.setColour((random.nextBool() ? juce::Colours::white : juce::Colours::black).withAlpha(alpha));
        g.fillRect(area.getX(), static_cast<float>(y), area.getWidth(), 1.0f);
    }

    // Bevel: light top edge, dark bottom edge.
    g.setColour(juce::Colours::white.withAlpha(0.12f));
    g.fillRect(area.getX(), area.getY(), area.getWidth(), 1.0f);
    g.setColour(juce::Colours::black.withAlpha(0.5f));
    g.fillRect(area.getX(), area.getBottom() - 1.0f, area.getWidth(), 1.0f);
}

// angle turns the slot in radians; the slot is built around the origin, rotated, then moved to the
// centre, so it always turns about the screw's middle.
void Screw(Graphics& g, float cx, float cy, float angle)
{
    const float r = 4.5f;
    g.setGradientFill(
        ColourGradient(Colour(0xffa9b0b8), cx - r, cy - r, Colour(0xff4a5058), cx + r, cy + r, false));
    g.fillEllipse(cx - r, cy - r, 2 * r, 2 * r);
    g.setColour(juce::Colours::black.withAlpha(0.6f));
    g.drawEllipse(cx - r, cy - r, 2 * r, 2 * r, 0.8f);
    Path slot;
    // With r 4.5 the slot is 6.6 long and 1.2 wide, leaving 1.2 of the head at each end.
    slot.addRectangle(-r + 1.2f, -0.6f, 2 * r - 2.4f, 1.2f);
    g.setColour(Colour(0xff2a2e33));
    g.fillPath(slot, juce::AffineTransform::rotation(angle).translated(cx, cy));
}

// A stylised sample waveform along the header: a decaying, slightly
// inharmonic tone drawn as mirrored bars.
void HeaderWaveform(Graphics& g)
{
    // Bars are 2 px wide every 3 px from x 24 to 569, mirrored about y 25, on a dark rounded box
    // spanning y 9 to 42.
    const float midY = 25.0f, left = 24.0f, right = 569.0f;
    g.setColour(juce::Colours::black.withAlpha(0.35f));
    g.fillRoundedRectangle(left - 6.0f, 9.0f, right - left + 12.0f, 33.0f, 5.0f);
    g.setColour(juce::Colours::white.withAlpha(0.06f));
    g.drawRoundedRectangle(left - 6.0f, 9.0f, right - left + 12.0f, 33.0f, 5.0f, 1.0f);
    for (float x = left; x <= right; x += 3.0f)
    {
        // t runs 0 to 1 along the strip; the envelope rises linearly over the first 4 percent,
        // then decays exponentially, reaching exp(-3.072), about 0.046, at the right end.
        const float t = (x - left) / (right - left);
        const float envelope = (t < 0.04f ? t / 0.04f : std::exp(-3.2f * (t - 0.04f)));
        const float tone =
            0.55f * std::fabs(std::sin(t * 61.0f)) + 0.45f * std::fabs(std::sin(t * 23.0f + 0.7f));
        // Both sine terms are folded positive and weighted to sum at most 1, so h stays in 1 to 13
        // and a bar spans at most y 12 to 38, inside the box.
        const float h = 1.0f + 12.0f * envelope * tone;
        // Louder bars are also more opaque: alpha goes from 0.25 to 0.75 with the envelope.
        g.setColour(accent.withAlpha(0.25f + 0.5f * envelope));
        g.fillRect(x, midY - h, 2.0f, 2.0f * h);
    }
    // A faint centre line keeps the strip continuous where the bars are only 2 px tall.
    g.setColour(accent.withAlpha(0.25f));
    g.fillRect(left, midY - 0.5f, right - left, 1.0f);
}

// Holes sit on a 6 px grid starting 6 px in and stopping 3 px short of the far edges; the left
// grille (x 12, 114 by 56) gets 18 holes a row, x 18 to 120, in 8 rows, y 61 to 103. Each hole is
// a dark dot with a faint light sliver just below its centre.
void Grille(Graphics& g, Rectangle<float> area)
{
    g.setColour(juce::Colours::black.withAlpha(0.25f));
    g.fillRoundedRectangle(area, 5.0f);
    for (float y = area.getY() + 6.0f; y < area.getBottom() - 3.0f; y += 6.0f)
        for (float x = area.getX() + 6.0f; x < area.getRight() - 3.0f; x += 6.0f)
        {
            g.setColour(juce::Colours::black.withAlpha(0.75f));
            g.fillEllipse(x - 1.6f, y - 1.6f, 3.2f, 3.2f);
            g.setColour(juce::Colours::white.withAlpha(0.07f));
            g.fillEllipse(x - 1.0f, y + 0.8f, 2.0f, 1.0f);
        }
}

void Display(Graphics& g)
{
    // Recess, glass, then a soft highlight across the upper half.
    g.setColour(juce::Colours::white.withAlpha(0.1f));
    // The light line is drawn first and offset 0.5 down, so the dark surround covers all but its
    // lower edge, which reads as a lit lip of the recess.
    g.drawRoundedRectangle(display.expanded(1.5f).translated(0.0f, 0.5f), 8.0f, 1.0f);
    g.setColour(juce::Colours::black.withAlpha(0.8f));
    g.fillRoundedRectangle(display.expanded(1.0f), 7.5f);
    g.setGradientFill(ColourGradient(Colour(0xff0f2a30), display.getX(), display.getY(), Colour(0xff071216),
                                     display.getX(), display.getBottom(), false));
    g.fillRoundedRectangle(display, 7.0f);
    // Scan lines every 2 px, inset 3 px at each side.
    for (float y = display.getY() + 2.0f; y < display.getBottom() - 1.0f; y += 2.0f)
    {
        g.setColour(juce::Colours::black.withAlpha(0.18f));
        g.fillRect(display.getX() + 3.0f, y, display.getWidth() - 6.0f, 1.0f);
    }
    g.setGradientFill(ColourGradient(juce::Colours::white.withAlpha(0.09f), 0.0f, display.getY(),
                                     juce::Colours::white.withAlpha(0.0f), 0.0f, display.getCentreY(),
                                     false));
    // The highlight covers 45 percent of the height from 2 px inside the top, fading out by the
    // vertical centre.
    g.fillRoundedRectangle(display.reduced(2.0f).withHeight(display.getHeight() * 0.45f), 6.0f);
    // Thin divider between the instrument line and the group line.
    g.setColour(accent.withAlpha(0.22f));
    // y 83 lies 30 px into the 60 px display, between the two text lines; like the wells below, it
    // is in absolute pixels.
    g.fillRect(display.getX() + 14.0f, 83.0f, 318.0f, 1.0f);
    // Wells of the two level meters.
    for (float x : {478.0f, 484.0f})
    {
        g.setColour(juce::Colours::black);
        g.fillRect(x, 66.0f, 4.0f, 16.0f);
        g.setColour(accent.withAlpha(0.15f));
        g.drawRect(x - 0.5f, 65.5f, 5.0f, 17.0f, 0.6f);
    }
}

// A faint light gradient, a dark outline and a light outline 1 px lower together give a raised
// edge.
void Plate(Graphics& g, Rectangle<float> area)
{
    g.setGradientFill(ColourGradient(juce::Colours::white.withAlpha(0.07f), 0.0f, area.getY(),
                                     juce::Colours::white.withAlpha(0.02f), 0.0f, area.getBottom(), false));
    g.fillRoundedRectangle(area, 8.0f);
    g.setColour(juce::Colours::black.withAlpha(0.45f));
    g.drawRoundedRectangle(area, 8.0f, 1.0f);
    g.setColour(juce::Colours::white.withAlpha(0.06f));
    g.drawRoundedRectangle(area.translated(0.0f, 1.0f), 8.0f, 0.8f);
}

// r 22 makes the socket 44 px across: an outer ring dark at top and light at bottom, then a flat
// face 3 px in.
void KnobSocket(Graphics& g, float cx, float cy)
{
    const float r = 22.0f;
    g.setGradientFill(ColourGradient(Colour(0xff0d0f12), cx, cy - r, Colour(0xff3a4048), cx, cy + r, false));
    g.fillEllipse(cx - r, cy - r, 2 * r, 2 * r);
    g.setColour(Colour(0xff121418));
    g.fillEllipse(cx - r + 3.0f, cy - r + 3.0f, 2 * r - 6.0f, 2 * r - 6.0f);
    // Scale ticks over the knob's 270 degree travel, the ends a little longer.
    for (int i = 0; i <= 10; ++i)
    {
        // Eleven ticks 27 degrees apart from -2.356 to 2.356 radians, measured clockwise from
        // straight up since y uses -cos; ticks 0, 5 and 10 start 1 px nearer the centre, so the
        // middle tick is lengthened too, while only the two ends are brighter.
        const float angle = juce::jmap(static_cast<float>(i), 0.0f, 10.0f, -2.356f, 2.356f);
        const float inner = (i == 0 || i == 10 || i == 5) ? r + 1.5f : r + 2.5f;
        const float outer = r + 5.0f;
        const float sx = std::sin(angle), sy = -std::cos(angle);
        g.setColour(juce::Colours::white.withAlpha(i == 0 || i == 10 ? 0.55f : 0.3f));
        g.drawLine(cx + sx * inner, cy + sy * inner, cx + sx * outer, cy + sy * outer, 1.2f);
    }
}

// Small glyphs under the knobs: the envelope with its stage lit, a level
// wedge, a balance arrow.
void EnvelopeIcon(Graphics& g, float cx, float top, int stage)
{
    // Five points give four segments, attack, decay, sustain and release, with the sustain level
    // at 45 percent of the 8 px height; the segment whose index equals stage is drawn warm and
    // thicker.
    const float l = cx - 12.0f, w = 24.0f, h = 8.0f, b = top + h;
    const juce::Point<float> points[] = {{l, b},
                                         {l + w * 0.22f, top},
                                         {l + w * 0.42f, top + h * 0.45f},
                                         {l + w * 0.74f, top + h * 0.45f},
                                         {l + w, b}};
    for (int s = 0; s < 4; ++s)
    {
        g.setColour(s == stage ? warm : juce::Colours::white.withAlpha(0.25f));
        g.drawLine(points[s].x, points[s].y, points[s + 1].x, points[s + 1].y, s == stage ? 1.6f : 1.0f);
    }
}

void GainIcon(Graphics& g, float cx, float top)
{
    Path wedge;
    // A wedge 22 px wide rising from left to right, 8 px tall at its right end.
    wedge.addTriangle(cx - 11.0f, top + 8.0f, cx + 11.0f, top + 8.0f, cx + 11.0f, top);
    g.setColour(warm.withAlpha(0.85f));
    g.fillPath(wedge);
}

void PanIcon(Graphics& g, float cx, float top)
{
    const float y = top + 4.0f;
    Path arrows;
    // Arrowheads point out to cx minus and plus 12, joined by a bar, with a white centre mark over
    // it.
    arrows.addTriangle(cx - 12.0f, y, cx - 6.0f, y - 4.0f, cx - 6.0f, y + 4.0f);
    arrows.addTriangle(cx + 12.0f, y, cx + 6.0f, y - 4.0f, cx + 6.0f, y + 4.0f);
    arrows.addRectangle(cx - 6.0f, y - 0.8f, 12.0f, 1.6f);
    g.setColour(warm.withAlpha(0.85f));
    g.fillPath(arrows);
    g.setColour(juce::Colours::white.withAlpha(0.5f));
    g.fillRect(cx - 0.5f, y - 4.0f, 1.0f, 8.0f);
}

} // namespace

juce::Image Background()
{
    // RGB has no alpha, so the result is opaque; the image starts cleared and FillPanel covers all
    // of it before any other layer.
    juce::Image image(juce::Image::RGB, BackgroundWidth, BackgroundHeight, true, juce::SoftwareImageType());
    Graphics g(image);
    const Rectangle<float> all(0.0f, 0.0f, BackgroundWidth, BackgroundHeight);
    FillPanel(g, all);
    HeaderWaveform(g);
    g.setColour(juce::Colours::black.withAlpha(0.5f));
    // A dark line over a light one makes a groove under the waveform strip.
    g.fillRect(8.0f, 47.0f, 577.0f, 1.0f);
    g.setColour(juce::Colours::white.withAlpha(0.08f));
    g.fillRect(8.0f, 48.0f, 577.0f, 1.0f);

    // The grilles flank the display: x 12 to 126 on the left, 518 to 582 on the right, the display
    // spanning 136 to 508.
    Grille(g, {12.0f, 55.0f, 114.0f, 56.0f});
    Grille(g, {518.0f, 55.0f, 64.0f, 56.0f});
    Display(g);

    // Plates are drawn before the sockets so the sockets sit on top of them.
    Plate(g, {60.0f, 114.0f, 304.0f, 61.0f});  // attack, decay, sustain, release
    Plate(g, {378.0f, 114.0f, 154.0f, 61.0f}); // gain, pan
    for (int i = 0; i < 6; ++i)
        KnobSocket(g, knobCentreX[i], knobCentreY[i]);
    // Glyph tops at y 167 sit just below the sockets, whose 22 px radius ends at 165 and 166 under
    // knob centres at 143 and 144.
    for (int i = 0; i < 4; ++i)
        EnvelopeIcon(g, knobCentreX[i], 167.0f, i);
    GainIcon(g, knobCentreX[4], 167.0f);
    PanIcon(g, knobCentreX[5], 167.0f);

    g.setColour(juce::Colours::black.withAlpha(0.7f));
    g.fillRoundedRectangle(keyboardWell, 4.0f);
    g.setColour(accent.withAlpha(0.35f));
    g.fillRect(keyboardWell.getX() + 4.0f, keyboardWell.getY() + 1.0f, keyboardWell.getWidth() - 8.0f, 1.0f);

    // Two screws in the top corners, with different slot angles.
    Screw(g, 10.0f, 10.0f, 0.4f);
    Screw(g, 583.0f, 10.0f, 1.2f);
    return image;
}

juce::Image Button()
{
    // ARGB and cleared, so the corners outside each round button stay transparent; state 0 fills x
    // 0 to 17 and state 1 x 17 to 34, the full width.
    juce::Image image(juce::Image::ARGB, ButtonWidth, ButtonHeight, true, juce::SoftwareImageType());
    Graphics g(image);
    for (int state = 0; state < 2; ++state)
    {
        const bool pressed = state == 1;
        const Rectangle<float> cell(17.0f * static_cast<float>(state), 0.0f, 17.0f, 17.0f);
        const Rectangle<float> ring = cell.reduced(1.0f);
        // The ring is 1 px in from the cell, the cap 3 px in, leaving a 2 px bezel.
        const Rectangle<float> cap = cell.reduced(3.0f);
        g.setGradientFill(ColourGradient(Colour(0xff0b0c0e), 0.0f, ring.getY(), Colour(0xff4b5158), 0.0f,
                                         ring.getBottom(), false));
        g.fillEllipse(ring);
        // The pressed cap takes a different base, lightened more, and gets a glow ring.
        const Colour base = pressed ? Colour(0xffff4a3d) : Colour(0xff8e2a24);
        g.setGradientFill(ColourGradient(base.brighter(pressed ? 0.5f : 0.3f), cap.getCentreX(), cap.getY(),
                                         base.darker(0.6f), cap.getCentreX(), cap.getBottom(), false));
        g.fillEllipse(cap);
        if (pressed)
        {
            g.setColour(Colour(0xffff8a70).withAlpha(0.55f));
            g.drawEllipse(cap.expanded(0.6f), 1.0f);
        }
        g.setColour(juce::Colours::white.withAlpha(pressed ? 0.45f : 0.25f));
        // A highlight across the top 35 percent of the cap, stronger when pressed.
        g.fillEllipse(cap.getX() + 2.5f, cap.getY() + 1.5f, cap.getWidth() - 5.0f, cap.getHeight() * 0.35f);
        g.setColour(juce::Colours::black.withAlpha(0.6f));
        g.drawEllipse(cap, 0.7f);
    }
    return image;
}

juce::Image Meter()
{
    juce::Image image(juce::Image::ARGB, MeterWidth, MeterHeight, true, juce::SoftwareImageType());
    Graphics g(image);
    // A vertical gradient from the top colour through a third stop at 30 percent to the bottom
    // colour.
    ColourGradient gradient(Colour(0xffff4b3e), 0.0f, 0.0f, Colour(0xff2fd67b), 0.0f, MeterHeight, false);
    gradient.addColour(0.3, Colour(0xfff5d442));
    g.setGradientFill(gradient);
    g.fillRect(0, 0, MeterWidth, MeterHeight);
    // The second of the two columns is shaded darker.
    g.setColour(juce::Colours::black.withAlpha(0.3f));
    g.fillRect(1, 0, 1, MeterHeight);
    return image;
}

} // namespace BuiltInImages
