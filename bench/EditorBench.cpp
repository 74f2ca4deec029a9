// The editor's budgets, measured on the real components in a window (needs an
// X server: run it under xvfb-run on a machine without a display):
//   open   constructing the main component, loading the demo project and the
//          first complete paint of the window: well under a second;
//   add    adding 500 files: the time, that the overlay shows progress, and
//          that "Cancel" stops a second add of 500 part way.
//
// The map view's painting has its own program (valdor-mapview-bench).
//
// Usage: valdor-editor-bench <demo project (Demo.qd2)> [open|add ...]
// Dialogs are answered by the tests' scripted seam (OK to the options box).
#include "ScriptedDialogs.h"
#include "document/CMainComponent.h"
#include "support/TempFolder.h"
#include "support/WavWriter.h"

#include <ui/ui.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace
{

constexpr int OpenRuns = 7;
constexpr int AddFiles = 500;
constexpr int JobTimeoutMilliseconds = 600000;

double NowMilliseconds()
{
    return juce::Time::getMillisecondCounterHiRes();
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void RunUntil(const std::function<bool()>& done, const std::function<void()>& meanwhile = {})
{
    const double deadline = NowMilliseconds() + JobTimeoutMilliseconds;
    while (!done() && NowMilliseconds() < deadline)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
        if (meanwhile) meanwhile();
    }
}

// The main component in a window of the program's default size, as the program starts it.
struct Editor
{
    explicit Editor(ScriptedDialogs& dialogs)
        : window(std::make_unique<juce::DocumentWindow>("Bench", juce::Colours::lightgrey, 0, true))
    {
        main = new CMainComponent(*window, dialogs);
        window->setContentOwned(main, false);
        main->setSize(1100, 700);
        window->setVisible(true);
    }
    ~Editor() { window->clearContentComponent(); }

    std::unique_ptr<juce::DocumentWindow> window;
    CMainComponent* main = nullptr;
};

void BenchOpen(const juce::String& demo)
{
    std::vector<double> loaded, painted;
    for (int run = 0; run < OpenRuns; ++run)
    {
        ScriptedDialogs dialogs;
        const double start = NowMilliseconds();
        Editor editor(dialogs);
        editor.main->Open(demo);
        RunUntil([&] { return !editor.main->IsInstrumentBusy(); });
        // Let the end of the job reach the views, then draw every component once.
        juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
        loaded.push_back(NowMilliseconds() - start);
        const juce::Image image = editor.window->createComponentSnapshot(editor.window->getLocalBounds());
        painted.push_back(NowMilliseconds() - start);
        if (editor.main->GetProjectPath() != demo)
        {
            std::printf("open: the demo did not load: %s\n",
                        dialogs.Messages().joinIntoString(" | ").toRawUTF8());
            return;
        }
    }
    std::printf("open: construct + load demo: median %.0f ms; to the first complete paint: median %.0f ms "
                "(%d runs; budget: well under 1000 ms)\n",
                Median(loaded), Median(painted), OpenRuns);
}

juce::StringArray MakeWavFiles(const support::TempFolder& folder, const std::string& prefix)
{
    juce::StringArray files;
    const auto tone = support::TestTone(4410);
    for (int i = 0; i < AddFiles; ++i)
    {
        const std::string path = folder.File(prefix + std::to_string(i) + ".wav");
        support::WriteWav16(path, tone);
        files.add(juce::String(path));
    }
    return files;
}

juce::Button* FindVisibleButton(juce::Component& parent, const juce::String& text)
{
    for (auto* child : parent.getChildren())
        if (auto* button = dynamic_cast<juce::Button*>(child))
            if (button->isVisible() && button->getButtonText() == text) return button;
    return nullptr;
}

void BenchAdd()
{
    support::TempFolder folder;
    const juce::StringArray first = MakeWavFiles(folder, "a_"), second = MakeWavFiles(folder, "b_");
    ScriptedDialogs dialogs;
    Editor editor(dialogs);
    CMainComponent& main = *editor.main;
    CLoadingComponent& overlay = main.GetLoadingOverlay();

    // All 500, watching the overlay.
    dialogs.options.push_back(true);
    const double start = NowMilliseconds();
    main.AddSamples(-1, first);
    bool overlayShown = false;
    double lastProgress = -1.0;
    int progressSteps = 0;
    RunUntil([&] { return !main.IsInstrumentBusy(); },
             [&]
             {
                 overlayShown = overlayShown || overlay.isShowing();
                 if (overlay.progress > lastProgress)
                 {
                     lastProgress = overlay.progress;
                     ++progressSteps;
                 }
             });
    const double elapsed = NowMilliseconds() - start;
    const int added = main.GetInstrument().GetCurrentClientGroup()->GetSampleCount();
    std::printf(
        "add: %d files in %.0f ms (%.2f ms a file); overlay %s, progress seen at %d steps up to %.0f%%\n",
        added, elapsed, elapsed / std::max(added, 1), overlayShown ? "shown" : "NOT shown", progressSteps,
        lastProgress * 100.0);

    // 500 more, cancelled with the overlay's button once a tenth has been added.
    dialogs.options.push_back(true);
    const int before = main.GetInstrument().GetCurrentClientGroup()->GetSampleCount();
    main.AddSamples(-1, second);
    juce::Button* cancel = FindVisibleButton(main, "Cancel");
    double cancelledAt = 0.0;
    RunUntil([&] { return !main.IsInstrumentBusy(); },
             [&]
             {
                 if (cancelledAt == 0.0 && cancel != nullptr && overlay.progress >= 0.1)
                 {
                     cancel->triggerClick();
                     cancelledAt = NowMilliseconds();
                 }
             });
    const int addedBeforeCancel = main.GetInstrument().GetCurrentClientGroup()->GetSampleCount() - before;
    if (cancel == nullptr || cancelledAt == 0.0)
        std::printf(
            "add: no \"Cancel\" button over the overlay, or the job ended before it could be pressed\n");
    else
        std::printf(
            "add: \"Cancel\" pressed at 10%%: the job ended %.0f ms later with %d of %d files added (%s)\n",
            NowMilliseconds() - cancelledAt, addedBeforeCancel, AddFiles,
            addedBeforeCancel < AddFiles ? "stopped" : "NOT stopped");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: %s <Demo.qd2> [open|add ...]\n", argv[0]);
        return 2;
    }
    // A bare virtual X server lacks a window manager's atoms.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    const juce::ScopedJuceInitialiser_GUI framework;
    CLookAndFeel lookAndFeel;
    juce::LookAndFeel::setDefaultLookAndFeel(&lookAndFeel);
    // Settings of the runs go to a folder of their own.
    support::TempFolder config;
    setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);

    const juce::String demo = juce::File(juce::String(argv[1])).getFullPathName();
    juce::StringArray which;
    for (int i = 2; i < argc; ++i)
        which.add(argv[i]);
    if (which.isEmpty()) which = {"open", "add"};
    for (const auto& name : which)
    {
        if (name == "open") BenchOpen(demo);
        if (name == "add") BenchAdd();
        std::fflush(stdout);
    }
    juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
    return 0;
}
