/*
 * Builds a preferences panel with a single audio and MIDI page whose button shows one embedded
 * icon. It makes that page's device selector on request from the device manager it shares.
 */
#include "prefs/CPrefComponent.h"

#include "icons/EditorIcons.h"

#include <juce_audio_utils/juce_audio_utils.h>

CPrefComponent::CPrefComponent(juce::AudioDeviceManager& manager) : deviceManager(manager)
{
    setSize(Width, Height);
    // The page button darkens its picture with black at 0.12 when hovered and
    // 0.25 when pressed, also while its page shows (the button is then on).
    const EditorIcons::IconData data = EditorIcons::Find("audiomidi");
    const juce::Image picture = juce::ImageCache::getFromMemory(data.data, static_cast<int>(data.size));
    juce::DrawableImage icon(picture), hovered(picture), pressed(picture);
    hovered.setOverlayColour(juce::Colours::black.withAlpha(0.12f));
    pressed.setOverlayColour(juce::Colours::black.withAlpha(0.25f));
    addSettingsPage(AudioMidiPage, &icon, &hovered, &pressed);
    // Each page button gets the same three pictures for its on state as for its off state, so the
    // hover and press darkening also shows while its page is selected.
    for (juce::Component* child : getChildren())
        if (auto* button = dynamic_cast<juce::DrawableButton*>(child))
            button->setImages(&icon, &hovered, &pressed, nullptr, &icon, &hovered, &pressed);
}

juce::Component* CPrefComponent::createComponentForPage(const juce::String& pageName)
{
    // Any other page name gets no component.
    if (pageName != AudioMidiPage) return nullptr;
    // Equal minimum and maximum channel counts give no inputs and exactly two outputs, offered as
    // a stereo pair.
    constexpr int inputChannels = 0, outputChannels = 2;
    constexpr bool showMidiInputs = true, showMidiOutput = false, stereoPairs = true,
                   advancedBehindButton = false;
    return new juce::AudioDeviceSelectorComponent(deviceManager, inputChannels, inputChannels, outputChannels,
                                                  outputChannels, showMidiInputs, showMidiOutput, stereoPairs,
                                                  advancedBehindButton);
}
