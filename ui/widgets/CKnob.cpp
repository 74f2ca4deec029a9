/*
 * Shows a film strip as a 0 to 1 rotary slider without a text box: SetImage measures the strip
 * into square frames and sizes the knob to one, and paint asks FrameIndexFor which frame to copy
 * from the strip, falling back to a grey fill without a valid strip.
 */
#include "ui/widgets/CKnob.h"

#include <cmath>

CKnob::CKnob()
{
    setSliderStyle(juce::Slider::RotaryVerticalDrag);
    setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
    setRange(0.0, 1.0, 0.0);
}

void CKnob::SetImage(const juce::Image& strip)
{
    image = strip;
    frameCount = 0;
    frameSize = 0;
    if (image.isValid())
    {
        horizontalStrip = image.getWidth() > image.getHeight();
        frameSize = horizontalStrip ? image.getHeight() : image.getWidth();
        // Integer division drops a trailing partial frame.
        frameCount =
            horizontalStrip ? image.getWidth() / image.getHeight() : image.getHeight() / image.getWidth();
        setSize(frameSize, frameSize);
    }
    repaint();
}

int CKnob::FrameIndexFor(double value) const
{
    if (frameCount <= 0) return 0;
    // With 10 frames and maximum 1, perFrame is 0.1: value 0.25 gives position 2.5, index 2, shown
    // as frame 1; value 1 gives 10, kept at 10, shown as frame 9.
    const double perFrame = getMaximum() / frameCount;
    const double position = perFrame > 0.0 ? value / perFrame : 0.0;
    if (!std::isfinite(position) || position <= 0.0) return 0;
    int index = position >= frameCount ? frameCount : static_cast<int>(position);
    if (index > 0) --index;
    return index;
}

void CKnob::paint(juce::Graphics& g)
{
    if (!image.isValid() || frameCount <= 0)
    {
        g.fillAll(juce::Colour(0xffd3d3d3));
        return;
    }
    const int offset = frameSize * FrameIndexFor(getValue());
    g.drawImage(image, 0, 0, frameSize, frameSize, horizontalStrip ? offset : 0, horizontalStrip ? 0 : offset,
                frameSize, frameSize);
}
