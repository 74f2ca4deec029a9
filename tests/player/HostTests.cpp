// The built plug-ins in a host of ours built on JUCE's plug-in hosting. Each
// test copies a module into a temporary folder together with its instrument
// folder, loads it and checks what a host sees and hears.
#include "HostFixture.h"
#include "InstrumentFixture.h"
#include "identity/IdentityBlock.h"
#include "identity/IdentityMarker.h"
#include "support/TempFolder.h"
#include "support/WavWriter.h"

#include <ZUL/ZInstrument.h>
#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wunused-variable"
#pragma clang diagnostic ignored "-Wunused-const-variable"
#include <pluginterfaces/vst/ivstcomponent.h>
#pragma clang diagnostic pop

// Last: X11's macros (None, Status, True, ...) must not meet the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace fs = std::filesystem;
using namespace hostfixture;
using namespace playerfixture;

namespace
{

// Rewrites the module file in place, with the identity block that the marker locates replaced by
// id, name and vendor. PatchImage reports success as an empty string. A failing assertion returns
// only from this helper, so in that case the file stays as it was copied.
void Patch(const fs::path& module, const std::string& id, const std::string& name, const std::string& vendor)
{
    auto image = valdor::identity::ReadFileBytes(module.string());
    ASSERT_TRUE(image);
    const uint8_t marker[] = {VALDOR_IDENTITY_MARKER_BYTES};
    ASSERT_EQ(valdor::identity::PatchImage(*image, marker, id, name, vendor), "");
    // The trunc flag means a shorter image leaves no old tail behind. The temporary stream writes
    // and closes at the end of the statement, before any load can read the file.
    std::ofstream(module, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(image->data()), static_cast<std::streamsize>(image->size()));
}

// How JUCE's VST3 hosting hashes a class ID into PluginDescription::deprecatedUid.
int HashOfClassId(const std::array<uint8_t, 16>& id)
{
    // The arithmetic is unsigned, so the multiply-add wraps modulo 2^32. Each byte is first
    // sign-extended through int8, so a byte 0x80 adds -128 (wrapped), not 128. For bytes {1, 2}
    // alone the value is 1*31 + 2 = 33.
    juce::uint32 value = 0;
    for (uint8_t byte : id)
        value = value * 31 + static_cast<juce::uint32>(static_cast<juce::int8>(byte));
    // Casting back to int reinterprets the wrapped value as signed, which is the form
    // deprecatedUid holds.
    return static_cast<int>(value);
}

// One MIDI message at an absolute time in milliseconds from the start. WriteMidiFile needs the
// messages in non-decreasing time order.
struct TimedMessage
{
    int millisecond;
    std::vector<uint8_t> bytes;
};

// A format-0 Standard MIDI File in which one tick is one millisecond (480
// ticks per quarter at 480,000 microseconds per quarter).
void WriteMidiFile(const fs::path& path, const std::vector<TimedMessage>& messages)
{
    // The track opens with a tempo meta event of 0x075300 = 480,000 microseconds per quarter. With
    // the header's 480 ticks per quarter, one tick is 1,000 microseconds, which is one
    // millisecond.
    std::vector<uint8_t> track = {0x00, 0xFF, 0x51, 0x03, 0x07, 0x53, 0x00};
    int last = 0;
    for (const auto& message : messages)
    {
        // The delta is taken from the previous message. An earlier time would make it negative,
        // and it would wrap to a huge unsigned value.
        uint32_t delta = static_cast<uint32_t>(message.millisecond - last);
        last = message.millisecond;
        // Builds a variable-length quantity: seven bits per byte, most significant byte first,
        // with the high bit set on every byte but the last. For a delta of 200 (0xC8), the low
        // byte is 0x48 and 200>>7 = 1 is inserted in front as 0x81, giving 81 48.
        std::vector<uint8_t> quantity{static_cast<uint8_t>(delta & 0x7F)};
        while ((delta >>= 7) != 0)
            quantity.insert(quantity.begin(), static_cast<uint8_t>(0x80 | (delta & 0x7F)));
        track.insert(track.end(), quantity.begin(), quantity.end());
        track.insert(track.end(), message.bytes.begin(), message.bytes.end());
    }
    // The end-of-track meta event, at delta zero.
    track.insert(track.end(), {0x00, 0xFF, 0x2F, 0x00});
    // The header chunk: length 6, format 0, one track, division 0x01E0 = 480 ticks per quarter.
    // Then comes the track chunk's tag, whose 32-bit length follows.
    std::vector<uint8_t> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0, 'M', 'T', 'r', 'k'};
    const auto size = static_cast<uint32_t>(track.size());
    // The track length is written big-endian, as the file format requires.
    for (int shift = 24; shift >= 0; shift -= 8)
        file.push_back(static_cast<uint8_t>(size >> shift));
    file.insert(file.end(), track.begin(), track.end());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
}

// The interleaved samples of a 32-bit float WAV file; empty when it is not one.
std::vector<float> ReadFloatWav(const fs::path& path, int& channels)
{
    // A missing or unreadable file gives no bytes. The chunk loop then never runs, and the result
    // is empty.
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Little-endian readers over the raw bytes. Their bounds rest on the loop and field checks
    // below.
    auto u16 = [&](size_t at) { return static_cast<uint32_t>(bytes[at] | (bytes[at + 1] << 8)); };
    auto u32 = [&](size_t at) { return u16(at) | (u16(at + 2) << 16); };
    std::vector<float> samples;
    bool isFloat = false;
    // Starts after the 12-byte RIFF header (tag, size, form type), which is not itself checked.
    for (size_t at = 12; at + 8 <= bytes.size();)
    {
        const std::string id(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                             bytes.begin() + static_cast<std::ptrdiff_t>(at + 4));
        // A chunk's size field follows its four-letter tag.
        const size_t size = u32(at + 4);
        // In the format chunk, offset 8 holds the format tag, 10 the channel count, and 22 the
        // bits per sample. Tag 3 (IEEE float) and tag 0xFFFE (extensible) are accepted at 32 bits.
        // channels is set even when the data is not float.
        if (id == "fmt " && at + 24 <= bytes.size())
        {
            channels = static_cast<int>(u16(at + 10));
            isFloat = (u16(at + 8) == 3 || u16(at + 8) == 0xFFFE) && u16(at + 22) == 32;
        }
        // A data chunk counts only after a float format chunk. A data chunk met before any format
        // chunk is skipped.
        if (id == "data" && isFloat)
        {
            // The sample count is clamped to the bytes actually present. It is the chunk's bytes
            // divided by four, copied as the machine's own floats.
            samples.resize(std::min(size, bytes.size() - at - 8) / 4);
            std::memcpy(samples.data(), bytes.data() + at + 8, samples.size() * 4);
            return samples;
        }
        // Chunks are padded to an even size, so an odd size skips one extra byte.
        at += 8 + size + (size & 1);
    }
    return {};
}

// Checks what each format's player shares: MIDI in but none out, no tail, and no input buses. It
// also expects 16 output buses carrying 32 channels, the five parameter names in order, and an
// Attack value that starts at the middle (0.5).
void ExpectPlayerShape(juce::AudioPluginInstance& plugin)
{
    EXPECT_TRUE(plugin.acceptsMidi());
    EXPECT_FALSE(plugin.producesMidi());
    EXPECT_EQ(plugin.getTailLengthSeconds(), 0.0);
    EXPECT_EQ(plugin.getBusCount(true), 0);
    ASSERT_EQ(plugin.getBusCount(false), 16);
    EXPECT_EQ(plugin.getTotalNumOutputChannels(), 32);
    const char* names[] = {"Attack", "Decay", "Sustain", "Release", "Filter Cutoff Frequency"};
    const auto& parameters = plugin.getParameters();
    ASSERT_GE(parameters.size(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(parameters[i]->getName(100), names[i]);
    EXPECT_FLOAT_EQ(parameters[0]->getValue(), 0.5f);
}

// Each test gets its own temporary folder, which lives as long as the test.
class PlayerHost : public testing::Test
{
protected:
    support::TempFolder temp;
};

} // namespace

// Checks the description and shape the host reads. deprecatedUid must be JUCE's hash of the
// component class ID, built from the code "VdSP" and the name with false. The controller ID
// further down uses true. The programs are the folder's instruments, in the order Alpha, Bravo.
TEST_F(PlayerHost, Vst3ShowsItsIdentityBusesProgramsAndParameters)
{
    const fs::path bundle = CopyVst3Bundle(temp.Path(), "TAV64");
    AddTwoInstruments(Vst3Module(bundle).parent_path() / "TAV64.instruments");
    juce::VST3PluginFormat format;
    auto hosted = Load(format, bundle.string());
    ASSERT_NE(hosted.instance, nullptr);

    EXPECT_EQ(hosted.description.name, "Valdor Player");
    EXPECT_EQ(hosted.description.manufacturerName, "Quenlabs");
    EXPECT_TRUE(hosted.description.isInstrument);
    EXPECT_EQ(hosted.description.version, "2.5.5");
    EXPECT_EQ(hosted.description.deprecatedUid,
              HashOfClassId(valdor::identity::Vst3ClassId(false, valdor::identity::FourCharCode("VdSP"),
                                                          "Valdor Player")));
    auto& plugin = *hosted.instance;
    EXPECT_EQ(plugin.getName(), "Valdor Player");
    ExpectPlayerShape(plugin);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(plugin.getBus(false, i)->getName(), "Output " + juce::String(i + 1));
    ASSERT_EQ(plugin.getNumPrograms(), 2);
    EXPECT_EQ(plugin.getProgramName(0), "Alpha");
    EXPECT_EQ(plugin.getProgramName(1), "Bravo");

    // The component names the identity's controller class.
    struct ControllerId : juce::ExtensionsVisitor
    {
        // Asks the component for its controller's class ID. When the call fails, bytes stay as
        // initialised and the comparison below fails.
        void visitVST3Client(const VST3Client& client) override
        {
            Steinberg::TUID id{};
            if (client.getIComponentPtr()->getControllerClassId(id) == Steinberg::kResultOk)
                std::memcpy(bytes.data(), id, bytes.size());
        }
        std::array<uint8_t, 16> bytes{};
    } controller;
    plugin.getExtensions(controller);
    EXPECT_EQ(valdor::identity::HexText(controller.bytes),
              valdor::identity::HexText(valdor::identity::Vst3ClassId(
                  true, valdor::identity::FourCharCode("VdSP"), "Valdor Player")));
}

// Reference renders each instrument in this process, and RendersAs renders until the plug-in
// matches. A fresh instance starts on the first instrument (alpha). Restoring the first instance's
// state must bring back its switched program (bravo).
TEST_F(PlayerHost, Vst3PlaysLikeTheEngineSwitchesProgramsAndRestoresState)
{
    const fs::path bundle = CopyVst3Bundle(temp.Path(), "TAV64");
    const fs::path instruments = Vst3Module(bundle).parent_path() / "TAV64.instruments";
    AddTwoInstruments(instruments);
    const auto alpha = Reference(instruments / "a.zul", 8);
    const auto bravo = Reference(instruments / "b.zul", 8);
    ASSERT_FALSE(Silent(alpha));
    ASSERT_NE(alpha, bravo);

    juce::VST3PluginFormat format;
    auto first = Load(format, bundle.string());
    ASSERT_NE(first.instance, nullptr);
    EXPECT_TRUE(RendersAs(*first.instance, alpha));

    first.instance->setCurrentProgram(1); // loads in the background
    EXPECT_TRUE(RendersAs(*first.instance, bravo));

    juce::MemoryBlock state;
    first.instance->getStateInformation(state);
    auto second = Load(format, bundle.string());
    ASSERT_NE(second.instance, nullptr);
    EXPECT_TRUE(RendersAs(*second.instance, alpha));
    second.instance->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    EXPECT_TRUE(RendersAs(*second.instance, bravo));
}

// The same song goes through the command-line renderer and the plug-in, and the two outputs are
// compared sample by sample.
TEST_F(PlayerHost, Vst3PlaysExactlyWhatTheCommandLineRenders)
{
    const fs::path bundle = CopyVst3Bundle(temp.Path(), "TAV64");
    const fs::path instruments = Vst3Module(bundle).parent_path() / "TAV64.instruments";
    AddTwoInstruments(instruments);
    const std::vector<TimedMessage> song = {
        {0, {0x90, 60, 100}}, {20, {0x90, 67, 80}}, {45, {0x80, 60, 0}}, {80, {0x80, 67, 0}}};
    WriteMidiFile(temp.Path() / "song.mid", song);
    const fs::path wav = temp.Path() / "song.wav";
    const std::string command = std::string(VALDOR_BINARY) + " render '" + (instruments / "a.zul").string() +
                                "' '" + (temp.Path() / "song.mid").string() + "' '" + wav.string() +
                                "' --rate 48000 --block 256 --channels 2 --tail 0.1 >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    int channels = 0;
    const auto expected = ReadFloatWav(wav, channels);
    ASSERT_EQ(channels, 2);
    // The last event is at 80 ms, which is frame 3840 at 48 kHz. The render adds one frame and a
    // 0.1 s tail of 4800 frames, so it holds 2 * (3840 + 1 + 4800) = 17282 samples.
    ASSERT_EQ(expected.size(), 2u * (80 * 48 + 1 + 4800));

    juce::VST3PluginFormat format;
    // The rate matches the command line's --rate 48000.
    auto hosted = Load(format, bundle.string(), 48000.0);
    ASSERT_NE(hosted.instance, nullptr);
    auto& plugin = *hosted.instance;
    ASSERT_TRUE(WaitUntilPlaying(plugin));
    juce::AudioBuffer<float> buffer(plugin.getTotalNumOutputChannels(), BlockSize);
    std::vector<float> rendered;
    // Each message goes at frame millisecond*48, in the block that holds that frame, at its offset
    // within the block. The note-on at 20 ms is frame 960, so it lands in the block starting at
    // 768 at offset 192. The note-off at 80 ms is frame 3840, so it lands at offset 0 of the block
    // starting at 3840.
    for (int start = 0; rendered.size() < expected.size(); start += BlockSize)
    {
        juce::MidiBuffer midi;
        for (const auto& message : song)
            if (const int frame = message.millisecond * 48; frame >= start && frame < start + BlockSize)
                midi.addEvent(message.bytes.data(), static_cast<int>(message.bytes.size()), frame - start);
        // Clears the buffer before each block, so the comparison sees only what this block wrote.
        buffer.clear();
        plugin.processBlock(buffer, midi);
        // Only the first pair is kept, matching --channels 2.
        for (int i = 0; i < BlockSize; ++i)
        {
            rendered.push_back(buffer.getSample(0, i));
            rendered.push_back(buffer.getSample(1, i));
        }
    }
    // Drops the part of the last block that runs past the command line's length.
    rendered.resize(expected.size());
    ASSERT_FALSE(Silent(expected));
    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(rendered[i], expected[i]) << "at frame " << i / 2;
}

// With no instrument folder at all, the player must keep its shape, offer at most one program, and
// stay silent. A state round trip must also complete.
TEST_F(PlayerHost, Vst3SurvivesAnEmptyInstrumentFolder)
{
    const fs::path bundle = CopyVst3Bundle(temp.Path(), "TAV64");
    juce::VST3PluginFormat format;
    auto hosted = Load(format, bundle.string());
    ASSERT_NE(hosted.instance, nullptr);
    ExpectPlayerShape(*hosted.instance);
    EXPECT_LE(hosted.instance->getNumPrograms(), 1);
    EXPECT_TRUE(Silent(Render(*hosted.instance, 4)));
    juce::MemoryBlock state;
    hosted.instance->getStateInformation(state);
    hosted.instance->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
}

// The bundle and its instrument folder both take the copied name. The patched id, name and vendor
// must replace the built-in identity everywhere a host looks.
TEST_F(PlayerHost, APatchedVst3CopyIsAnotherPluginWithItsOwnInstruments)
{
    const fs::path bundle = CopyVst3Bundle(temp.Path(), "MySound");
    Patch(Vst3Module(bundle), "ABCD", "MySound", "Acme Audio");
    const fs::path instruments = Vst3Module(bundle).parent_path() / "MySound.instruments";
    AddTwoInstruments(instruments);

    juce::VST3PluginFormat format;
    auto hosted = Load(format, bundle.string());
    ASSERT_NE(hosted.instance, nullptr);
    EXPECT_EQ(hosted.description.name, "MySound");
    EXPECT_EQ(hosted.description.manufacturerName, "Acme Audio");
    EXPECT_EQ(hosted.description.deprecatedUid,
              HashOfClassId(valdor::identity::Vst3ClassId(false, 0x41424344, "MySound")));
    EXPECT_EQ(hosted.instance->getName(), "MySound");
    ASSERT_EQ(hosted.instance->getNumPrograms(), 2);
    EXPECT_EQ(hosted.instance->getProgramName(1), "Bravo");
    EXPECT_TRUE(RendersAs(*hosted.instance, Reference(instruments / "a.zul", 8)));
}

// The scan of the temporary folder must report the player's URI. The instance is then created from
// that URI.
TEST_F(PlayerHost, Lv2PlaysLikeTheEngine)
{
    const fs::path bundle = CopyLv2Bundle(temp.Path());
    AddTwoInstruments(bundle / "TAV64.instruments");

    juce::LV2PluginFormat format;
    const auto identifiers =
        format.searchPathsForPlugins(juce::FileSearchPath(temp.Path().string()), true, false);
    const juce::String uri = PlayerLv2Uri;
    ASSERT_TRUE(identifiers.contains(uri));
    auto hosted = Load(format, uri);
    ASSERT_NE(hosted.instance, nullptr);
    EXPECT_TRUE(hosted.description.isInstrument);
    EXPECT_EQ(hosted.instance->getName(), "Valdor Player");
    EXPECT_EQ(hosted.instance->getTotalNumOutputChannels(), 32);
    // (LV2 hosts take programs from the presets of the generated description,
    // which cannot know a folder's instruments; the first one plays.)
    EXPECT_TRUE(RendersAs(*hosted.instance, Reference(bundle / "TAV64.instruments" / "a.zul", 8)));
}

#ifdef PLAYER_VST2_MODULE
// The module's instrument folder sits beside it and is named after the file's stem. For example,
// X.so uses X.instruments.
TEST_F(PlayerHost, Vst2ShowsItsIdentityAndPlaysLikeTheEngine)
{
    const fs::path module = temp.Path() / fs::path(PLAYER_VST2_MODULE).filename();
    fs::copy_file(PLAYER_VST2_MODULE, module);
    const fs::path instruments = temp.Path() / (module.stem().string() + ".instruments");
    AddTwoInstruments(instruments);

    juce::VSTPluginFormat format;
    auto hosted = Load(format, module.string());
    ASSERT_NE(hosted.instance, nullptr);
    EXPECT_EQ(hosted.description.descriptiveName, "Valdor Player"); // the name is the file's
    EXPECT_EQ(hosted.description.manufacturerName, "Quenlabs");
    EXPECT_EQ(hosted.description.uniqueId, static_cast<int>(valdor::identity::FourCharCode("VdSP")));
    EXPECT_EQ(hosted.description.version, "0.2.5.5"); // how JUCE shows the vendor version 255
    EXPECT_TRUE(hosted.description.isInstrument);
    ExpectPlayerShape(*hosted.instance);
    EXPECT_EQ(hosted.instance->getNumPrograms(), 2);
    EXPECT_EQ(hosted.instance->getProgramName(0), "Alpha");
    EXPECT_TRUE(RendersAs(*hosted.instance, Reference(instruments / "a.zul", 8)));

    juce::MemoryBlock state;
    // Switches to the second instrument, then checks that its state restores on a fresh instance.
    hosted.instance->setCurrentProgram(1);
    EXPECT_TRUE(RendersAs(*hosted.instance, Reference(instruments / "b.zul", 8)));
    hosted.instance->getStateInformation(state);
    auto second = Load(format, module.string());
    ASSERT_NE(second.instance, nullptr);
    second.instance->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    EXPECT_TRUE(RendersAs(*second.instance, Reference(instruments / "b.zul", 8)));
}

// Only the identity is checked, so no instrument folder is created.
TEST_F(PlayerHost, APatchedVst2CopyReportsTheNewIdentity)
{
    const fs::path module = temp.Path() / "MySound.so";
    fs::copy_file(PLAYER_VST2_MODULE, module);
    Patch(module, "ABCD", "MySound", "Acme Audio");
    juce::VSTPluginFormat format;
    auto hosted = Load(format, module.string());
    ASSERT_NE(hosted.instance, nullptr);
    EXPECT_EQ(hosted.description.descriptiveName, "MySound");
    EXPECT_EQ(hosted.description.manufacturerName, "Acme Audio");
    EXPECT_EQ(hosted.description.uniqueId, 0x41424344);
    EXPECT_EQ(hosted.instance->getNumPrograms(), 1); // VST2 shows one program even for an empty library
}
#endif

// ---- The player window in the host ----
//
// The plug-in draws its window with its own copy of the framework, out of reach
// of this process's components: the test clicks through the X server (XTest).
// It runs only with a display (the separate ctest entry under xvfb-run).
namespace
{

// Owns one connection to the X server named by DISPLAY, for the whole test. All its calls need
// HasDisplay to hold.
class XMouse
{
public:
    XMouse() : display(XOpenDisplay(nullptr)) {}
    ~XMouse()
    {
        if (display) XCloseDisplay(display);
    }
    bool HasDisplay() const { return display != nullptr; }
    bool HasXTest() const
    {
        int event, error, major, minor;
        return display && XTestQueryExtension(display, &event, &error, &major, &minor);
    }
    // How many mapped windows lie on top of each other at a screen point, the root included.
    int WindowDepthAt(juce::Point<int> at) const
    {
        // Descends from the root through the child under the point until there is none. The root
        // counts as 1, the host's editor window as 2, and a plug-in window inside it as 3. The cap
        // of 16 bounds the walk.
        const Window root = DefaultRootWindow(display);
        Window window = root, child = root;
        int depth = 0, x = 0, y = 0;
        while (child != None && depth < 16)
        {
            window = child;
            ++depth;
            XTranslateCoordinates(display, root, window, at.x, at.y, &x, &y, &child);
        }
        return depth;
    }
    void Button(juce::Point<int> at, bool down)
    {
        // Moves the pointer on the current screen (-1), then presses or releases button 1. XFlush
        // sends both events at once, since no later Xlib call would flush them.
        XTestFakeMotionEvent(display, -1, at.x, at.y, CurrentTime);
        XTestFakeButtonEvent(display, 1, down ? True : False, CurrentTime);
        XFlush(display);
    }

private:
    Display* display;
};

// Renders one block at a time, running the message loop between blocks, until
// the output's silence is as wanted.
bool RendersUntil(juce::AudioPluginInstance& plugin, bool wantSound)
{
    return WaitFor([&] { return Silent(Render(plugin, 1, false)) != wantSound; }, 10);
}

} // namespace

TEST(PlayerHostEditor, Vst3WindowFollowsTheLayoutAndItsNoteButtonPlays)
{
    XMouse mouse;
    // The xvfb-run ctest entry provides the display: there a missing one or one
    // without XTest is a failure; elsewhere the test does not apply.
    const char* display = std::getenv("DISPLAY");
    // The ctest entry under xvfb-run sets this variable. Only then must a missing display or a
    // missing XTest extension fail the test rather than skip it.
    const bool displayProvided = std::getenv("VALDOR_TEST_KEEP_DISPLAY") != nullptr;
    if (displayProvided)
    {
        ASSERT_TRUE(mouse.HasDisplay()) << "cannot open the X display '" << (display ? display : "")
                                        << "'; check that the X server started by xvfb-run is running";
        ASSERT_TRUE(mouse.HasXTest()) << "the X server at '" << (display ? display : "")
                                      << "' lacks the XTest extension; run the test on an X server "
                                         "that has it (Xvfb does)";
    }
    else if (!mouse.HasXTest())
        GTEST_SKIP() << "needs an X server with XTest (the xvfb-run ctest entry)";
    support::TempFolder temp;
    const fs::path bundle = CopyVst3Bundle(temp.Path(), "TAV64");
    const fs::path folder = Vst3Module(bundle).parent_path() / "TAV64.instruments";
    fs::create_directories(folder);
    // Four seconds at 44.1 kHz, long enough to hold the loop below.
    constexpr size_t longTone = 4 * 44100;
    support::WriteWav16(folder / "tone.wav", support::TestTone(longTone));
    auto item = OneSampleInstrument("Alpha", "tone.wav", longTone);
    // The note loops until released, so only a note-off can silence it.
    tagZUL_SampleRecord& tone = item.groups.at(0).samples.at(0).record;
    tone.loopMode = ZUL_LoopUntilEnd;
    tone.loopStart = 1000;
    // The loop runs from frame 1000 to 1000 frames before the end, so the sample never reaches its
    // end while the note is held.
    tone.loopEnd = longTone - 1000;
    // The button spans x 40..160 and y 40..200-120. Its centre, 40 + 120/2 = 100 and 40 + 80/2 =
    // 80, is the point clicked below.
    item.layoutXml = "<player width='320' height='180'>"
                     "<button x='40' y='40' width='120' height='80' 8='Play' 2='10' 10='60'/></player>";
    WriteInstrument(folder / "a.zul", item);

    juce::VST3PluginFormat format;
    auto hosted = Load(format, bundle.string());
    ASSERT_NE(hosted.instance, nullptr);
    // Two copies of the framework share Xlib's one error handler and each puts
    // back what it found when it shuts down; errors of a bare X server (no
    // window manager atoms) must not end the process.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    // The unique_ptr owns the editor that the instance creates.
    std::unique_ptr<juce::AudioProcessorEditor> editor(hosted.instance->createEditorIfNeeded());
    ASSERT_NE(editor, nullptr);
    editor->setTopLeftPosition(60, 60);
    editor->addToDesktop(0);
    editor->setVisible(true);
    // Wait until the plug-in's own window is mapped inside the host's.
    const juce::Point<int> button = editor->getScreenPosition() + juce::Point<int>(100, 80);
    // Waits for the plug-in's window to be mapped under the button. It then runs the loop for 200
    // ms more before checking the depth and the size taken from the layout.
    WaitFor([&] { return mouse.WindowDepthAt(button) >= 3; });
    juce::MessageManager::getInstance()->runDispatchLoopUntil(200);
    EXPECT_GE(mouse.WindowDepthAt(button), 3);
    EXPECT_EQ(editor->getWidth(), 320);
    EXPECT_EQ(editor->getHeight(), 180);

    // The instrument loads in the background: a note sounds once it is ready
    // and then needs its note-off.
    ASSERT_TRUE(WaitFor([&] { return !Silent(Render(*hosted.instance, 1)); }));
    // A note-off for note 60 on channel 1 is sent in one block. RendersUntil must then reach
    // silence, so that nothing sounds before the click.
    juce::AudioBuffer<float> block(hosted.instance->getTotalNumOutputChannels(), BlockSize);
    juce::MidiBuffer noteOff;
    noteOff.addEvent(juce::MidiMessage::noteOff(1, 60), 0);
    hosted.instance->processBlock(block, noteOff);
    ASSERT_TRUE(RendersUntil(*hosted.instance, false));
    // Presses at the button's centre: the engine must start sounding while the button is held.
    // Releasing it must silence the looping tone.
    mouse.Button(button, true);
    EXPECT_TRUE(RendersUntil(*hosted.instance, true)) << "the press never reached the engine";
    mouse.Button(button, false);
    // The looping tone falls silent only after a note-off.
    EXPECT_TRUE(RendersUntil(*hosted.instance, false)) << "the release never reached the engine";
    // The editor is destroyed here, ahead of the instance that created it.
    editor.reset();
}
