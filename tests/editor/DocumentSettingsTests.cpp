// The editor's settings files and what the main component keeps in them across starts.
#include "DocumentFixture.h"

#include "document/CEditorSettings.h"

class DocumentSettings : public DocumentFixture
{
};

// The key written here as plain text is the one SettingsKey::projectFolder reads, and Stop must
// write the settings to the binary file for Start to bring the value back.
TEST_F(DocumentSettings, FilesLieInTheUsersConfigurationFolder)
{
    const juce::File folder = File("config/Valdor Sampler Editor");
    EXPECT_EQ(CEditorSettings::Folder(), folder);
    EXPECT_EQ(CEditorSettings::AudioSettingsFile(), folder.getChildFile("audiosettings.xml"));
    EXPECT_TRUE(folder.getChildFile("audiosettings.xml").existsAsFile()); // made at start

    main->GetSettings().setValue("Project Folder", "/somewhere");
    EXPECT_EQ(main->GetSettings().getValue(SettingsKey::projectFolder), "/somewhere");
    Stop();
    ASSERT_TRUE(folder.getChildFile("appsettings.dat").existsAsFile());
    // Binary storage: not the XML text of the default format.
    EXPECT_FALSE(folder.getChildFile("appsettings.dat").loadFileAsString().contains("<PROPERTIES"));
    Start();
    EXPECT_EQ(main->GetSettings().getValue(SettingsKey::projectFolder), "/somewhere");
}

// Of files p0..p11, those with i % 3 == 1 (p1, p4, p7, p10) are never made, so p0, p2, p3, p5, p6,
// p8 and p9 are expected. The cap of ten counts stored entries, missing ones included: p11 exists
// but is dropped.
TEST_F(DocumentSettings, StoredRecentFilesAreReadUpToTenWithoutTheMissingOnes)
{
    juce::StringArray stored;
    juce::StringArray expected;
    for (int i = 0; i < 12; ++i)
    {
        const juce::File file = File("p" + juce::String(i) + ".qd2");
        if (i % 3 != 1) ASSERT_TRUE(file.create());
        stored.add(file.getFullPathName());
        if (i < 10 && i % 3 != 1) expected.add(file.getFullPathName());
    }
    // Recent files are stored as one value, one path per line.
    main->GetSettings().setValue(SettingsKey::recentFiles, stored.joinIntoString("\n"));
    EXPECT_EQ(CEditorSettings::ReadRecentFiles(main->GetSettings()), expected);
}

// Sections not closed here stay open, so after the restart only section 1 reads closed.
TEST_F(DocumentSettings, WindowPlaceAndPropertySectionsCarryOverToTheNextStart)
{
    window->setBounds(120, 140, 1200, 800);
    const juce::String state = window->getWindowStateAsString();
    main->GetPropertyPanel().setSectionOpen(1, false);
    Restart();
    EXPECT_EQ(main->GetSettings().getValue(SettingsKey::window), state);
    EXPECT_EQ(window->getWindowStateAsString(), state);
    juce::PropertyPanel& panel = main->GetPropertyPanel();
    EXPECT_TRUE(panel.isSectionOpen(0));
    EXPECT_FALSE(panel.isSectionOpen(1));
    EXPECT_TRUE(panel.isSectionOpen(2));
    // A section's state is kept as a boolean under "property" followed by its index.
    EXPECT_FALSE(main->GetSettings().getBoolValue("property1", true));
}
