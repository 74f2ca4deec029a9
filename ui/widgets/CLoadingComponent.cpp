/*
 * Fills itself with one colour and stacks the spinner, hint and bar one under another; SetColour
 * derives the label and bar colours from the fill.
 */
#include "ui/widgets/CLoadingComponent.h"

CLoadingComponent::CLoadingComponent()
{
    hint.setJustificationType(juce::Justification::centred);
    addAndMakeVisible(spinner);
    addAndMakeVisible(hint);
    addAndMakeVisible(progressBar);
    SetColour(colour);
}

void CLoadingComponent::SetColour(juce::Colour newColour)
{
    colour = newColour;
    hint.setColour(juce::Label::textColourId, colour.contrasting(0.7f));
    progressBar.setColour(juce::ProgressBar::foregroundColourId, colour.contrasting(0.5f));
    progressBar.setColour(juce::ProgressBar::backgroundColourId, colour);
    repaint();
}

void CLoadingComponent::paint(juce::Graphics& g)
{
    g.fillAll(colour);
}

void CLoadingComponent::resized()
{
    const int w = getWidth(), h = getHeight();
    // With height 300 the spinner spans y 87 to 137, the hint 147 to 197 and the bar 207 to 232,
    // inset 50 px at each side.
    spinner.setBounds((w - 50) / 2, (h - 125) / 2, 50, 50);
    hint.setBounds(0, spinner.getBottom() + 10, w, 50);
    progressBar.setBounds(50, hint.getBottom() + 10, w - 100, 25);
}
