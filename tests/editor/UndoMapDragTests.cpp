// A zone dragged on the map with the real mouse of the X server and put back
// with Ctrl+Z typed on its keyboard: the map looks as before the drag.
//
// The events go through the X server (XTest) to the program's own window, as a
// user's would; the test needs the virtual X server of the editor tests.
#include "AppFixture.h"
#include "app/CMainWindow.h"
#include "app/EditorCommands.h"
#include "document/CMainComponent.h"
#include "support/ReferenceImage.h"
#include "support/WavWriter.h"
#include "views/CMapping.h"

#include <ZUL/ZUL.h>

// Last: X11's macros (KeyPress, None) clash with the framework's names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace
{

// Pointer and keyboard of the X server, driven through XTest.
class XInput
{
public:
    XInput() : display(XOpenDisplay(nullptr)) {}
    ~XInput()
    {
        if (display != nullptr) XCloseDisplay(display);
    }
    XInput(const XInput&) = delete;
    XInput& operator=(const XInput&) = delete;

    bool Available() const
    {
        int event, error, major, minor;
        return display != nullptr && XTestQueryExtension(display, &event, &error, &major, &minor);
    }
    void MoveTo(juce::Point<int> screen)
    {
        XTestFakeMotionEvent(display, -1, screen.x, screen.y, CurrentTime);
        XFlush(display);
    }
    void Button(bool down)
    {
        XTestFakeButtonEvent(display, 1, down ? True : False, CurrentTime);
        XFlush(display);
    }
    // There is no window manager to give the window the keyboard.
    void Focus(void* nativeWindow)
    {
        XSetInputFocus(display, reinterpret_cast<Window>(nativeWindow), RevertToParent, CurrentTime);
        XFlush(display);
    }
    void ControlKey(KeySym key)
    {
        const KeyCode control = XKeysymToKeycode(display, XK_Control_L);
        const KeyCode code = XKeysymToKeycode(display, key);
        XTestFakeKeyEvent(display, control, True, CurrentTime);
        XTestFakeKeyEvent(display, code, True, CurrentTime);
        XTestFakeKeyEvent(display, code, False, CurrentTime);
        XTestFakeKeyEvent(display, control, False, CurrentTime);
        XFlush(display);
    }

private:
    Display* display;
};

void Settle(int milliseconds = 100)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
}

} // namespace

class UndoMapDrag : public AppFixture
{
protected:
    // A project with one sample on keys 40 to 50.
    juce::File MakeOneZoneProject()
    {
        const std::string wav = folder.getChildFile("zone.wav").getFullPathName().toStdString();
        support::WriteWav16(wav, support::Ramp(64, 100));
        ZInstrument instrument;
        instrument.GetGroup(0)->AddSample(instrument.CreateSample(wav, {40, 50, 127, 0}, 45));
        const juce::File project = projects.getChildFile("Zone.qd2");
        EXPECT_TRUE(instrument.Save(project.getFullPathName().toStdString(), false));
        return project;
    }
};

TEST_F(UndoMapDrag, ControlZPutsADraggedZoneBack)
{
    XInput input;
    if (!input.Available())
        GTEST_SKIP() << "needs an X server with XTest (the editor tests run under xvfb-run)";

    CMainWindow window(dialogs);
    window.setName("Undo Map Drag Test");
    window.setVisible(true);
    CMainComponent& content = window.GetMainComponent();
    content.Open(MakeOneZoneProject().getFullPathName());
    ASSERT_TRUE(RunUntil([&] { return !content.IsInstrumentBusy(); }, 30000));
    ASSERT_TRUE(content.IsMapViewShowing());
    ZGroup* group = content.GetInstrument().GetCurrentClientGroup();
    ZSample* sample = group->GetSample(0);
    // Selected before the picture, as the press on it selects it.
    group->SetSingleClientSample(sample);
    content.SampleSelectionChanged(false);

    CMapping& map = content.GetMapping();
    input.MoveTo(window.getScreenBounds().getBottomRight() + juce::Point<int>(20, 20));
    Settle(300);
    const juce::Image before = map.createComponentSnapshot(map.getLocalBounds());

    // Press in the zone, move ten keys to the right in small steps, let go.
    const juce::Rectangle<int> zone = map.ZoneRectangle(*sample);
    const juce::Point<int> start = map.localPointToGlobal(zone.getCentre());
    const float keyWidth = static_cast<float>(map.getWidth()) / CMapping::keyCount;
    input.MoveTo(start);
    Settle();
    input.Button(true);
    Settle();
    for (int step = 1; step <= 10; ++step)
    {
        input.MoveTo(start +
                     juce::Point<int>(juce::roundToInt(keyWidth * (static_cast<float>(step) + 0.4f)), 0));
        Settle(30);
    }
    input.Button(false);
    ASSERT_TRUE(RunUntil([&] { return sample->record.keyLow == 50; }, 5000)) << sample->record.keyLow;
    EXPECT_EQ(sample->record.keyHigh, 60);
    // One drag, one step.
    EXPECT_EQ(content.GetHistory().GetUndoCount(), 1);
    EXPECT_EQ(content.GetCommandText(EditorCommand::undo), "Undo Move Zone");

    input.MoveTo(window.getScreenBounds().getBottomRight() + juce::Point<int>(20, 20));
    // The history holds one step, so a repeated key cannot undo more than the
    // drag: the key is sent again when a busy X server lost the focus change.
    const auto pressUntil = [&](KeySym key, int keyLow)
    {
        for (int attempt = 0; attempt < 5; ++attempt)
        {
            input.Focus(window.getPeer()->getNativeHandle());
            Settle();
            input.ControlKey(key);
            if (RunUntil([&] { return sample->record.keyLow == keyLow; }, 2000)) return true;
        }
        return false;
    };
    ASSERT_TRUE(pressUntil(XK_z, 40)) << sample->record.keyLow;
    EXPECT_EQ(sample->record.keyHigh, 50);
    Settle(300);
    const juce::Image after = map.createComponentSnapshot(map.getLocalBounds());
    EXPECT_EQ(support::DifferingFraction(before, after, 0), 0.0);

    // Ctrl+Y moves it again.
    EXPECT_TRUE(pressUntil(XK_y, 50)) << sample->record.keyLow;
}
