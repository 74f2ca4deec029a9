// The overlay shown over the player window while an instrument loads longer
// than a second: a spinner, "Please wait..." and a progress bar, on a fill of
// the loading instrument's theme colour.
//
// Message thread, except progress, which the loading thread writes as one
// double without a lock while the progress bar polls it.
#pragma once

#include "ui/widgets/CSpinner.h"

#include <juce_gui_basics/juce_gui_basics.h>

class CLoadingComponent : public juce::Component
{
public:
    CLoadingComponent();

    // Fill, label and bar colours follow colour.
    void SetColour(juce::Colour colour);
    juce::Colour GetColour() const { return colour; }

    // -1 shows an indeterminate bar.
    double progress = -1.0;

    juce::Label& GetHint() { return hint; }
    CSpinner& GetSpinner() { return spinner; }
    juce::ProgressBar& GetProgressBar() { return progressBar; }

    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    juce::ProgressBar progressBar{progress};
    juce::Label hint{"Hint", "Please wait..."};
    CSpinner spinner;
    juce::Colour colour{0xffd3d3d3};
};
