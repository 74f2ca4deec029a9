// The real program, driven through the X server as a user drives it: start it
// on the demo project, switch to the sample table, add two samples through the
// file chooser and the "Sample Mapping" box, quit from the File menu and say
// "Yes" to saving. What it did is checked from outside: its exit, the project
// file it saved (read back by the engine) and the settings file it wrote.
//
// Runs under the test's virtual X server (xvfb-run) with xdotool; skipped
// without them.
#include "EndToEndProgram.h"

#include "support/TempFolder.h"
#include "support/WavWriter.h"

#include <ZUL/ZUL.h>
#include <gtest/gtest.h>
#include <juce_data_structures/juce_data_structures.h>

#include <filesystem>
#include <map>
#include <string>

namespace fs = std::filesystem;
using endtoend::ExactName;
using endtoend::XDoTool;

namespace
{

#ifdef VALDOR_EDITOR_BINARY
constexpr const char* EditorBinary = VALDOR_EDITOR_BINARY;
#else
constexpr const char* EditorBinary = "";
#endif

// Loading the demo and the exit of a sanitised build take a few seconds on a busy machine.
constexpr int StartTimeout = 60000;
constexpr int DialogTimeout = 20000;
constexpr int ExitTimeout = 60000;

const std::string MessageBoxTitle = "Valdor Sampler Editor";
// The position of "File" in the menu bar, from the window's top left corner.
constexpr int FileMenuX = 20, FileMenuY = 10;

struct SampleFound
{
    int keyLow = -1, keyHigh = -1, velocityLow = -1, velocityHigh = -1, rootNote = -1;
};

// The samples of a project file by short file name, read by the engine.
struct ProjectContent
{
    bool loaded = false;
    int groups = 0;
    int samples = 0;
    std::map<std::string, SampleFound> byName;
};

ProjectContent ReadProject(const fs::path& file)
{
    ProjectContent content;
    ZInstrument instrument;
    instrument.SetBypass(true);
    content.loaded = instrument.Load(file.string(), false);
    content.groups = instrument.GetGroupCount();
    content.samples = instrument.GetTotalSampleCount();
    for (int g = 0; g < instrument.GetGroupCount(); ++g)
    {
        const ZGroup* group = instrument.GetGroup(g);
        for (int s = 0; s < group->GetSampleCount(); ++s)
        {
            ZSample* sample = group->GetSample(s);
            const auto& r = sample->record;
            content.byName[sample->GetSoundFile()->GetFilenameShort()] = {r.keyLow, r.keyHigh, r.velocityLow,
                                                                          r.velocityHigh, r.rootNote};
        }
    }
    return content;
}

// Answers the box of a machine without sound, if the program showed one.
void DismissDeviceMessage()
{
    for (const auto& box : XDoTool::Windows(ExactName(MessageBoxTitle)))
        if (XDoTool::Focus(box)) XDoTool::Key("Return");
}

} // namespace

TEST(EditorEndToEnd, OpensTheDemoAddsSamplesAndSavesWhenQuitting)
{
    if (std::string(EditorBinary).empty()) GTEST_SKIP() << "the editor program is not built";
    if (!XDoTool::Available()) GTEST_SKIP() << "needs xdotool and an X server (the xvfb-run ctest entry)";

    support::TempFolder temp;
    const fs::path projectFolder = temp.Path() / "project";
    const fs::path newSamples = temp.Path() / "new samples";
    const fs::path config = temp.Path() / "config";
    const fs::path noPrograms = temp.Path() / "bin";
    const fs::path demo = fs::path(VALDOR_DEMO_PROJECT).parent_path();
    fs::create_directories(projectFolder);
    fs::copy(demo / "Demo.qd2", projectFolder);
    fs::copy(demo / "samples", projectFolder / "samples", fs::copy_options::recursive);
    fs::create_directories(newSamples);
    fs::create_directories(noPrograms);
    support::WriteWav16(newSamples / "low.wav", support::TestTone(256));
    support::WriteWav16(newSamples / "high.wav", support::TestTone(256));
    const fs::path project = projectFolder / "Demo.qd2";
    const ProjectContent before = ReadProject(project);
    ASSERT_TRUE(before.loaded);

    // Without a desktop chooser program on its PATH the program shows the
    // framework's own file chooser, which opens in the working folder when no
    // sample folder is stored yet.
    endtoend::ProgramProcess editor(EditorBinary, {project.string()},
                                    {{"XDG_CONFIG_HOME", config.string()}, {"PATH", noPrograms.string()}},
                                    newSamples.string());
    ASSERT_TRUE(editor.Started());

    // The title names the project once it has loaded.
    const auto window = XDoTool::WaitForWindow(ExactName("Demo - " + MessageBoxTitle), StartTimeout);
    ASSERT_TRUE(window) << "the main window never showed the loaded demo";
    DismissDeviceMessage();
    ASSERT_TRUE(XDoTool::Focus(*window));
    ASSERT_TRUE(XDoTool::Key("F4")); // to the sample table

    ASSERT_TRUE(XDoTool::Key("F3"));
    const auto chooser = XDoTool::WaitForWindow(ExactName("Add Samples"), DialogTimeout);
    ASSERT_TRUE(chooser) << "F3 showed no file chooser";
    ASSERT_TRUE(XDoTool::Focus(*chooser));
    // A click into the file list gives it the focus; the list fills from a
    // background thread, so select all and confirm until the chooser closes.
    ASSERT_TRUE(XDoTool::Click(*chooser, 300, 250));
    EXPECT_TRUE(endtoend::PollUntil(
        [&]
        {
            XDoTool::Key("ctrl+a");
            XDoTool::Key("Return");
            return XDoTool::Windows(ExactName("Add Samples")).empty();
        },
        DialogTimeout))
        << "the chooser did not take the two files";

    const auto options = XDoTool::WaitForWindow(ExactName("Sample Mapping"), DialogTimeout);
    ASSERT_TRUE(options) << "no \"Sample Mapping\" box after choosing files";
    ASSERT_TRUE(XDoTool::Focus(*options));
    ASSERT_TRUE(XDoTool::Key("Return")); // OK: spread evenly over the keys

    // File > Exit: the menu opens under "File"; Up from no item selects the last one.
    ASSERT_TRUE(endtoend::PollUntil([&] { return XDoTool::Windows(ExactName("Sample Mapping")).empty(); },
                                    DialogTimeout));
    ASSERT_TRUE(XDoTool::Focus(*window));
    const size_t windowsBeforeMenu = XDoTool::AllWindows().size();
    ASSERT_TRUE(XDoTool::Click(*window, FileMenuX, FileMenuY));
    ASSERT_TRUE(
        endtoend::PollUntil([&] { return XDoTool::AllWindows().size() > windowsBeforeMenu; }, DialogTimeout))
        << "the File menu did not open";
    ASSERT_TRUE(XDoTool::Key("Up"));
    ASSERT_TRUE(XDoTool::Key("Return"));

    const auto prompt = XDoTool::WaitForWindow(ExactName(MessageBoxTitle), DialogTimeout);
    ASSERT_TRUE(prompt) << "quitting with changes asked nothing";
    ASSERT_TRUE(XDoTool::Focus(*prompt));
    ASSERT_TRUE(XDoTool::Key("Return")); // "Yes"

    const auto exitStatus = editor.WaitForExit(ExitTimeout);
    ASSERT_TRUE(exitStatus) << "the program did not quit after saving";
    EXPECT_EQ(*exitStatus, 0);

    // Two files spread over keys 0..127: 128 / 2 = 64 keys each, the root in
    // the middle of each zone, the full velocity range.
    const ProjectContent after = ReadProject(project);
    ASSERT_TRUE(after.loaded);
    EXPECT_EQ(after.groups, before.groups);
    EXPECT_EQ(after.samples, before.samples + 2);
    ASSERT_EQ(after.byName.count("high.wav"), 1u);
    ASSERT_EQ(after.byName.count("low.wav"), 1u);
    // The chooser lists files by name: "high.wav" comes first.
    const SampleFound high = after.byName.at("high.wav"), low = after.byName.at("low.wav");
    EXPECT_EQ(high.keyLow, 0);
    EXPECT_EQ(high.keyHigh, 63);
    EXPECT_EQ(high.rootNote, 31);
    EXPECT_EQ(low.keyLow, 64);
    EXPECT_EQ(low.keyHigh, 127);
    EXPECT_EQ(low.rootNote, 95);
    EXPECT_EQ(low.velocityLow, 0);
    EXPECT_EQ(low.velocityHigh, 127);

    // The settings the program wrote while running and at its exit.
    juce::PropertiesFile::Options format;
    format.storageFormat = juce::PropertiesFile::storeAsBinary;
    format.ignoreCaseOfKeyNames = true;
    const juce::File settingsFile(
        juce::String((config / "Valdor Sampler Editor" / "appsettings.dat").string()));
    ASSERT_TRUE(settingsFile.existsAsFile());
    juce::PropertiesFile settings(settingsFile, format);
    EXPECT_FALSE(settings.getBoolValue("mapview", true));
    EXPECT_EQ(settings.getValue("sample folder"), juce::String(newSamples.string()));
    EXPECT_EQ(settings.getValue("window"), "50 100 1100 700");
    EXPECT_EQ(settings.getValue("recentfiles"), juce::String(project.string()));
    EXPECT_TRUE(fs::exists(config / "Valdor Sampler Editor" / "audiosettings.xml"));
}
