// The main window with the demo project and one section of the property panel
// open at a time, over one sample and over several, compared with reference
// pictures in tests/editor/reference (VALDOR_UPDATE_REFERENCES=1 writes them).
#include "AppFixture.h"
#include "app/CMainWindow.h"
#include "document/CMainComponent.h"
#include "support/ReferenceImage.h"

namespace
{
// One screenshot: the reference file name, the index of the only open section, and how many
// samples are selected.
struct Case
{
    const char* reference;
    int openSection;
    int selectedSamples;
};

void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.reference;
}
} // namespace

class PropertyScreenshot : public AppFixture, public testing::WithParamInterface<Case>
{
};

TEST_P(PropertyScreenshot, LooksAsItsReference)
{
    const Case& c = GetParam();
    CMainWindow window(dialogs);
    window.setVisible(true);
    CMainComponent& content = window.GetMainComponent();
    content.Open(VALDOR_DEMO_PROJECT);
    // The window loads the demo project, and the test waits up to 30000 ms for the load to finish
    // before touching the panel.
    ASSERT_TRUE(RunUntil([&] { return !content.IsInstrumentBusy(); }, 30000));
    ZGroup* group = content.GetInstrument().GetCurrentClientGroup();
    ASSERT_NE(group, nullptr);
    // The current group must hold at least as many samples as the case selects.
    ASSERT_GE(group->GetSampleCount(), c.selectedSamples);
    // These are the same selection steps as the fixture's SelectSamples, applied to the window's
    // own main component.
    group->RemoveAllClientSamples();
    for (int i = 0; i < c.selectedSamples; ++i)
        group->AddClientSample(group->GetSample(i));
    content.SampleSelectionChanged(true);
    auto& panel = content.GetPropertyPanel();
    // Sections 0 to 2 are instrument, group and sample, in panel order, and exactly one of them is
    // left open.
    for (int i = 0; i < 3; ++i)
        panel.setSectionOpen(i, i == c.openSection);
    // Lets layout and repaints settle before the snapshot.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(300);

    const juce::Image image = window.createComponentSnapshot(window.getLocalBounds());
    const juce::File reference = juce::File(VALDOR_EDITOR_REFERENCE_DIR).getChildFile(c.reference);
    // When references are being updated, the picture is written and the test is skipped instead of
    // compared.
    if (support::UpdatingReferences())
    {
        ASSERT_TRUE(support::SavePng(image, reference)) << reference.getFullPathName();
        GTEST_SKIP() << "wrote " << reference.getFullPathName();
    }
    EXPECT_TRUE(support::MatchesReference(image, reference))
        << "(VALDOR_UPDATE_REFERENCES=1 writes the reference pictures)";
}

INSTANTIATE_TEST_SUITE_P(Sections, PropertyScreenshot,
                         testing::Values(Case{"property-instrument.png", 0, 1},
                                         Case{"property-group.png", 1, 1},
                                         Case{"property-sample-one.png", 2, 1},
                                         Case{"property-sample-several.png", 2, 2}),
                         [](const testing::TestParamInfo<Case>& info)
                         {
                             // For example, property-sample-one.png becomes property_sample_one,
                             // because test names allow no hyphens.
                             return juce::File(info.param.reference)
                                 .getFileNameWithoutExtension()
                                 .replaceCharacter('-', '_')
                                 .toStdString();
                         });
