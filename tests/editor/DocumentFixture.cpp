/*
 * Builds the real main component inside a window for each test and destroys it afterwards, with
 * XDG_CONFIG_HOME pointed at a folder under the temporary folder so that every setting read or
 * written stays there; the variable's earlier value is restored on teardown. Start and Stop match
 * program start and end, and Restart chains them so that settings written by one instance are read
 * by the next. RunUntil and WaitForJob pump the message loop for work that finishes
 * asynchronously. File, MakeWav and MakeProject create fixture files under the temporary folder,
 * and projects are built and saved through the engine's own ZInstrument.
 */
#include "DocumentFixture.h"

#include "support/WavWriter.h"

#include <cstdlib>

void DocumentFixture::SetUp()
{
    // The earlier value is kept only when one is set, so TearDown can either restore it or unset
    // the variable, instead of leaving an empty value behind.
    if (const char* home = std::getenv("XDG_CONFIG_HOME")) savedConfigHome = home;
    // The variable is set before Start, so the component created there reads and writes its
    // settings in the test's own config folder.
    setenv("XDG_CONFIG_HOME", File("config").getFullPathName().toRawUTF8(), 1);
    Start();
}

void DocumentFixture::TearDown()
{
    // Stop runs before the variable is restored, because destroying the component writes the
    // settings and they must still go to the test folder.
    Stop();
    if (savedConfigHome)
        setenv("XDG_CONFIG_HOME", savedConfigHome->c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}

void DocumentFixture::Start()
{
    window = std::make_unique<juce::DocumentWindow>("", juce::Colours::lightgrey, 0, true);
    // After setContentOwned the window owns the component, so main is only an observing pointer
    // and must never be deleted directly.
    main = new CMainComponent(*window, dialogs);
    // false keeps the window from resizing itself whenever the content's size changes; setSize
    // below sets the size explicitly.
    window->setContentOwned(main, false);
    main->setSize(1100, 700);
    window->setVisible(true);
    // A machine without sound reports it asynchronously.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    // Drops whatever was shown during startup, so tests count only the dialogs their own steps
    // cause.
    dialogs.Clear();
}

void DocumentFixture::Stop()
{
    // Returns early when there is no window, so Stop is harmless when nothing is running.
    if (window == nullptr) return;
    // Clearing the content deletes the owned component, and main is nulled to match before the
    // window goes.
    window->clearContentComponent();
    main = nullptr;
    window.reset();
}

bool DocumentFixture::RunUntil(const std::function<bool()>& done, int timeoutMilliseconds)
{
    const auto deadline =
        juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(timeoutMilliseconds);
    while (!done())
    {
        // Once past the deadline, done is asked one last time, so a condition that became true
        // during the final 5 ms slice still counts. With the default, the loop gives up after
        // 20000 ms.
        if (juce::Time::getMillisecondCounter() > deadline) return done();
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    }
    return true;
}

bool DocumentFixture::WaitForJob()
{
    // The busy flag clears only when the job's completion has run on the message thread, so
    // waiting on it covers both.
    return RunUntil([this] { return !main->IsInstrumentBusy(); });
}

juce::File DocumentFixture::File(const juce::String& name) const
{
    // Every fixture path is resolved inside the temporary folder.
    return juce::File(juce::String(temp.File(name.toStdString())));
}

juce::File DocumentFixture::MakeWav(const juce::String& name, std::optional<uint8_t> rootNote) const
{
    const juce::File file = File(name);
    file.getParentDirectory().createDirectory();
    support::WriteWav16(file.getFullPathName().toStdString(), support::Ramp(64, 100), 1, 44100, rootNote);
    return file;
}

juce::File DocumentFixture::MakeProject(const juce::String& name, const juce::Array<juce::File>& samples,
                                        int groups) const
{
    const juce::File file = File(name);
    file.getParentDirectory().createDirectory();
    ZInstrument instrument;
    instrument.NewInstrument();
    ZGroup* first = instrument.GetGroup(0);
    // NewInstrument leaves one group. Each further group is named after its 1-based position, so
    // groups = 3 adds "Group 2" and "Group 3", and groups of 1 or less adds none.
    for (int i = 1; i < groups; ++i)
        instrument.CreateGroup("Group " + std::to_string(i + 1));
    for (const auto& sample : samples)
    {
        ZSample* created =
            instrument.CreateSample(sample.getFullPathName().toStdString(), tagZUL_Rect{0, 127, 127, 0}, 60);
        EXPECT_NE(created, nullptr) << sample.getFullPathName();
        first->AddSample(created);
    }
    // On failure, the engine's last file error is attached to the report.
    EXPECT_TRUE(instrument.Save(file.getFullPathName().toStdString(), false))
        << instrument.GetLastFileError();
    return file;
}
