// The real program, driven through the X server as a user drives it, with
// keyboard shortcuts, the File menu and the framework's own file chooser. What
// it did is checked from outside: its exit, the project file it saved (read
// back by the engine), its window title and the settings file it wrote.
//
// Runs under the test's virtual X server (xvfb-run) with xdotool; skipped
// without them.
#include "EndToEndProgram.h"

#include "support/TempFolder.h"
#include "support/WavWriter.h"

#include <ZUL/ZUL.h>
#include <gtest/gtest.h>
#include <juce_data_structures/juce_data_structures.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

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
constexpr int KeyRoundMilliseconds = 1000;

const std::string ProductName = "Valdor Sampler Editor"; // also the title of its message boxes
// Points in the framework's file chooser (600 x 500 pixels) and the menu bar,
// from the top left corner of their windows.
constexpr int FileListX = 300, FileListY = 250;
constexpr int FileNameBoxX = 300, FileNameBoxFromBottom = 63;
constexpr int FileMenuX = 20, FileMenuY = 10;

struct SampleFound
{
    int keyLow = -1, keyHigh = -1, velocityLow = -1, velocityHigh = -1, rootNote = -1;
};

// What the engine reads from a project file.
struct ProjectContent
{
    bool loaded = false;
    std::vector<std::string> groupNames;
    int samples = 0;
    std::map<std::string, SampleFound> byName; // by short file name
};

ProjectContent ReadProject(const fs::path& file)
{
    ProjectContent content;
    ZInstrument instrument;
    instrument.SetBypass(true);
    content.loaded = instrument.Load(file.string(), false);
    content.samples = instrument.GetTotalSampleCount();
    for (int g = 0; g < instrument.GetGroupCount(); ++g)
    {
        const ZGroup* group = instrument.GetGroup(g);
        content.groupNames.push_back(group->name);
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

} // namespace

class EditorEndToEnd : public testing::Test
{
protected:
    void SetUp() override
    {
        if (std::string(EditorBinary).empty()) GTEST_SKIP() << "the editor program is not built";
        if (!XDoTool::Available()) GTEST_SKIP() << "needs xdotool and an X server (the xvfb-run ctest entry)";
        fs::create_directories(noPrograms);
    }

    // Starts the program in workingFolder under its own settings folder and
    // waits for its main window titled "<title> - Valdor Sampler Editor".
    // Without a desktop chooser program on its PATH it shows the framework's
    // own file chooser, which opens in the working folder when no folder is
    // stored yet.
    std::string Start(const std::vector<std::string>& arguments, const fs::path& workingFolder,
                      const std::string& title)
    {
        editor = std::make_unique<endtoend::ProgramProcess>(
            EditorBinary, arguments,
            std::map<std::string, std::string>{{"XDG_CONFIG_HOME", config.string()},
                                               {"PATH", noPrograms.string()}},
            workingFolder.string());
        EXPECT_TRUE(editor->Started());
        const auto window = XDoTool::WaitForWindow(ExactName(title + " - " + ProductName), StartTimeout);
        if (!window) return {};
        // A machine without sound says so once the window is up.
        for (const auto& box : XDoTool::Windows(ExactName(ProductName)))
            if (XDoTool::Focus(box)) XDoTool::Key("Return");
        XDoTool::Focus(*window);
        return *window;
    }

    // A dialog of the program: waits for it and gives it the focus.
    static std::optional<std::string> Dialog(const std::string& title)
    {
        const auto dialog = XDoTool::WaitForWindow(ExactName(title), DialogTimeout);
        if (dialog && !XDoTool::Focus(*dialog)) return std::nullopt;
        return dialog;
    }

    // Repeats keys until the dialog has gone (a chooser fills its list from
    // a background thread and takes a typed path in two steps), giving each
    // round time to close it so that no key reaches the next window.
    static bool KeysUntilClosed(const std::string& title, const std::vector<std::string>& keys)
    {
        const auto closed = [&] { return XDoTool::Windows(ExactName(title)).empty(); };
        return endtoend::PollUntil(
            [&]
            {
                for (const auto& key : keys)
                    XDoTool::Key(key);
                return endtoend::PollUntil(closed, KeyRoundMilliseconds);
            },
            DialogTimeout);
    }

    // File > Exit: the menu opens under "File"; Up from no item selects the last one.
    // The menu is recognised as a window that was not there before the click (a
    // dialog closed just before may still be listed, so counting windows can
    // miss it); the click is repeated until the menu shows.
    static bool ChooseExit(const std::string& window)
    {
        const bool opened = endtoend::PollUntil(
            [&]
            {
                const auto before = XDoTool::AllWindows();
                if (!XDoTool::Focus(window) || !XDoTool::Click(window, FileMenuX, FileMenuY)) return false;
                const auto isNew = [&](const std::string& id)
                { return std::find(before.begin(), before.end(), id) == before.end(); };
                return endtoend::PollUntil(
                    [&]
                    {
                        const auto now = XDoTool::AllWindows();
                        return std::any_of(now.begin(), now.end(), isNew);
                    },
                    2 * KeyRoundMilliseconds);
            },
            DialogTimeout);
        return opened && XDoTool::Key("Up") && XDoTool::Key("Return");
    }

    std::unique_ptr<juce::PropertiesFile> Settings() const
    {
        juce::PropertiesFile::Options format;
        format.storageFormat = juce::PropertiesFile::storeAsBinary;
        format.ignoreCaseOfKeyNames = true;
        const juce::File file(juce::String((config / ProductName / "appsettings.dat").string()));
        EXPECT_TRUE(file.existsAsFile()) << file.getFullPathName();
        return std::make_unique<juce::PropertiesFile>(file, format);
    }

    support::TempFolder temp;
    const fs::path config = temp.Path() / "config";
    const fs::path noPrograms = temp.Path() / "bin";
    std::unique_ptr<endtoend::ProgramProcess> editor;
};

TEST_F(EditorEndToEnd, OpensTheDemoAddsSamplesAndSavesWhenQuitting)
{
    const fs::path projectFolder = temp.Path() / "project";
    const fs::path newSamples = temp.Path() / "new samples";
    const fs::path demo = fs::path(VALDOR_DEMO_PROJECT).parent_path();
    fs::create_directories(projectFolder);
    fs::copy(demo / "Demo.qd2", projectFolder);
    fs::copy(demo / "samples", projectFolder / "samples", fs::copy_options::recursive);
    fs::create_directories(newSamples);
    support::WriteWav16(newSamples / "low.wav", support::TestTone(256));
    support::WriteWav16(newSamples / "high.wav", support::TestTone(256));
    const fs::path project = projectFolder / "Demo.qd2";
    const ProjectContent before = ReadProject(project);
    ASSERT_TRUE(before.loaded);

    // The title names the project once it has loaded.
    const std::string window = Start({project.string()}, newSamples, "Demo");
    ASSERT_FALSE(window.empty()) << "the main window never showed the loaded demo";
    ASSERT_TRUE(XDoTool::Key("F4")); // to the sample table

    ASSERT_TRUE(XDoTool::Key("F3"));
    const auto chooser = Dialog("Add Samples");
    ASSERT_TRUE(chooser) << "F3 showed no file chooser";
    // A click into the file list gives it the focus; select all and confirm.
    ASSERT_TRUE(XDoTool::Click(*chooser, FileListX, FileListY));
    EXPECT_TRUE(KeysUntilClosed("Add Samples", {"ctrl+a", "Return"})) << "the chooser did not take the files";

    ASSERT_TRUE(Dialog("Sample Mapping")) << "no \"Sample Mapping\" box after choosing files";
    ASSERT_TRUE(KeysUntilClosed("Sample Mapping", {"Return"})); // OK: spread evenly over the keys

    ASSERT_TRUE(ChooseExit(window));
    ASSERT_TRUE(Dialog(ProductName)) << "quitting with changes asked nothing";
    ASSERT_TRUE(XDoTool::Key("Return")); // "Yes"

    const auto exitStatus = editor->WaitForExit(ExitTimeout);
    ASSERT_TRUE(exitStatus) << "the program did not quit after saving";
    EXPECT_EQ(*exitStatus, 0);

    // Two files spread over keys 0..127: 128 / 2 = 64 keys each, the root in
    // the middle of each zone, the full velocity range. The chooser lists
    // files by name, so "high.wav" comes first.
    const ProjectContent after = ReadProject(project);
    ASSERT_TRUE(after.loaded);
    EXPECT_EQ(after.groupNames, before.groupNames);
    EXPECT_EQ(after.samples, before.samples + 2);
    ASSERT_EQ(after.byName.count("high.wav"), 1u);
    ASSERT_EQ(after.byName.count("low.wav"), 1u);
    const SampleFound high = after.byName.at("high.wav"), low = after.byName.at("low.wav");
    EXPECT_EQ(high.keyLow, 0);
    EXPECT_EQ(high.keyHigh, 63);
    EXPECT_EQ(high.rootNote, 31);
    EXPECT_EQ(low.keyLow, 64);
    EXPECT_EQ(low.keyHigh, 127);
    EXPECT_EQ(low.rootNote, 95);
    EXPECT_EQ(low.velocityLow, 0);
    EXPECT_EQ(low.velocityHigh, 127);

    // The settings it wrote while running and at its exit.
    const auto settings = Settings();
    EXPECT_FALSE(settings->getBoolValue("mapview", true));
    EXPECT_EQ(settings->getValue("sample folder"), juce::String(newSamples.string()));
    EXPECT_EQ(settings->getValue("window"), "50 100 1100 700");
    EXPECT_EQ(settings->getValue("recentfiles"), juce::String(project.string()));
    EXPECT_TRUE(fs::exists(config / ProductName / "audiosettings.xml"));
}

TEST_F(EditorEndToEnd, SavesANewInstrumentUnderATypedNameAndQuitsWithoutAsking)
{
    const fs::path folder = temp.Path() / "instruments";
    fs::create_directories(folder);

    const std::string window = Start({}, folder, "Untitled");
    ASSERT_FALSE(window.empty()) << "the main window never showed";
    ASSERT_TRUE(XDoTool::Key("F2")); // "Add Group"
    ASSERT_TRUE(XDoTool::Key("ctrl+s"));

    // A never saved instrument asks for a name; typed without its extension.
    const auto chooser = Dialog("Save Instrument");
    ASSERT_TRUE(chooser) << "Ctrl+S showed no file chooser";
    const int height = XDoTool::Height(*chooser);
    ASSERT_GT(height, FileNameBoxFromBottom);
    ASSERT_TRUE(XDoTool::Click(*chooser, FileNameBoxX, height - FileNameBoxFromBottom));
    ASSERT_TRUE(XDoTool::Key("ctrl+a"));
    ASSERT_TRUE(XDoTool::Type((folder / "Piano").string()));
    EXPECT_TRUE(KeysUntilClosed("Save Instrument", {"Return"})) << "the chooser did not take the name";

    // The title follows the saved project.
    ASSERT_TRUE(XDoTool::WaitForWindow(ExactName("Piano - " + ProductName), DialogTimeout))
        << "the title does not name the saved project";

    // Nothing changed since the save: Exit quits at once.
    ASSERT_TRUE(ChooseExit(window));
    const auto exitStatus = editor->WaitForExit(ExitTimeout);
    ASSERT_TRUE(exitStatus) << "the program did not quit (did it ask to save?)";
    EXPECT_EQ(*exitStatus, 0);

    EXPECT_FALSE(fs::exists(folder / "Piano"));
    const ProjectContent saved = ReadProject(folder / "Piano.qd2");
    ASSERT_TRUE(saved.loaded) << "no Piano.qd2";
    ASSERT_EQ(saved.groupNames.size(), 2u);
    EXPECT_EQ(saved.groupNames[1], "Untitled Group");
    EXPECT_EQ(saved.samples, 0);

    // The chosen folder is remembered; saving does not touch the recent projects.
    const auto settings = Settings();
    EXPECT_EQ(settings->getValue("project folder"), juce::String(folder.string()));
    EXPECT_EQ(settings->getValue("recentfiles"), "");
}
