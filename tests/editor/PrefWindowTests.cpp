// The preferences window of the running editor: its one page with the device
// selector of the editor's device manager, kept while the window is hidden and
// shown again; the page button's picture and shading; the page as it looks
// (on a machine without sound: no device).
#include "DocumentFixture.h"
#include "app/EditorCommands.h"
#include "prefs/CPrefComponent.h"
#include "prefs/CPrefWindow.h"
#include "support/ReferenceImage.h"

#include <juce_audio_utils/juce_audio_utils.h>

namespace
{

// Returns the first direct child of type T, or nullptr; grandchildren are never searched.
template <typename T> T* FindChild(juce::Component& parent)
{
    for (juce::Component* child : parent.getChildren())
        if (auto* found = dynamic_cast<T*>(child)) return found;
    return nullptr;
}

} // namespace

class PrefWindow : public DocumentFixture
{
protected:
    CPrefWindow& Window() { return main->GetPreferencesWindow(); }
    juce::AudioDeviceSelectorComponent* Selector()
    {
        // Only the page's direct children are searched, so nesting the selector deeper would make
        // this return nullptr.
        return FindChild<juce::AudioDeviceSelectorComponent>(Window().GetPreferences());
    }
};

TEST_F(PrefWindow, ShowsTheDevicePageAndTheSamePageAfterClosing)
{
    CPrefWindow& window = Window();
    EXPECT_EQ(window.getName(), "Preference");
    EXPECT_FALSE(window.isVisible());
    // Before any command, the window exists but is neither shown nor added to the desktop.
    EXPECT_FALSE(window.isOnDesktop());
    EXPECT_EQ(window.getBackgroundColour(), juce::Colour(211, 211, 211));
    EXPECT_TRUE(window.isUsingNativeTitleBar());
    EXPECT_EQ(window.GetPreferences().getBounds().getWidth(), 500);
    EXPECT_EQ(window.GetPreferences().getBounds().getHeight(), 400);

    main->PerformCommand(EditorCommand::preferences);
    ASSERT_TRUE(window.isVisible());
    EXPECT_TRUE(window.isOnDesktop());
    juce::AudioDeviceSelectorComponent* page = Selector();
    ASSERT_NE(page, nullptr);
    // The page uses the editor's device manager rather than one of its own, so a device chosen
    // here applies to the editor.
    EXPECT_EQ(&page->deviceManager, &main->GetDeviceManager());
    EXPECT_NE(page->getMidiInputSelectorListBox(), nullptr);

    // Escape, the close button and the command hide it; each reopening shows the same page.
    const std::function<void()> closings[] = {
        [&] {
            // Calling keyPressed through the juce::Component reference still reaches the window's
            // override. The true result shows that Escape is consumed.
            EXPECT_TRUE(
                static_cast<juce::Component&>(window).keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)));
        },
        [&] { window.closeButtonPressed(); },
        [&] { main->PerformCommand(EditorCommand::preferences); },
    };
    for (const auto& close : closings)
    {
        close();
        EXPECT_FALSE(window.isVisible());
        main->PerformCommand(EditorCommand::preferences);
        EXPECT_TRUE(window.isVisible());
        // The same address after reopening shows that hiding keeps the page instead of rebuilding
        // it.
        EXPECT_EQ(Selector(), page);
    }
}

TEST_F(PrefWindow, OffersAlsaAndTheBuildsOtherDeviceTypes)
{
    juce::StringArray types;
    for (const juce::AudioIODeviceType* type : main->GetDeviceManager().getAvailableDeviceTypes())
        types.add(type->getTypeName());
    EXPECT_TRUE(types.contains("ALSA")) << types.joinIntoString(", ");
    // JACK is offered exactly when the build sets JUCE_JACK to 1.
    EXPECT_EQ(types.contains("JACK"), JUCE_JACK == 1) << types.joinIntoString(", ");
}

TEST_F(PrefWindow, PageButtonShowsTheIconShadedWhenHoveredAndPressed)
{
    auto* button = FindChild<juce::DrawableButton>(Window().GetPreferences());
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->getName(), "Audio&MIDI");
    EXPECT_TRUE(button->getToggleState());
    // The same while its page shows (the button is on) and otherwise.
    for (const bool on : {true, false})
    {
        button->setToggleState(on, juce::dontSendNotification);
        auto* normal = dynamic_cast<juce::DrawableImage*>(button->getNormalImage());
        auto* over = dynamic_cast<juce::DrawableImage*>(button->getOverImage());
        auto* down = dynamic_cast<juce::DrawableImage*>(button->getDownImage());
        ASSERT_TRUE(normal != nullptr && over != nullptr && down != nullptr);
        // The icon is 48 by 48 pixels.
        EXPECT_EQ(normal->getImage().getBounds(), juce::Rectangle<int>(48, 48));
        EXPECT_TRUE(normal->getOverlayColour().isTransparent());
        // The icon gets no overlay at rest, 12% black when hovered and 25% black when pressed.
        EXPECT_EQ(over->getOverlayColour(), juce::Colours::black.withAlpha(0.12f));
        EXPECT_EQ(down->getOverlayColour(), juce::Colours::black.withAlpha(0.25f));
    }
}

TEST_F(PrefWindow, LooksAsItsReference)
{
    main->PerformCommand(EditorCommand::preferences);
    // Running the message loop lets pending layout and painting finish before the snapshot is
    // taken.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(200);
    const juce::Image image = Window().createComponentSnapshot(Window().getLocalBounds());
    const juce::File reference = juce::File(VALDOR_EDITOR_REFERENCE_DIR).getChildFile("prefs-audiomidi.png");
    // In update mode, the snapshot is written as the new reference and the test is skipped rather
    // than compared.
    if (support::UpdatingReferences())
    {
        ASSERT_TRUE(support::SavePng(image, reference)) << reference.getFullPathName();
        GTEST_SKIP() << "wrote " << reference.getFullPathName();
    }
    EXPECT_TRUE(support::MatchesReference(image, reference))
        << "(VALDOR_UPDATE_REFERENCES=1 writes the reference pictures)";
}
