// The player window on a real processor: empty library, panel and window size,
// controls acting on the instrument, refresh without feedback, note buttons
// and their reflection, meters, loading overlay, about text and web actions.
#include "CTAVGUI.h"
#include "GuiFixtures.h"
#include "InstrumentFixture.h"
#include "support/ReferenceImage.h"
#include "support/TempFolder.h"
#include "support/WavWriter.h"
#include "ui/ui.h"

#include <ZUL/ZVoice.h>
#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
using namespace playerfixture;

namespace
{

// Every processor is prepared at this rate and block size, and RenderPeak renders one block of
// this size.
constexpr int SampleRate = 44100;
constexpr int BlockSize = 256;
// The tone is one second long at this sample rate.
constexpr size_t ToneFrames = 44100;

// A layout with one control of each kind that acts on the instrument.
const char* const testLayout =
    "<player width='700' height='320'>"
    "<label x='10' y='10' width='200' height='20' 2='1'/>"
    "<label x='10' y='30' width='200' height='20' 2='2'/>"
    "<label x='10' y='50' width='200' height='20' 2='3'/>"
    "<knob x='10' y='80' width='40' height='40' 2='101'/>"
    "<knob x='60' y='80' width='40' height='40' 2='2'/>"
    "<knob x='110' y='80' width='40' height='40' 2='104' 9='2'/>"
    "<combo x='160' y='80' width='100' height='22' 2='2'/>"
    "<button x='270' y='80' width='40' height='20' 3='1' 2='102' 9='2'/>"
    "<button x='320' y='80' width='40' height='20' 8='C' 2='10' 10='60'/>"
    "<button x='370' y='80' width='40' height='20' 8='C too' 2='10' 10='60'/>"
    "<button x='420' y='80' width='40' height='20' 8='D' 3='1' 2='10' 10='62'/>"
    "<button x='470' y='80' width='40' height='20' 8='web' 2='https://example.com/manual'/>"
    "<button x='520' y='80' width='40' height='20' 8='file' 2='file:///etc/passwd'/>"
    "<meter x='600' y='10' width='2' height='14' 2='1'/>"
    "<meter x='610' y='10' width='2' height='14' 2='33'/>"
    "<keyboard x='0' y='250' width='700' height='70' 4='36,95'/>"
    "</player>";

// A fake module file, its instrument folder and a processor on it.
class PlayerFolder
{
public:
    // Add puts instruments in a folder next to this module path, which Open hands to the
    // processor.
    fs::path Module() const { return temp.Path() / "Player.so"; }
    fs::path Instruments() const { return temp.Path() / "Player.instruments"; }

    // Writes one instrument file playing tone.wav and rewrites the shared tone each time. Groups
    // beyond the first are copies of the first, renamed Group 2, Group 3 and so on, unselected and
    // in manual selection mode.
    void Add(const std::string& file, const std::string& name, const std::string& layout, int groups = 2)
    {
        fs::create_directories(Instruments());
        support::WriteWav16(Instruments() / "tone.wav", support::TestTone(ToneFrames));
        InstrumentDescription item = OneSampleInstrument(name, "tone.wav", ToneFrames);
        for (int g = 1; g < groups; ++g)
        {
            GroupDescription group = item.groups.front();
            group.name = "Group " + std::to_string(g + 1);
            group.record.selected = 0;
            group.record.selectionMode = ZUL_SelectManual; // active only when chosen
            item.groups.push_back(group);
        }
        item.layoutXml = layout;
        WriteInstrument(Instruments() / file, item);
    }

    // A prepared player whose first instrument (loaded in the background) is ready.
    std::unique_ptr<CTAV> Open() const
    {
        // The rate and block size are set before prepareToPlay. The wait uses EXPECT because the
        // function returns a value, so a timeout is reported and the processor is still returned.
        auto processor = std::make_unique<CTAV>(juce::File(Module().string()));
        processor->setRateAndBufferSizeDetails(SampleRate, BlockSize);
        processor->prepareToPlay(SampleRate, BlockSize);
        EXPECT_TRUE(processor->WaitForLoads(20000));
        return processor;
    }

private:
    support::TempFolder temp;
};

// Counts the voices reporting live, to tell whether a note is still sounding or releasing.
int LiveVoices(CTAV& processor)
{
    ZInstrument& instrument = processor.GetInstrument();
    int live = 0;
    for (int i = 0; i < instrument.GetVoiceCount(); ++i)
        live += instrument.GetVoice(i)->IsLive() ? 1 : 0;
    return live;
}

// Renders one block with a copy of the given MIDI, since processBlock takes a mutable reference,
// and returns the peak of channel 0 only.
float RenderPeak(CTAV& processor, const juce::MidiBuffer& input = {})
{
    juce::AudioBuffer<float> buffer(processor.getTotalNumOutputChannels(), BlockSize);
    juce::MidiBuffer midi(input);
    processor.processBlock(buffer, midi);
    return buffer.getMagnitude(0, 0, BlockSize);
}

struct WindowFixture : testing::Test
{
    // Layout errors are collected by title instead of being shown. The hook is cleared in the
    // destructor so nothing calls into a destroyed fixture afterwards.
    WindowFixture()
    {
        CPlayerGUI::defaultLayoutErrorReporter = [this](const juce::String& title, const juce::String&)
        { layoutErrors.add(title); };
    }
    ~WindowFixture() override { CPlayerGUI::defaultLayoutErrorReporter = nullptr; }

    std::unique_ptr<CTAVGUI> OpenWindow(CTAV& processor)
    {
        // The window is made visible, as a host would show it.
        auto window = std::make_unique<CTAVGUI>(processor);
        window->setVisible(true);
        return window;
    }

    PlayerFolder folder;
    juce::StringArray layoutErrors;
};

} // namespace

TEST_F(WindowFixture, AnEmptyLibraryShowsOnlyItsLabel)
{
    // No instrument was added, so the library is empty.
    auto processor = folder.Open();
    auto window = OpenWindow(*processor);
    // The window keeps 600 by 250, and the empty-library label fills it in place of a panel.
    EXPECT_EQ(window->getWidth(), 600);
    EXPECT_EQ(window->getHeight(), 250);
    EXPECT_EQ(window->GetPanel(), nullptr);
    ASSERT_NE(window->GetEmptyLibraryLabel(), nullptr);
    EXPECT_EQ(window->GetEmptyLibraryLabel()->getText(), "Cannot find any instruments.");
    EXPECT_EQ(window->GetEmptyLibraryLabel()->getBounds(), window->getLocalBounds());
    EXPECT_FALSE(window->GetOverlay().isVisible());
    EXPECT_FALSE(processor->GetEditorLink().panelShowing.load());
    EXPECT_TRUE(window->AboutText().contains("\nVendor: No instrument loaded\n"));
    EXPECT_TRUE(window->AboutText().endsWith("\nEngine Version: 2.55\nPlayer Version: 2.55"));

    EXPECT_TRUE(
        support::MatchesReference(GuiFixtures::Render(*window),
                                  juce::File(VALDOR_GUI_REFERENCE_DIR).getChildFile("empty-library.png")));
}

TEST_F(WindowFixture, ThePanelFollowsTheLayoutAndShowsTheInstrument)
{
    folder.Add("a.zul", "Alpha", testLayout);
    auto processor = folder.Open();
    auto window = OpenWindow(*processor);
    CPlayerGUI* panel = window->GetPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(layoutErrors.isEmpty());
    // The player element's width and height size the window.
    EXPECT_EQ(window->getWidth(), 700);
    EXPECT_EQ(window->getHeight(), 320);
    EXPECT_TRUE(processor->GetEditorLink().panelShowing.load());
    // The three labels show the instrument name, the group chosen in the group menu and the
    // selected groups, the last with a trailing space.
    EXPECT_EQ(panel->GetLabels()[0]->getText(), "Alpha");
    EXPECT_EQ(panel->GetLabels()[1]->getText(), "Default Group");
    EXPECT_EQ(panel->GetLabels()[2]->getText(), "Default Group ");
    // The values fit an attack factor of twice the knob value and a volume knob linear from −30 dB
    // at 0 to +6 dB at 1. So 5/6 gives 0 dB, and the 0.5 below gives −12 dB.
    EXPECT_DOUBLE_EQ(panel->GetKnobs()[0]->getValue(), 0.5);        // attack factor 1.0
    EXPECT_NEAR(panel->GetKnobs()[1]->getValue(), 5.0 / 6.0, 1e-6); // volume 0 dB
    EXPECT_EQ(panel->GetCombos()[0]->getSelectedItemIndex(), 0);    // velocity curve Normal
    EXPECT_FALSE(panel->GetButtons()[0]->getToggleState());         // group 1 not selected
    EXPECT_TRUE(window->AboutText().startsWith("\nVendor: "));
}

TEST_F(WindowFixture, ControlsWriteTheInstrumentAndRefreshWritesNothing)
{
    folder.Add("a.zul", "Alpha", testLayout);
    auto processor = folder.Open();
    auto window = OpenWindow(*processor);
    CPlayerGUI* panel = window->GetPanel();
    ASSERT_NE(panel, nullptr);
    ZInstrument& instrument = processor->GetInstrument();

    // Synchronous notification makes each write land before its check.
    panel->GetKnobs()[0]->setValue(0.25, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ(instrument.GetGroup(0)->record.attackFactor, 0.5f);
    panel->GetKnobs()[1]->setValue(0.5, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ(instrument.record.volume, -12.0f);
    panel->GetKnobs()[2]->setValue(0.75, juce::sendNotificationSync);
    // With 9 = 2 the knob writes the second group only (0.75 × 2 = 1.5) and leaves the first at
    // 1.0.
    EXPECT_FLOAT_EQ(instrument.GetGroup(1)->record.releaseFactor, 1.5f); // "9" = 2: group 1 only
    EXPECT_FLOAT_EQ(instrument.GetGroup(0)->record.releaseFactor, 1.0f);
    panel->GetCombos()[0]->setSelectedItemIndex(1, juce::sendNotificationSync); // "Strong"
    EXPECT_EQ(instrument.record.velocityCurve, 1);
    panel->GetButtons()[0]->setToggleState(true, juce::sendNotificationSync);
    EXPECT_TRUE(instrument.IsGroupSelected(instrument.GetGroup(1)));

    // The engine changes; a refresh shows it without writing anything back.
    instrument.GetGroup(0)->record.attackFactor = 1.6f;
    instrument.record.velocityCurve = 2;
    instrument.DeselectGroup(instrument.GetGroup(1));
    const tagZUL_InstrumentRecord record = instrument.record;
    const tagZUL_GroupRecord group0 = instrument.GetGroup(0)->record, group1 = instrument.GetGroup(1)->record;
    window->RefreshControls();
    // The knob shows 1.6 / 2 = 0.8.
    EXPECT_NEAR(panel->GetKnobs()[0]->getValue(), 0.8, 1e-6);
    EXPECT_EQ(panel->GetCombos()[0]->getSelectedItemIndex(), 2);
    EXPECT_FALSE(panel->GetButtons()[0]->getToggleState());
    EXPECT_EQ(std::memcmp(&record, &instrument.record, sizeof record), 0);
    EXPECT_EQ(std::memcmp(&group0, &instrument.GetGroup(0)->record, sizeof group0), 0);
    EXPECT_EQ(std::memcmp(&group1, &instrument.GetGroup(1)->record, sizeof group1), 0);
    EXPECT_FALSE(instrument.IsGroupSelected(instrument.GetGroup(1)));

    // Without "9" the knob follows the group chosen in the group menu.
    processor->SelectGroupByIndex(1);
    panel->GetKnobs()[0]->setValue(0.1, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ(instrument.GetGroup(1)->record.attackFactor, 0.2f);
    EXPECT_FLOAT_EQ(instrument.GetGroup(0)->record.attackFactor, 1.6f);

    // Engine notices arrive through the editor link and refresh asynchronously.
    window->PollProcessor();
    GuiFixtures::Pump(50);
    EXPECT_EQ(panel->GetLabels()[1]->getText(), "Group 2");
}

TEST_F(WindowFixture, NoteButtonsPlayAndReflectWithoutSendingTwice)
{
    folder.Add("a.zul", "Alpha", testLayout);
    auto processor = folder.Open();
    auto window = OpenWindow(*processor);
    CPlayerGUI* panel = window->GetPanel();
    ASSERT_NE(panel, nullptr);
    // Buttons 1 and 2 both play note 60, and button 3 plays 62 as a toggle, following the layout's
    // order.
    juce::Button* momentary = panel->GetButtons()[1];
    juce::Button* twin = panel->GetButtons()[2];
    juce::Button* toggle = panel->GetButtons()[3];

    // Press: one note-on reaches the engine, the key lights, the twin follows.
    momentary->setState(juce::Button::buttonDown);
    RenderPeak(*processor);
    EXPECT_EQ(LiveVoices(*processor), 1);
    EXPECT_TRUE(panel->GetKeyboardState().isNoteOn(1, 60));
    // The twin's state is updated from the message loop, so the loop is pumped before checking it.
    GuiFixtures::Pump(50);
    EXPECT_EQ(twin->getState(), juce::Button::buttonDown);
    EXPECT_EQ(twin->getName(), "");
    // Release: the note ends.
    momentary->setState(juce::Button::buttonNormal);
    EXPECT_FALSE(panel->GetKeyboardState().isNoteOn(1, 60));
    GuiFixtures::Pump(50);
    EXPECT_EQ(twin->getState(), juce::Button::buttonNormal);
    for (int i = 0; i < 200 && LiveVoices(*processor) > 0; ++i)
        RenderPeak(*processor);
    EXPECT_EQ(LiveVoices(*processor), 0);

    // A toggle note button plays on one click and stops on the next.
    toggle->triggerClick();
    GuiFixtures::Pump(50);
    RenderPeak(*processor);
    EXPECT_EQ(LiveVoices(*processor), 1);
    toggle->triggerClick();
    GuiFixtures::Pump(50);
    for (int i = 0; i < 200 && LiveVoices(*processor) > 0; ++i)
        RenderPeak(*processor);
    EXPECT_EQ(LiveVoices(*processor), 0);

    // The host plays note 60: both buttons and the key light, the engine gets it once.
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(1, 60, static_cast<juce::uint8>(90)), 0);
    RenderPeak(*processor, midi);
    window->PollProcessor();
    EXPECT_EQ(momentary->getState(), juce::Button::buttonDown);
    EXPECT_EQ(twin->getState(), juce::Button::buttonDown);
    EXPECT_TRUE(panel->GetKeyboardState().isNoteOn(1, 60));
    // Another block still leaves exactly one voice, so showing the host note on the buttons did
    // not send a second note-on.
    RenderPeak(*processor);
    EXPECT_EQ(LiveVoices(*processor), 1);
    juce::MidiBuffer off;
    off.addEvent(juce::MidiMessage::noteOff(1, 60), 0);
    RenderPeak(*processor, off);
    window->PollProcessor();
    EXPECT_EQ(momentary->getState(), juce::Button::buttonNormal);
    EXPECT_FALSE(panel->GetKeyboardState().isNoteOn(1, 60));

    // The on-screen keyboard plays on channel 1 from the message thread.
    panel->GetKeyboardState().noteOn(1, 64, 1.0f);
    RenderPeak(*processor);
    EXPECT_GE(LiveVoices(*processor), 1);
    panel->GetKeyboardState().noteOff(1, 64, 0.0f);
}

TEST_F(WindowFixture, MetersTakeThePeaksAndClearTheTable)
{
    folder.Add("a.zul", "Alpha", testLayout);
    auto processor = folder.Open();
    auto window = OpenWindow(*processor);
    CPlayerGUI* panel = window->GetPanel();
    ASSERT_NE(panel, nullptr);
    // The meters start at −100 dB so the update below visibly raises them.
    for (RLevelMeter* meter : panel->GetMeters())
        meter->SetLevel(-100.0f);
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(1, 60, static_cast<juce::uint8>(127)), 0);
    // The peak is the largest magnitude over five blocks.
    float peak = RenderPeak(*processor, midi);
    for (int i = 0; i < 4; ++i)
        peak = std::max(peak, RenderPeak(*processor));
    ASSERT_GT(peak, 0.0f);
    // UpdateMeters takes the peaks gathered so far and shows them in dB, 20 log10(peak), for both
    // the 1 and the 33 meter.
    window->UpdateMeters();
    EXPECT_NEAR(panel->GetMeters()[0]->GetLevel(), 20.0f * std::log10(peak), 0.01f);
    EXPECT_NEAR(panel->GetMeters()[1]->GetLevel(), 20.0f * std::log10(peak), 0.01f); // left total
    // Taking the peaks also resets every entry of the table to 0.
    for (int entry = 0; entry < CTAV::PeakTableSize; ++entry)
        EXPECT_EQ(processor->TakePeak(entry), 0.0f);
    // A lower level does not pull a meter down; it falls by itself.
    window->UpdateMeters();
    EXPECT_NEAR(panel->GetMeters()[0]->GetLevel(), 20.0f * std::log10(peak), 0.01f);
}

TEST_F(WindowFixture, LoadsShowTheOverlayOnlyAfterASecondAndRebuild)
{
    folder.Add("a.zul", "Alpha", testLayout);
    folder.Add("b.zul", "Bravo", "<player width='400' height='200'><label 2='1' width='100'/></player>");
    auto processor = folder.Open();
    auto window = OpenWindow(*processor);
    EXPECT_FALSE(window->GetOverlay().isVisible());

    // LoadingStarted sets the overlay colour and starts the overlay timer but leaves the overlay
    // hidden.
    window->LoadingStarted(juce::Colour(0xff204060));
    EXPECT_TRUE(window->isTimerRunning(CTAVGUI::OverlayTimer));
    EXPECT_FALSE(window->GetOverlay().isVisible());
    EXPECT_EQ(window->GetOverlay().GetColour(), juce::Colour(0xff204060));
    // The callback is called directly instead of waiting for the timer. With no load running it
    // keeps the overlay hidden and stops the timer.
    window->timerCallback(CTAVGUI::OverlayTimer); // a second later, but nothing is loading
    EXPECT_FALSE(window->GetOverlay().isVisible());
    EXPECT_FALSE(window->isTimerRunning(CTAVGUI::OverlayTimer));

    // A program change loads in the background; the window takes the new layout.
    const int loadsBefore = processor->GetLoadCount();
    // The program change loads the second file in the background, and the pump lets the window
    // rebuild on the message thread.
    processor->setCurrentProgram(1);
    ASSERT_TRUE(processor->WaitForLoads(10000));
    GuiFixtures::Pump(100);
    EXPECT_EQ(processor->GetLoadCount(), loadsBefore + 1);
    EXPECT_TRUE(processor->LastLoadSucceeded());
    EXPECT_EQ(processor->GetCurrentIndex(), 1);
    ASSERT_NE(window->GetPanel(), nullptr);
    // The window takes the new layout's size. Afterwards the overlay timer is stopped while the
    // meter timer still runs.
    EXPECT_EQ(window->getWidth(), 400);
    EXPECT_EQ(window->getHeight(), 200);
    EXPECT_EQ(window->GetPanel()->GetLabels()[0]->getText(), "Bravo");
    EXPECT_FALSE(window->GetOverlay().isVisible());
    EXPECT_FALSE(window->isTimerRunning(CTAVGUI::OverlayTimer));
    EXPECT_TRUE(window->isTimerRunning(CTAVGUI::MeterTimer));
}

TEST_F(WindowFixture, LabelsOpenTheMenusAndTheAboutBoxTakesTheThemeColour)
{
    folder.Add("a.zul", "Alpha", testLayout);
    auto processor = folder.Open();
    auto window = OpenWindow(*processor);
    // The window is put on the desktop so popup menus can open over it, and any leftover menus are
    // dismissed first.
    window->addToDesktop(0);
    CPlayerGUI* panel = window->GetPanel();
    ASSERT_NE(panel, nullptr);
    juce::PopupMenu::dismissAllActiveMenus();

    // Sends a click on the label to the window, which opens the label's menu.
    // dismissAllActiveMenus returns whether a menu was open, and the pump runs the dismissed
    // menu's asynchronous result.
    auto clickOn = [&](juce::Component& label)
    {
        const auto now = juce::Time::getCurrentTime();
        const juce::MouseEvent click(juce::Desktop::getInstance().getMainMouseSource(), {5.0f, 5.0f}, {},
                                     0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &label, &label, now, {5.0f, 5.0f}, now, 1,
                                     false);
        window->mouseDown(click); // menus open at once, asynchronous only in their result
        const bool shown = juce::PopupMenu::dismissAllActiveMenus();
        GuiFixtures::Pump(20);
        return shown;
    };
    EXPECT_TRUE(clickOn(*panel->GetLabels()[0]));  // instrument menu
    EXPECT_TRUE(clickOn(*panel->GetLabels()[1]));  // group menu
    EXPECT_FALSE(clickOn(*panel->GetLabels()[2])); // selected groups: no menu

    // The theme colour's alpha byte is dropped: 0x80336699 gives an opaque background, with text
    // fully contrasting to it.
    processor->GetInstrument().record.themeColour = 0x80336699;
    window->ShowAboutBox();
    // The about box is taken as the top modal component.
    auto* about =
        dynamic_cast<juce::AlertWindow*>(juce::ModalComponentManager::getInstance()->getModalComponent(0));
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->getName(), processor->GetPluginName());
    EXPECT_EQ(about->findColour(juce::AlertWindow::backgroundColourId), juce::Colour(0xff336699));
    EXPECT_EQ(about->findColour(juce::AlertWindow::textColourId), juce::Colour(0xff336699).contrasting(1.0f));
    EXPECT_EQ(about->getNumButtons(), 1);
    // Closing it and pumping ends the modal state before the window leaves the desktop.
    about->exitModalState(1);
    GuiFixtures::Pump(50);
    window->removeFromDesktop();
}

TEST_F(WindowFixture, OnlyWebAddressesOpen)
{
    folder.Add("a.zul", "Alpha", testLayout);
    auto processor = folder.Open();
    auto window = OpenWindow(*processor);
    juce::StringArray opened;
    // openUrl is replaced so nothing really opens. Only the https button's address arrives, and
    // the file button's is not opened.
    window->openUrl = [&](const juce::URL& url) { opened.add(url.toString(false)); };
    window->GetPanel()->GetButtons()[4]->triggerClick();
    window->GetPanel()->GetButtons()[5]->triggerClick();
    GuiFixtures::Pump(50);
    EXPECT_EQ(opened, juce::StringArray{"https://example.com/manual"});
}

TEST_F(WindowFixture, AFailedLayoutKeepsTheInitialSizeAndAReloadRenders)
{
    // An empty layout string gives one format error. The window keeps its initial 600 by 250 and
    // holds a panel with no controls.
    folder.Add("a.zul", "Alpha", "");
    auto processor = folder.Open();
    auto window = OpenWindow(*processor);
    EXPECT_EQ(layoutErrors, juce::StringArray{"Layout XML Format Error"}); // the file's empty layout
    EXPECT_EQ(window->getWidth(), 600);
    EXPECT_EQ(window->getHeight(), 250);
    ASSERT_NE(window->GetPanel(), nullptr);
    EXPECT_TRUE(window->GetPanel()->GetControlOrder().empty());

    // As after a load of an instrument with the default layout.
    ZInstrument fresh;
    fresh.NewInstrument();
    // Setting the default layout and calling LoadingFinished(true) rebuilds the panel as after a
    // load, and the window takes the default layout's 593 by 242.
    processor->GetInstrument().SetPlayerLayoutXML(fresh.playerLayoutXML);
    window->LoadingFinished(true);
    EXPECT_EQ(window->getWidth(), 593);
    EXPECT_EQ(window->getHeight(), 242);
    EXPECT_TRUE(
        support::MatchesReference(GuiFixtures::Render(*window),
                                  juce::File(VALDOR_GUI_REFERENCE_DIR).getChildFile("default-window.png")));
}
