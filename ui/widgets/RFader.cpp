/*
 * Implements a fader whose value, kept within 0..1, maps to the offset of a thumb image along the
 * component's length. GetTravel and GetThumbPosition turn the value into a pixel for painting and
 * hit tests, and ValueAt turns a pixel back into a value for drags and clicks. Mouse handlers
 * write the value directly and report through Changed, passing false only for drag steps. SetValue
 * changes it without telling the delegate.
 */
#include "ui/widgets/RFader.h"

void RFader::SetThumbImage(const juce::Image& thumb)
{
    thumbImage = thumb;
    repaint();
}

bool RFader::SetValue(float newValue)
{
    // NaN or infinity becomes 0 before clamping, so the value stays within 0..1.
    newValue = juce::jlimit(0.0f, 1.0f, std::isfinite(newValue) ? newValue : 0.0f);
    if (newValue == value) return false;
    value = newValue;
    repaint();
    return true;
}

int RFader::GetTravel() const
{
    const int thumb = vertical ? thumbImage.getHeight() : thumbImage.getWidth();
    return (vertical ? getHeight() : getWidth()) - thumb;
}

int RFader::GetThumbPosition() const
{
    const int travel = GetTravel();
    // Vertical faders invert, so value 1 puts the thumb at the top: height 200 and thumb 40 give
    // travel 160, and value 0.25 gives position 0.75 × 160 = 120.
    return static_cast<int>((vertical ? 1.0f - value : value) * static_cast<float>(travel));
}

// The value whose thumb edge sits at pixel; the travel's ends clamp.
float RFader::ValueAt(int pixel) const
{
    const int travel = GetTravel();
    if (travel <= 0) return value;
    const float fraction = static_cast<float>(pixel) / static_cast<float>(travel);
    return juce::jlimit(0.0f, 1.0f, vertical ? 1.0f - fraction : fraction);
}

void RFader::paint(juce::Graphics& g)
{
    if (!thumbImage.isValid() || !isEnabled()) return;
    const int position = GetThumbPosition();
    g.drawImageAt(thumbImage, vertical ? 0 : position, vertical ? position : 0);
}

void RFader::mouseDown(const juce::MouseEvent& e)
{
    const int top = GetThumbPosition();
    const int along = vertical ? e.y : e.x;
    const int thumb = vertical ? thumbImage.getHeight() : thumbImage.getWidth();
    if (along >= top && along <= top + thumb)
    {
        dragging = true;
        // The drag adds its distance from the press to this edge, so the thumb keeps its offset
        // under the mouse.
        grabPosition = top;
    }
}

void RFader::mouseDrag(const juce::MouseEvent& e)
{
    if (!dragging) return;
    const int moved = vertical ? e.getDistanceFromDragStartY() : e.getDistanceFromDragStartX();
    value = ValueAt(moved + grabPosition);
    repaint();
    Changed(false);
}

void RFader::mouseUp(const juce::MouseEvent& e)
{
    if (!dragging)
    {
        const float clicked = ValueAt(vertical ? e.y : e.x);
        if (clicked != value)
        {
            value = clicked;
            repaint();
            Changed(true);
        }
    }
    dragging = false;
}

void RFader::mouseDoubleClick(const juce::MouseEvent&)
{
    value = defaultValue;
    repaint();
    Changed(true);
}

void RFader::mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    const float delta = vertical ? wheel.deltaY : wheel.deltaX;
    value = juce::jlimit(0.0f, 1.0f, value + delta);
    repaint();
    Changed(true);
}

void RFader::Changed(bool finished)
{
    if (delegate) delegate->FaderValueChanged(this, finished);
}
