// The player's processor driven directly: library, loading, parameters, host
// state, MIDI and peaks. Each test builds its instrument folder in code.
#include "InstrumentFixture.h"
#include "support/RenderLoop.h"
#include "support/TempFolder.h"
#include "support/WavWriter.h"

#include <CTAV.h>
#include <CTAVParameter.h>
#include <ZUL/ZGroup.h>
#include <ZUL/ZInstrument.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>

namespace fs = std::filesystem;
using namespace playerfixture;

namespace
{

constexpr int SampleRate = 44100;
constexpr int BlockSize = 256;
// Each tone file holds this many frames, so its sample record ends at frame 3999.
constexpr size_t ToneFrames = 4000;

// A fake module file and its instrument folder in a temporary folder.
class PlayerFolder
{
public:
    // The player is given only this module path; its instrument folder lies beside it and shares
    // the file's stem.
    fs::path Module() const { return temp.Path() / "Player.so"; }
    fs::path Instruments() const { return temp.Path() / "Player.instruments"; }
    fs::path Root() const { return temp.Path(); }

    // Writes an instrument (and its tone.wav beside it) at a path inside the instrument folder.
    fs::path Add(const std::string& relativePath, InstrumentDescription item)
    {
        const fs::path path = Instruments() / relativePath;
        fs::create_directories(path.parent_path());
        // All instruments in one folder share the single tone.wav; each Add in that folder writes
        // the same tone to it again.
        support::WriteWav16(path.parent_path() / "tone.wav", support::TestTone(ToneFrames));
        WriteInstrument(path, item);
        return path;
    }
    fs::path Add(const std::string& relativePath, const std::string& name)
    {
        // The sample is named by its bare file name, so it resolves to the tone.wav written beside
        // the instrument.
        return Add(relativePath, OneSampleInstrument(name, "tone.wav", ToneFrames));
    }

    // A prepared player; with waitForFirstLoad, once the first instrument
    // (which loads in the background) is ready.
    std::unique_ptr<CTAV> Open(bool waitForFirstLoad = true) const
    {
        auto processor = std::make_unique<CTAV>(juce::File(Module().string()));
        processor->setRateAndBufferSizeDetails(SampleRate, BlockSize);
        processor->prepareToPlay(SampleRate, BlockSize);
        // A timeout fails the test but still returns the player, so the later checks report their
        // own failures.
        if (waitForFirstLoad) EXPECT_TRUE(processor->WaitForLoads(20000));
        return processor;
    }

private:
    support::TempFolder temp;
};

using Event = support::BlockEvent;

// Renders blocks through the processor; returns the first output pair, interleaved.
std::vector<float> Render(CTAV& processor, const std::vector<Event>& firstBlockEvents, int blocks)
{
    std::vector<float> out;
    // The buffer covers every output channel of every bus, but only channels 0 and 1 are
    // collected.
    juce::AudioBuffer<float> buffer(processor.getTotalNumOutputChannels(), BlockSize);
    for (int b = 0; b < blocks; ++b)
    {
        juce::MidiBuffer midi;
        // MIDI is sent only in the first block; the later blocks let the notes go on sounding.
        if (b == 0)
            for (const auto& event : firstBlockEvents)
                midi.addEvent(event.bytes.data(), static_cast<int>(event.bytes.size()), event.offset);
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            juce::FloatVectorOperations::fill(buffer.getWritePointer(c), 0.25f,
                                              BlockSize); // must be overwritten
        processor.processBlock(buffer, midi);
        // The processor must consume its input MIDI and add none, so the buffer comes back empty.
        EXPECT_TRUE(midi.isEmpty());
        for (int i = 0; i < BlockSize; ++i)
        {
            // The output is interleaved: even indices are left, odd indices are right, with
            // BlockSize pairs per block, so 4 blocks give 2048 floats.
            out.push_back(buffer.getSample(0, i));
            out.push_back(buffer.getSample(1, i));
        }
    }
    return out;
}

bool Silent(const std::vector<float>& samples)
{
    // Compares against exactly zero, so even a tiny residue counts as sound.
    for (float s : samples)
        if (s != 0.0f) return false;
    return true;
}

// A note-on for note 60, the sample's root note, at velocity 100, placed ten frames into the first
// block.
const Event NoteOn{10, {0x90, 60, 100}};

} // namespace

// Hosts create players without a display (render servers) and many at once.
// The player's look-and-feel is what brings up JUCE's desktop (the window
// system): while a player lives without a window, none exists.
TEST(PlayerLifecycle, WithoutAWindowHoldsNoLookAndFeel)
{
    PlayerFolder folder;
    folder.Add("a.zul", "A");
    folder.Add("b.zul", "B");
    auto player = folder.Open();
    EXPECT_FALSE(Silent(Render(*player, {NoteOn}, 2)));
    juce::MemoryBlock chunk;
    player->getStateInformation(chunk);
    // Switching away first means that restoring the chunk must load a.zul again and bring the
    // program back to 0.
    player->setCurrentProgram(1);
    ASSERT_TRUE(player->WaitForLoads(20000));
    player->setStateInformation(chunk.getData(), static_cast<int>(chunk.getSize()));
    ASSERT_TRUE(player->WaitForLoads(20000));
    EXPECT_EQ(player->getCurrentProgram(), 0);
    // Creating this pointer shares any look-and-feel that already exists. A count of 1 shows the
    // probe is the only holder, so the player held none during all the steps above.
    const juce::SharedResourcePointer<CLookAndFeel> probe;
    EXPECT_EQ(probe.getReferenceCount(), 1);
}

TEST(PlayerLibrary, EmptyFolderHasNoProgramsAndRendersSilence)
{
    PlayerFolder folder;
    auto player = folder.Open();
    EXPECT_EQ(player->getNumPrograms(), 0);
    EXPECT_EQ(player->getCurrentProgram(), 0);
    // With no files, program 0 still answers with a placeholder name.
    EXPECT_EQ(player->getProgramName(0), "No Instrument");
    EXPECT_EQ(player->GetLoadCount(), 0);
    EXPECT_TRUE(Silent(Render(*player, {NoteOn}, 4)));
}

TEST(PlayerLibrary, ListsInstrumentFilesRecursivelySortedByPathWithHeaderNames)
{
    PlayerFolder folder;
    folder.Add("b.zul", "Bravo");
    folder.Add("D.zul", "Bravo"); // same header name: both appear, told apart
    folder.Add("sub/a.zul", "Alpha");
    folder.Add("sub/b.zul", "Bravo");
    folder.Add("sub/c/b.zul", "Bravo");
    auto noVendor = OneSampleInstrument("Hidden", "tone.wav", ToneFrames);
    noVendor.vendor = "";
    // An empty vendor keeps this file out of the list: c.zul is absent from the expected entries
    // below.
    folder.Add("c.zul", noVendor);
    // A file that is not an instrument is not listed.
    std::ofstream(folder.Instruments() / "notes.txt") << "not an instrument";

    auto player = folder.Open();
    // The order ignores letter case (b.zul, then D.zul, then sub/...). A repeated header name gets
    // its file name in brackets, and a repeat of that pair gets a counter as well.
    const std::vector<std::pair<std::string, std::string>> expected = {{"b.zul", "Bravo"},
                                                                       {"D.zul", "Bravo [D.zul]"},
                                                                       {"sub/a.zul", "Alpha"},
                                                                       {"sub/b.zul", "Bravo [b.zul]"},
                                                                       {"sub/c/b.zul", "Bravo [b.zul] 2"}};
    ASSERT_EQ(player->getNumPrograms(), static_cast<int>(expected.size()));
    for (int i = 0; i < player->getNumPrograms(); ++i)
    {
        const auto& [file, name] = expected[static_cast<size_t>(i)];
        EXPECT_TRUE(player->GetInstrumentFiles()[i].getFullPathName().endsWith("/" + file)) << i;
        EXPECT_EQ(player->getProgramName(i), juce::String(name)) << i;
    }
    // An index past the end of the list gives an empty name.
    EXPECT_EQ(player->getProgramName(5), "");

    // The first entry is loaded when the player is created (in the background).
    EXPECT_EQ(player->GetLoadCount(), 1);
    EXPECT_TRUE(player->LastLoadSucceeded());
    EXPECT_EQ(player->getCurrentProgram(), 0);

    // A sub-folder's instrument plays.
    player->setCurrentProgram(2);
    ASSERT_TRUE(player->WaitForLoads(10000));
    EXPECT_EQ(player->getCurrentProgram(), 2);
    EXPECT_FALSE(Silent(Render(*player, {NoteOn}, 4)));
}

TEST(PlayerLibrary, NavigationAtTheEndsAndTheCurrentInstrumentDoNotLoad)
{
    PlayerFolder folder;
    folder.Add("1.zul", "One");
    folder.Add("2.zul", "Two");
    auto player = folder.Open();
    ASSERT_EQ(player->GetLoadCount(), 1);

    player->LoadPreviousInstrument(); // at the first entry
    player->setCurrentProgram(0);     // already current
    ASSERT_TRUE(player->WaitForLoads(10000));
    // Neither call started a load, so the count still shows only the first load.
    EXPECT_EQ(player->GetLoadCount(), 1);

    player->LoadNextInstrument();
    ASSERT_TRUE(player->WaitForLoads(10000));
    EXPECT_EQ(player->GetLoadCount(), 2);
    EXPECT_EQ(player->GetCurrentIndex(), 1);

    player->LoadNextInstrument(); // at the last entry: no wrap-around
    ASSERT_TRUE(player->WaitForLoads(10000));
    EXPECT_EQ(player->GetLoadCount(), 2);
    EXPECT_EQ(player->getCurrentProgram(), 1);
}

TEST(PlayerLibrary, RequestsArrivingDuringALoadEndWithTheLastOne)
{
    PlayerFolder folder;
    for (int i = 0; i < 4; ++i)
        folder.Add(std::to_string(i) + ".zul", "Instrument " + std::to_string(i));
    auto player = folder.Open();
    // Requests 1, 2, 3 and then 2 again arrive while loads may still be running; only the last
    // request decides where the player ends up.
    for (int i : {1, 2, 3, 2})
        player->setCurrentProgram(i);
    ASSERT_TRUE(player->WaitForLoads(10000));
    EXPECT_EQ(player->getCurrentProgram(), 2);
    EXPECT_TRUE(player->LastLoadSucceeded());
    EXPECT_FALSE(Silent(Render(*player, {NoteOn}, 4)));
}

TEST(PlayerLibrary, MissingSampleIsFoundInTheRememberedFolder)
{
    PlayerFolder folder;
    folder.Add("0.zul", "First");
    // The sample path names a folder that does not exist, so only the file name can be matched in
    // another place.
    folder.Add("1.zul", OneSampleInstrument("Moved", "/nonexistent-valdor-folder/sub/moved.wav", ToneFrames));
    const fs::path elsewhere = folder.Root() / "elsewhere" / "deeper";
    fs::create_directories(elsewhere);
    support::WriteWav16(elsewhere / "moved.wav", support::TestTone(ToneFrames));

    auto player = folder.Open();
    // Nobody to ask and nothing remembered: the sample is left out.
    player->LoadInstrument(1, {}, false, true);
    EXPECT_EQ(player->GetInstrument().GetTotalSampleCount(), 0);

    // Program 0 is loaded in between, so instrument 1 is read from its file again with the setting
    // in place.
    player->LoadInstrument(0, {}, false, true);
    // The remembered folder is the parent of the one holding moved.wav, so the search must reach
    // into its sub-folders.
    player->GetSettings().setValue("missing folder", (folder.Root() / "elsewhere").string().c_str());
    player->LoadInstrument(1, {}, false, true);
    EXPECT_EQ(player->GetInstrument().GetTotalSampleCount(), 1);
    EXPECT_FALSE(Silent(Render(*player, {NoteOn}, 4)));
}

TEST(PlayerLibrary, SelectGroupByIndexMakesItTheOnlyActiveGroup)
{
    PlayerFolder folder;
    auto item = OneSampleInstrument("Two groups", "tone.wav", ToneFrames);
    // The copy keeps selected = 1, so both groups start out selected.
    item.groups.push_back(item.groups.front());
    item.groups.back().name = "Second";
    folder.Add("a.zul", item);
    auto player = folder.Open();
    ZInstrument& instrument = player->GetInstrument();
    ASSERT_EQ(instrument.GetGroupCount(), 2);

    player->SelectGroupByIndex(1);
    EXPECT_EQ(instrument.GetActiveGroupCount(), 1);
    EXPECT_EQ(instrument.GetActiveGroup(0), instrument.GetGroup(1));
    EXPECT_EQ(instrument.GetCurrentClientGroupIndex(), 1);
    // The other group's selected flag is cleared in its record, not only removed from the active
    // list.
    EXPECT_EQ(instrument.GetGroup(0)->record.selected, 0);

    player->SelectNextGroup(); // past the end: nothing
    EXPECT_EQ(instrument.GetCurrentClientGroupIndex(), 1);
}

TEST(PlayerParameters, FollowTheCurrentClientGroupAndTheFilter)
{
    PlayerFolder folder;
    folder.Add("a.zul", "A");
    auto player = folder.Open();
    auto& parameters = player->getParameters();
    ASSERT_EQ(parameters.size(), CTAV::ParameterCount);
    const char* names[] = {"Attack", "Decay", "Sustain", "Release", "Filter Cutoff Frequency"};
    for (int i = 0; i < CTAV::ParameterCount; ++i)
        EXPECT_EQ(parameters[i]->getName(100), names[i]);

    ZGroup* group = player->GetInstrument().GetCurrentClientGroup();
    ASSERT_NE(group, nullptr);
    float* factors[] = {&group->record.attackFactor, &group->record.decayFactor, &group->record.sustainFactor,
                        &group->record.releaseFactor};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(parameters[i]->getValue(), 0.5f) << names[i]; // neutral factor 1.0
        parameters[i]->setValue(0.25f);
        // A parameter value of 0.25 gives a factor of 0.5, which fits factor = 2 × value; the text
        // shows that factor with two decimals.
        EXPECT_FLOAT_EQ(*factors[i], 0.5f) << names[i];
        EXPECT_FLOAT_EQ(parameters[i]->getValue(), 0.25f) << names[i];
        EXPECT_EQ(parameters[i]->getCurrentValueAsText(), "0.50") << names[i];
    }

    parameters[4]->setValue(0.5f);
    // Setting 0.5 stores a cutoff of 0.03125, and reading the parameter back returns the stored
    // cutoff rather than the 0.5 that was set.
    EXPECT_EQ(player->GetInstrument().record.filterCutoff, 0.03125f);
    EXPECT_EQ(parameters[4]->getValue(), 0.03125f);
    EXPECT_EQ(parameters[4]->getCurrentValueAsText(), "");
}

TEST(PlayerState, RestoringTheCurrentInstrumentAppliesAtOnceWithoutReload)
{
    PlayerFolder folder;
    folder.Add("a.zul", "A");
    auto player = folder.Open();
    ZInstrument& instrument = player->GetInstrument();
    auto& parameters = player->getParameters();

    instrument.record.volume = -6.0f;
    instrument.record.bufferSizePending = 1234; // an engine setting: never restored
    parameters[0]->setValue(0.25f);
    juce::MemoryBlock chunk;
    player->getStateInformation(chunk);
    // The chunk starts with the instrument's path relative to the instrument folder,
    // zero-terminated.
    EXPECT_EQ(std::string(static_cast<const char*>(chunk.getData())), "a.zul");
    // The 6 is "a.zul" plus its terminator; the other three terms are fixed sizes of what follows
    // the name.
    EXPECT_EQ(chunk.getSize(), 6 + 592 + 8 + 580u);

    instrument.record.volume = 0.0f;
    instrument.record.bufferSizePending = 99;
    parameters[0]->setValue(0.75f);
    const int loads = player->GetLoadCount();
    player->setStateInformation(chunk.getData(), static_cast<int>(chunk.getSize()));
    // The chunk names the current file, so nothing is loaded and the saved fields are written
    // straight into the loaded instrument.
    EXPECT_EQ(player->GetLoadCount(), loads);
    EXPECT_EQ(instrument.record.volume, -6.0f);
    EXPECT_EQ(instrument.record.bufferSizePending, 99);
    EXPECT_FLOAT_EQ(parameters[0]->getValue(), 0.25f);
}

TEST(PlayerState, RestoresTheNamedFileInAnotherPlayerWhoseListDiffers)
{
    PlayerFolder first;
    first.Add("a.zul", "A");
    first.Add("b.zul", "B");
    auto saving = first.Open();
    saving->setCurrentProgram(1);
    ASSERT_TRUE(saving->WaitForLoads(10000));
    saving->GetInstrument().record.volume = -3.0f;
    saving->getParameters()[4]->setValue(0.5f);
    juce::MemoryBlock chunk;
    saving->getStateInformation(chunk);

    PlayerFolder second;
    second.Add("0.zul", "Zero");
    second.Add("a.zul", "A");
    second.Add("b.zul", "B");
    auto restoring = second.Open(false); // its first load may still run
    restoring->setStateInformation(chunk.getData(), static_cast<int>(chunk.getSize()));
    // The named file loads in the background; a host that saves meanwhile
    // saves that file's name.
    juce::MemoryBlock saved;
    restoring->getStateInformation(saved);
    EXPECT_EQ(std::string(static_cast<const char*>(saved.getData())), "b.zul");
    ASSERT_TRUE(restoring->WaitForLoads(20000));
    // Restoring goes by file name, not by index: b.zul is program 1 in the saving player and
    // program 2 here.
    EXPECT_EQ(restoring->getCurrentProgram(), 2);
    EXPECT_EQ(restoring->GetInstrument().record.volume, -3.0f);
    // This is the cutoff that a parameter value of 0.5 produced in the saving player.
    EXPECT_EQ(restoring->GetInstrument().record.filterCutoff, 0.03125f);
}

TEST(PlayerState, RestoringTheFirstInstrumentWhileItLoadsIsAppliedByThatLoad)
{
    PlayerFolder first;
    first.Add("a.zul", "A");
    auto saving = first.Open();
    saving->GetInstrument().record.volume = -3.0f;
    juce::MemoryBlock chunk;
    saving->getStateInformation(chunk);

    PlayerFolder second;
    second.Add("a.zul", "A");
    second.Add("b.zul", "B");
    auto restoring = second.Open(false);
    restoring->setStateInformation(chunk.getData(), static_cast<int>(chunk.getSize()));
    ASSERT_TRUE(restoring->WaitForLoads(20000));
    // The restore is applied by the first load of a.zul, not by a second load.
    EXPECT_EQ(restoring->GetLoadCount(), 1);
    EXPECT_EQ(restoring->getCurrentProgram(), 0);
    EXPECT_EQ(restoring->GetInstrument().record.volume, -3.0f);
}

TEST(PlayerState, DifferentGroupCountRestoresOnlyTheInstrumentFields)
{
    PlayerFolder first;
    auto twoGroups = OneSampleInstrument("A", "tone.wav", ToneFrames);
    twoGroups.groups.push_back(twoGroups.groups.front());
    first.Add("a.zul", twoGroups);
    auto saving = first.Open();
    saving->GetInstrument().record.volume = -9.0f;
    saving->getParameters()[0]->setValue(0.25f);
    juce::MemoryBlock chunk;
    saving->getStateInformation(chunk);

    PlayerFolder second;
    second.Add("a.zul", "A"); // one group
    auto restoring = second.Open();
    restoring->setStateInformation(chunk.getData(), static_cast<int>(chunk.getSize()));
    EXPECT_EQ(restoring->GetInstrument().record.volume, -9.0f);
    // Two groups were saved and this instrument has one, so the group records are skipped and the
    // attack factor stays at 1.0 while the volume is restored.
    EXPECT_EQ(restoring->GetInstrument().GetGroup(0)->record.attackFactor, 1.0f);
}

TEST(PlayerState, ChunksWithoutAUsableNameAreIgnored)
{
    PlayerFolder folder;
    folder.Add("a.zul", "A");
    folder.Add("b.zul", "B");
    auto player = folder.Open();
    player->GetInstrument().record.volume = -1.0f;
    const std::vector<std::vector<uint8_t>> chunks = {
        {0, 1, 2, 3},                 // empty name
        {'b', '.', 'z', 'u', 'l'},    // no terminator inside the chunk
        {'.', '.', 0},                // not a file of the folder
        {'s', '/', 'b', '.', 'z', 0}, // nor this
        {0xff, 0xfe, 0},              // not UTF-8
    };
    for (const auto& chunk : chunks)
        player->setStateInformation(chunk.data(), static_cast<int>(chunk.size()));
    // None of the chunks starts a load or changes a field.
    EXPECT_EQ(player->GetLoadCount(), 1);
    EXPECT_EQ(player->getCurrentProgram(), 0);
    EXPECT_EQ(player->GetInstrument().record.volume, -1.0f);
}

TEST(PlayerState, HostileChunksNeverBreakThePlayer)
{
    PlayerFolder folder;
    auto item = OneSampleInstrument("A", "tone.wav", ToneFrames);
    item.groups.push_back(item.groups.front());
    folder.Add("a.zul", item);
    auto player = folder.Open();
    juce::MemoryBlock valid;
    player->getStateInformation(valid);
    const auto* bytes = static_cast<const uint8_t*>(valid.getData());
    const std::vector<uint8_t> original(bytes, bytes + valid.getSize());

    // Every truncation, then random damage after the name (the name stays, so
    // the records apply to the loaded instrument without reloading it).
    for (size_t length = 0; length <= original.size(); length += 7)
        player->setStateInformation(original.data(), static_cast<int>(length));
    std::mt19937 random(1234);
    for (int round = 0; round < 300; ++round)
    {
        std::vector<uint8_t> chunk = original;
        const int damage = 1 + static_cast<int>(random() % 16);
        for (int d = 0; d < damage; ++d)
            chunk[6 + random() % (chunk.size() - 6)] = static_cast<uint8_t>(random());
        // Every third round also cuts the chunk short, always keeping at least the name.
        if (round % 3 == 0) chunk.resize(6 + random() % (chunk.size() - 6));
        player->setStateInformation(chunk.data(), static_cast<int>(chunk.size()));
        // Each damaged state must still render a block.
        Render(*player, {NoteOn}, 1);
    }
    // The name never changes, so none of these restores reloads the instrument.
    EXPECT_EQ(player->GetLoadCount(), 1);
}

TEST(PlayerLibrary, HostileInstrumentFilesNeverBreakThePlayer)
{
    PlayerFolder folder;
    const fs::path valid = folder.Add("0-valid.zul", "Valid");
    std::ifstream in(valid, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::mt19937 random(99);
    for (int i = 0; i < 12; ++i)
    {
        std::vector<uint8_t> damaged = bytes;
        if (i % 2 == 0) damaged.resize(13 + random() % (damaged.size() - 13)); // keeps the header
        // The amount of damage grows with i, from 1 to 12 bytes, and even-numbered files are also
        // truncated.
        for (int d = 0; d < 1 + i; ++d)
            damaged[13 + random() % (damaged.size() - 13)] = static_cast<uint8_t>(random());
        std::ofstream(folder.Instruments() / ("damaged-" + std::to_string(i) + ".zul"), std::ios::binary)
            .write(reinterpret_cast<const char*>(damaged.data()),
                   static_cast<std::streamsize>(damaged.size()));
    }
    auto player = folder.Open();
    // Every listed program is loaded and played; damaged files may be left out of the list or may
    // fail to load.
    for (int program = 0; program < player->getNumPrograms(); ++program)
    {
        player->setCurrentProgram(program);
        ASSERT_TRUE(player->WaitForLoads(20000));
        Render(*player, {NoteOn}, 2);
    }
    player->setCurrentProgram(0);
    ASSERT_TRUE(player->WaitForLoads(20000));
    // The valid file still loads correctly after all the damaged ones.
    EXPECT_TRUE(player->LastLoadSucceeded());
}

TEST(PlayerAudio, RendersLikeTheEngineAndIgnoresSysex)
{
    PlayerFolder folder;
    const fs::path file = folder.Add("a.zul", "A");
    auto player = folder.Open();
    // A note-on at frame 10, a second note at frame 100, and the first note's note-off at frame
    // 200.
    const std::vector<Event> notes = {NoteOn, {100, {0x90, 67, 80}}, {200, {0x80, 60, 0}}};
    std::vector<Event> withSysex = notes;
    // Two sysex messages are mixed in among the notes, and the output must still equal the engine
    // rendering the notes alone.
    withSysex.push_back({50, {0xF0, 0x90, 0x3C, 0x7F, 0x01, 0xF7}});
    withSysex.push_back({60, {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}});

    const auto rendered = Render(*player, withSysex, 8);
    const auto expected = support::RenderInstrumentFile(file, SampleRate, BlockSize, 8, notes);
    ASSERT_EQ(rendered.size(), expected.size());
    EXPECT_FALSE(Silent(expected));
    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(rendered[i], expected[i]) << "at " << i;
}

TEST(PlayerAudio, ExtraOutputsAreStereoOrDisabledAndTheMainOutputStereo)
{
    PlayerFolder folder;
    auto player = folder.Open();
    using Set = juce::AudioChannelSet;
    struct Case
    {
        const char* what;
        int bus;
        Set set;
        bool accepted;
    };
    // Extra buses accept stereo or disabled; the main bus accepts only stereo.
    const Case cases[] = {
        {"all stereo", 1, Set::stereo(), true},         {"bus 3 disabled", 2, Set::disabled(), true},
        {"bus 16 disabled", 15, Set::disabled(), true}, {"bus 3 mono", 2, Set::mono(), false},
        {"bus 3 5.1", 2, Set::create5point1(), false},  {"main disabled", 0, Set::disabled(), false},
        {"main mono", 0, Set::mono(), false},
    };
    for (const auto& c : cases)
    {
        auto layout = player->getBusesLayout();
        // Each case changes a single bus, starting from a fresh copy of the player's current
        // layout.
        layout.outputBuses.getReference(c.bus) = c.set;
        EXPECT_EQ(player->isBusesLayoutSupported(layout), c.accepted) << c.what;
    }
    auto withInput = player->getBusesLayout();
    // Adding any input bus makes the layout unsupported.
    withInput.inputBuses.add(Set::stereo());
    EXPECT_FALSE(player->isBusesLayoutSupported(withInput));
}

TEST(PlayerAudio, PeaksRiseUntilTakenAndTotalsFollowTheChannels)
{
    PlayerFolder folder;
    folder.Add("a.zul", "A");
    auto player = folder.Open();
    const auto rendered = Render(*player, {NoteOn}, 4);
    float left = 0.0f;
    float right = 0.0f;
    for (size_t i = 0; i < rendered.size(); i += 2)
    {
        left = std::max(left, std::abs(rendered[i]));
        right = std::max(right, std::abs(rendered[i + 1]));
    }
    ASSERT_GT(left, 0.0f);
    // The taken peak equals the largest absolute sample that each channel produced in the render.
    EXPECT_EQ(player->TakePeak(0), left);
    EXPECT_EQ(player->TakePeak(1), right);
    EXPECT_EQ(player->TakePeak(2), 0.0f); // pair 2 unused
    // Indices 32 and 33 give the totals over all pairs; here they match pair 0, since only pair 0
    // sounds.
    EXPECT_EQ(player->TakePeak(32), left);
    EXPECT_EQ(player->TakePeak(33), right);
    EXPECT_EQ(player->TakePeak(0), 0.0f); // taken

    player->setNonRealtime(true); // offline renders leave the meters alone
    Render(*player, {NoteOn}, 2);
    // Checks the total at index 32; it stays at zero as well, because offline blocks leave the
    // meters untouched.
    EXPECT_EQ(player->TakePeak(32), 0.0f);
}
