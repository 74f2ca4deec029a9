// The options of the "Sample Mapping" box shown when samples are added: the
// key and velocity range, whether to divide it evenly over the files, and
// whether to place files on the notes their names give. Kept by the main
// component for the whole session, so the choices carry over between adds.
//
// Message thread.
#pragma once

#include "views/SamplePlacement.h"

#include <juce_gui_basics/juce_gui_basics.h>

class CSampleMapping : public juce::Component
{
public:
    static constexpr int width = 400;
    static constexpr int height = 150;

    CSampleMapping();

    // Before showing the box for fileCount files: the distribution toggles only
    // mean something for several files; a key (0..127, -1 for none) sets both
    // key sliders to it.
    void Prepare(int fileCount, int key);
    SamplePlacementOptions GetOptions() const;

    void resized() override;

    // The controls, for tests that set them as a user would.
    juce::Slider lowKey, highKey, lowVelocity, highVelocity;
    juce::ToggleButton distributeKeys{"Equally distribute samples in the key range"};
    juce::ToggleButton distributeVelocities{"Equally distribute samples in the velocity range"};
    juce::ToggleButton mapByNoteNames{"Map by note names in file names"};
    juce::ComboBox middleCOctave;

private:
    juce::Label lowKeyLabel{{}, "Low key:"};
    juce::Label highKeyLabel{{}, "High key:"};
    juce::Label lowVelocityLabel{{}, "Low Velocity:"};
    juce::Label highVelocityLabel{{}, "High Velocity:"};
    juce::Label middleCLabel{{}, "Middle C (note 60) is"};
};
