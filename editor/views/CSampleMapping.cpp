/*
 * Builds the sample-mapping box from four 0..127 inc/dec sliders, three toggles and a middle-C
 * combo box, placed in fixed rows inside width by height. Prepare adjusts the controls before each
 * showing, and GetOptions reads them back into SamplePlacementOptions, turning the combo's item id
 * back into an octave number.
 */
#include "views/CSampleMapping.h"

namespace
{
constexpr int rowHeight = 20;
constexpr int labelWidth = 90;
constexpr int sliderWidth = 100;
// x of the second label and slider pair on the first two rows.
constexpr int rightColumn = 210;
// Combo box item ids: the octave number of middle C plus this offset (ids must not be 0).
constexpr int octaveItemOffset = 1;

// Step 1 over 0..127 keeps values whole, so the int casts in GetOptions lose nothing.
void SetUpSlider(juce::Slider& slider, int value)
{
    slider.setSliderStyle(juce::Slider::IncDecButtons);
    slider.setIncDecButtonsMode(juce::Slider::incDecButtonsDraggable_Vertical);
    slider.setRange(0.0, 127.0, 1.0);
    slider.setTextBoxStyle(juce::Slider::TextBoxLeft, false, 50, rowHeight);
    slider.setValue(value, juce::dontSendNotification);
}
} // namespace

CSampleMapping::CSampleMapping()
{
    SetUpSlider(lowKey, 0);
    SetUpSlider(highKey, 127);
    SetUpSlider(lowVelocity, 0);
    SetUpSlider(highVelocity, 127);
    distributeKeys.setToggleState(true, juce::dontSendNotification);
    // C3 gets id 4 and C4 id 5; GetOptions subtracts the offset back to 3 or 4.
    middleCOctave.addItem("C3", 3 + octaveItemOffset);
    middleCOctave.addItem("C4", 4 + octaveItemOffset);
    middleCOctave.setSelectedId(3 + octaveItemOffset, juce::dontSendNotification);
    // The octave convention only matters when names are read.
    middleCOctave.setEnabled(false);
    // The combo box follows the toggle on every state change, so it is usable only while note
    // names are read.
    mapByNoteNames.onStateChange = [this] { middleCOctave.setEnabled(mapByNoteNames.getToggleState()); };
    for (juce::Component* child : std::initializer_list<juce::Component*>{
             &lowKeyLabel, &lowKey, &highKeyLabel, &highKey, &lowVelocityLabel, &lowVelocity,
             &highVelocityLabel, &highVelocity, &distributeKeys, &distributeVelocities, &mapByNoteNames,
             &middleCLabel, &middleCOctave})
        addAndMakeVisible(child);
    setSize(width, height);
}

void CSampleMapping::resized()
{
    lowKeyLabel.setBounds(0, 0, labelWidth, rowHeight);
    lowKey.setBounds(labelWidth, 0, sliderWidth, rowHeight);
    highKeyLabel.setBounds(rightColumn, 0, labelWidth, rowHeight);
    highKey.setBounds(rightColumn + labelWidth, 0, sliderWidth, rowHeight);
    lowVelocityLabel.setBounds(0, 30, labelWidth, rowHeight);
    lowVelocity.setBounds(labelWidth, 30, sliderWidth, rowHeight);
    highVelocityLabel.setBounds(rightColumn, 30, labelWidth, rowHeight);
    highVelocity.setBounds(rightColumn + labelWidth, 30, sliderWidth, rowHeight);
    distributeKeys.setBounds(0, 60, width, rowHeight);
    distributeVelocities.setBounds(0, 80, width, rowHeight);
    mapByNoteNames.setBounds(0, 100, width, rowHeight);
    // The last row ends at y 145, inside the 150-pixel height.
    middleCLabel.setBounds(20, 125, 160, rowHeight);
    middleCOctave.setBounds(180, 125, 80, rowHeight);
}

void CSampleMapping::Prepare(int fileCount, int key)
{
    // With one file the toggles are greyed out but keep their state; placement ignores them then,
    // as it divides ranges only for more than one file.
    distributeKeys.setEnabled(fileCount != 1);
    distributeVelocities.setEnabled(fileCount != 1);
    // A negative key leaves the key sliders where the previous add left them.
    if (key >= 0)
    {
        // e.g. 200 becomes 127.
        const int clamped = juce::jlimit(0, 127, key);
        lowKey.setValue(clamped, juce::dontSendNotification);
        highKey.setValue(clamped, juce::dontSendNotification);
    }
}

SamplePlacementOptions CSampleMapping::GetOptions() const
{
    SamplePlacementOptions options;
    options.keyLow = static_cast<int>(lowKey.getValue());
    options.keyHigh = static_cast<int>(highKey.getValue());
    options.velocityLow = static_cast<int>(lowVelocity.getValue());
    options.velocityHigh = static_cast<int>(highVelocity.getValue());
    options.distributeKeys = distributeKeys.getToggleState();
    options.distributeVelocities = distributeVelocities.getToggleState();
    options.mapByNoteNames = mapByNoteNames.getToggleState();
    options.middleCOctave = middleCOctave.getSelectedId() - octaveItemOffset;
    return options;
}
