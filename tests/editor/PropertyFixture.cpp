/*
 * Builds the shared state for the property tests and drives property rows as user input would.
 * SetUp runs the document fixture's setup, closes the audio device, then writes two ramp WAV files
 * and adds them as samples to the current group, keeping them in samples in group order.
 * SelectSamples makes a leading run of the group's samples its client samples and reports the
 * change to the main component. Row and Labels find rows by section title and row name with a
 * depth-first search of the component tree. Each PropertyInput function finds the first child
 * widget of the expected type in a row and sends it a synthetic event, and some then run the
 * message loop so that queued work arrives.
 */
#include "PropertyFixture.h"

#include "ViewFixtures.h"
#include "support/WavWriter.h"

void PropertyFixture::SetUp()
{
    DocumentFixture::SetUp();
    // Done before AddSamples, so no device is open when the samples go in.
    CloseAudio();
    AddSamples();
}

void PropertyFixture::AddSamples()
{
    ZInstrument& instrument = main->GetInstrument();
    ZGroup* group = CurrentGroup();
    ASSERT_NE(group, nullptr);
    // The instrument is bypassed while both samples are created and added, and the bypass is
    // lifted after the loop.
    instrument.SetBypass(true);
    for (const char* name : {"a.wav", "b.wav"})
    {
        const juce::File file = File(name);
        // Each file holds sampleFrames frames, so the sample's length matches sampleFrames and the
        // panel tests can expect a Sample Start maximum of sampleFrames - 1.
        support::WriteWav16(file.getFullPathName().toStdString(), support::Ramp(sampleFrames, 30));
        // Both samples get the same mapping arguments, so they differ only in file name.
        ZSample* sample = instrument.CreateSample(file.getFullPathName().toStdString(), {0, 127, 127, 0}, 60);
        ASSERT_NE(sample, nullptr);
        group->AddSample(sample);
        // samples keeps the group's order, so samples[i] and Sample(i) name the same sample as
        // long as the group is not changed.
        samples.push_back(sample);
    }
    instrument.SetBypass(false);
}

void PropertyFixture::SelectSamples(int count)
{
    ZGroup* group = CurrentGroup();
    // Clearing first leaves exactly the first count samples selected, and a count of 0 leaves
    // none; count is not checked against the group's sample count.
    group->RemoveAllClientSamples();
    for (int i = 0; i < count; ++i)
        group->AddClientSample(group->GetSample(i));
    main->SampleSelectionChanged(true);
}

namespace
{
// Depth-first search by component name: each child is compared before its own subtree, so the
// first match in that order wins, and the result is null when nothing carries the title.
juce::Component* Section(juce::Component& parent, const juce::String& title)
{
    for (auto* child : parent.getChildren())
    {
        if (child->getName() == title) return child;
        if (auto* found = Section(*child, title)) return found;
    }
    return nullptr;
}
} // namespace

juce::PropertyComponent* PropertyFixture::Row(const juce::String& section, const juce::String& label,
                                              juce::Component* panel)
{
    // Only the direct children of the found section are checked, so a label matches only inside
    // that section, and if two sections share a title only the first is searched.
    if (juce::Component* found = Section(panel != nullptr ? *panel : main->GetPropertyPanel(), section))
        for (auto* child : found->getChildren())
            if (auto* row = dynamic_cast<juce::PropertyComponent*>(child);
                row != nullptr && row->getName() == label)
                return row;
    return nullptr;
}

juce::StringArray PropertyFixture::Labels(const juce::String& section)
{
    juce::StringArray labels;
    // A missing section gives an empty list rather than a failure.
    if (juce::Component* found = Section(main->GetPropertyPanel(), section))
        for (auto* child : found->getChildren())
            if (auto* row = dynamic_cast<juce::PropertyComponent*>(child)) labels.add(row->getName());
    return labels;
}

namespace PropertyInput
{
void Type(juce::Component& row, const juce::String& text)
{
    // The first Label under the row is taken as its value box. setText with false sends no change
    // notification, so only the Enter key commits the text.
    auto* box = FindChild<juce::Label>(row);
    ASSERT_NE(box, nullptr) << row.getName();
    box->showEditor();
    auto* editor = box->getCurrentTextEditor();
    ASSERT_NE(editor, nullptr) << row.getName();
    editor->setText(text, false);
    editor->keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
    // The editor hands Enter on as a message.
    for (int i = 0; i < 100 && box->getCurrentTextEditor() != nullptr; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    // The loop above runs at most 100 passes of 5 ms, about half a second, and stops early once
    // the editor has closed.
    ASSERT_EQ(box->getCurrentTextEditor(), nullptr) << "Enter did not commit " << row.getName();
}

void Drag(juce::Component& row, float fromFraction, float toFraction, const std::function<void()>& between)
{
    auto* slider = FindChild<juce::Slider>(row);
    ASSERT_NE(slider, nullptr) << row.getName();
    // The track only, not the value box beside it.
    const auto track = slider->getLookAndFeel().getSliderLayout(*slider).sliderBounds.toFloat();
    const float y = track.getCentreY();
    // For example, with a track starting at x = 20 and 200 wide, fromFraction 0.1 puts the press
    // at x = 40. Both points lie on the track's vertical centre.
    const juce::Point<float> from{track.getX() + track.getWidth() * fromFraction, y};
    const juce::Point<float> to{track.getX() + track.getWidth() * toFraction, y};
    // Four drag events follow, each a further quarter of the way, and the fourth lands exactly on
    // to. Each carries the press point as its mouse-down position, so the slider sees one
    // continuous drag.
    slider->mouseDown(MouseEventAt(*slider, from));
    for (int step = 1; step <= 4; ++step)
        slider->mouseDrag(MouseEventAt(*slider, from + (to - from) * (static_cast<float>(step) / 4.0f),
                                       juce::ModifierKeys::leftButtonModifier, 1, from));
    // between runs while the button is still down, so a test can look at the state after the moves
    // but before mouseUp.
    if (between) between();
    slider->mouseUp(MouseEventAt(*slider, to, {}, 1, from));
}

void Wheel(juce::Component& row, float deltaY)
{
    auto* slider = FindChild<juce::Slider>(row);
    ASSERT_NE(slider, nullptr) << row.getName();
    // Only deltaY is set; every other wheel field stays zero.
    juce::MouseWheelDetails wheel{};
    wheel.deltaY = deltaY;
    slider->mouseWheelMove(MouseEventAt(*slider, slider->getLocalBounds().getCentre().toFloat()), wheel);
}

void Key(juce::Component& row, int keyCode)
{
    auto* slider = FindChild<juce::Slider>(row);
    ASSERT_NE(slider, nullptr) << row.getName();
    slider->keyPressed(juce::KeyPress(keyCode));
}

void Click(juce::Component& row)
{
    auto* button = FindChild<juce::Button>(row);
    ASSERT_NE(button, nullptr) << row.getName();
    button->triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(30);
}

void Choose(juce::Component& row, int index)
{
    auto* box = FindChild<juce::ComboBox>(row);
    ASSERT_NE(box, nullptr) << row.getName();
    // sendNotificationSync makes the combo box notify its listeners before returning, so the row's
    // edit is done when Choose returns. The index counts items from zero.
    box->setSelectedItemIndex(index, juce::sendNotificationSync);
}
} // namespace PropertyInput
