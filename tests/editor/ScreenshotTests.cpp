// The main window as the program builds it (menu bar, toolbar, tabs, table or
// map, keyboard, property panel), drawn into an image and compared with the
// reference pictures in tests/editor/reference, with a tolerance for fonts.
//
// VALDOR_UPDATE_REFERENCES=1 writes the pictures instead of comparing: look at
// each one before committing it.
#include "AppFixture.h"
#include "app/CMainWindow.h"
#include "app/EditorCommands.h"
#include "document/CMainComponent.h"
#include "support/ReferenceImage.h"

#include <memory>

namespace
{

struct Case
{
    const char* reference;
    bool withDemo;
    bool mapView;
};

} // namespace

class MainWindowScreenshot : public AppFixture, public testing::WithParamInterface<Case>
{
};

TEST_P(MainWindowScreenshot, LooksAsItsReference)
{
    const Case& c = GetParam();
    CMainWindow window(dialogs);
    window.setVisible(true);
    CMainComponent& content = window.GetMainComponent();
    if (c.withDemo)
    {
        content.Open(VALDOR_DEMO_PROJECT);
        ASSERT_TRUE(RunUntil([&] { return !content.IsInstrumentBusy(); }, 30000));
        ASSERT_EQ(content.GetProjectPath(), juce::String(VALDOR_DEMO_PROJECT));
    }
    // A first start shows the map.
    if (!c.mapView) window.GetMenu().GetCommandManager().invokeDirectly(EditorCommand::toggleView, false);
    ASSERT_EQ(content.IsMapViewShowing(), c.mapView);
    // Timers and asynchronous refreshes settle.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(300);

    const juce::Image image = window.createComponentSnapshot(window.getLocalBounds());
    const juce::File reference = juce::File(VALDOR_EDITOR_REFERENCE_DIR).getChildFile(c.reference);
    if (support::UpdatingReferences())
    {
        ASSERT_TRUE(reference.getParentDirectory().createDirectory());
        ASSERT_TRUE(support::SavePng(image, reference)) << reference.getFullPathName();
        GTEST_SKIP() << "wrote " << reference.getFullPathName();
    }
    EXPECT_TRUE(support::MatchesReference(image, reference))
        << "(VALDOR_UPDATE_REFERENCES=1 writes the reference pictures)";
}

INSTANTIATE_TEST_SUITE_P(Views, MainWindowScreenshot,
                         testing::Values(Case{"main-demo-map.png", true, true},
                                         Case{"main-demo-table.png", true, false},
                                         Case{"main-empty-map.png", false, true},
                                         Case{"main-empty-table.png", false, false}),
                         [](const testing::TestParamInfo<Case>& info)
                         {
                             return juce::File(info.param.reference)
                                 .getFileNameWithoutExtension()
                                 .replaceCharacter('-', '_')
                                 .toStdString();
                         });
