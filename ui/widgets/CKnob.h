// A rotary knob drawn from a film strip: one square frame per position, the
// frames side by side (image wider than high) or stacked.
//
// Message thread.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class CKnob : public juce::Slider
{
public:
    CKnob();

    // Takes the strip and resizes the knob to one frame at its current position.
    void SetImage(const juce::Image& strip);
    const juce::Image& GetImage() const { return image; }
    int GetFrameCount() const { return frameCount; }
    int GetFrameSize() const { return frameSize; }
    bool IsHorizontalStrip() const { return horizontalStrip; }

    // The frame shown for value: values in the first two frame widths show
    // frame 0, the maximum the last frame.
    int FrameIndexFor(double value) const;

    void paint(juce::Graphics& g) override;

private:
    juce::Image image;
    int frameCount = 0;
    int frameSize = 0;
    bool horizontalStrip = false;
};
