// A fader drawn as a thumb image that slides along the component.
//
// Message thread. The delegate is not owned.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class RFader;

class RFaderDelegate
{
public:
    virtual ~RFaderDelegate() = default;
    // After every change of the value; finished is false while dragging.
    virtual void FaderValueChanged(RFader* fader, bool finished) = 0;
};

// The value runs 0..1: bottom to top for vertical faders, left to right for
// horizontal ones. A drag moves the thumb with the mouse; a click away from the
// thumb jumps there on release; a double click restores the default value.
class RFader : public juce::Component, public juce::SettableTooltipClient
{
public:
    RFader() = default;

    void SetThumbImage(const juce::Image& thumb);
    const juce::Image& GetThumbImage() const { return thumbImage; }
    void SetDelegate(RFaderDelegate* newDelegate) { delegate = newDelegate; }
    void SetVertical(bool isVertical) { vertical = isVertical; }
    bool IsVertical() const { return vertical; }

    float GetValue() const { return value; }
    // Sets the value without informing the delegate; true when it changed.
    bool SetValue(float newValue);
    float GetDefaultValue() const { return defaultValue; }

    // Pixels the thumb can travel, and where its leading edge is now.
    int GetTravel() const;
    int GetThumbPosition() const;

    void paint(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

private:
    void Changed(bool finished);
    float ValueAt(int pixel) const;

    float value = 1.0f;
    float defaultValue = 1.0f;
    bool vertical = true;
    bool dragging = false;
    int grabPosition = 0;
    juce::Image thumbImage;
    RFaderDelegate* delegate = nullptr;
};
