// The layout editor drawn into an image and compared with its reference
// pictures: a new instrument, the demo, and a selection of each kind of
// section. VALDOR_UPDATE_REFERENCES=1 writes the pictures instead: look at
// each one before committing it.
#include "DesignerFixture.h"
#include "support/ReferenceImage.h"

#include <cstdlib>

namespace
{

struct Shot
{
    const char* reference;
    bool demo;
    int selectIndex; // in the control order; -1 none
};

bool UpdatingReferences()
{
    const char* update = std::getenv("VALDOR_UPDATE_REFERENCES");
    return update != nullptr && juce::String(update) == "1";
}

} // namespace

class DesignerScreenshot : public DesignerFixture, public testing::WithParamInterface<Shot>
{
};

TEST_P(DesignerScreenshot, LooksAsItsReference)
{
    const Shot& shot = GetParam();
    if (shot.demo) ASSERT_TRUE(instrument.Load(VALDOR_DEMO_PROJECT, false)) << instrument.GetLastFileError();
    editor = std::make_unique<CGUIEditor>(instrument, dialogs);
    if (shot.selectIndex >= 0)
        Mask().Select(Preview().GetControlOrder().at(static_cast<size_t>(shot.selectIndex)));
    editor->setVisible(true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil(100);

    const juce::Image image = editor->createComponentSnapshot(editor->getLocalBounds());
    const juce::File reference = juce::File(VALDOR_EDITOR_REFERENCE_DIR).getChildFile(shot.reference);
    if (UpdatingReferences())
    {
        ASSERT_TRUE(support::SavePng(image, reference)) << reference.getFullPathName();
        GTEST_SKIP() << "wrote " << reference.getFullPathName();
    }
    EXPECT_TRUE(support::MatchesReference(image, reference))
        << "(VALDOR_UPDATE_REFERENCES=1 writes the reference pictures)";
}

// The default layout's controls: 0 and 1 labels, 2 keyboard, 3..8 knobs, 9 button, 10 and 11 meters.
INSTANTIATE_TEST_SUITE_P(
    Designer, DesignerScreenshot,
    testing::Values(Shot{"designer-new.png", false, -1}, Shot{"designer-demo.png", true, -1},
                    Shot{"designer-label.png", false, 0}, Shot{"designer-keyboard.png", false, 2},
                    Shot{"designer-knob.png", false, 3}, Shot{"designer-button.png", false, 9},
                    Shot{"designer-meter.png", false, 10}),
    [](const testing::TestParamInfo<Shot>& info)
    {
        return juce::File(info.param.reference)
            .getFileNameWithoutExtension()
            .replaceCharacter('-', '_')
            .toStdString();
    });
