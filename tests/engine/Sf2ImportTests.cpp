// SF2 import: a SoundFont written in code with global zones, preset-level
// additive generators, a linked stereo pair and 24-bit data; the mapping of
// every generator the model holds, the WAV files written, and hostile files.
#include "ImportFixture.h"
#include "Sf2Writer.h"

#include <sndfile.h>

#include <cstring>

namespace fs = std::filesystem;
using fixtures::Import;
using fixtures::Sf2Generator;
using fixtures::Sf2Range;
using fixtures::Sf2Signed;
using fixtures::Sf2Writer;

namespace
{

// Generator numbers, as the format defines them.
enum : uint16_t
{
    StartOffset = 0,
    EndOffset = 1,
    LoopStartOffset = 2,
    LoopEndOffset = 3,
    Pan = 17,
    AttackVolEnv = 34,
    HoldVolEnv = 35,
    DecayVolEnv = 36,
    SustainVolEnv = 37,
    ReleaseVolEnv = 38,
    Instrument = 41,
    KeyRange = 43,
    VelocityRange = 44,
    Attenuation = 48,
    CoarseTune = 51,
    FineTune = 52,
    SampleId = 53,
    SampleModes = 54,
    ExclusiveClass = 57,
    RootKey = 58,
};

// Two presets over two instruments; the mono sample is length frames long
// (the mapping test's figures are worked out for 1000), the pair 0.8 of that.
Sf2Writer TestFont(uint32_t length = 1000)
{
    Sf2Writer font;
    fixtures::Sf2Sample mono{.name = "Mono/1",
                             .frames = support::TestTone(length),
                             .loopStart = length / 10,
                             .loopEnd = length * 9 / 10,
                             .rate = 22050,
                             .pitch = 62,
                             .correction = -5};
    fixtures::Sf2Sample left{.name = "Left", .frames = support::Ramp(length * 8 / 10), .link = 2, .type = 4};
    fixtures::Sf2Sample right{
        .name = "Right", .frames = support::Ramp(length * 8 / 10, -1), .link = 1, .type = 2};
    font.samples = {mono, left, right};
    font.instruments = {
        {"Lead",
         {{{{AttackVolEnv, Sf2Signed(-1200)}}}, // global zone: 500 ms attack
          {{{KeyRange, Sf2Range(0, 59)},
            {VelocityRange, Sf2Range(1, 100)},
            {CoarseTune, Sf2Signed(1)},
            {FineTune, Sf2Signed(-10)},
            {Attenuation, 60},
            {Pan, Sf2Signed(-250)},
            {SampleModes, 1},
            {StartOffset, 10},
            {EndOffset, Sf2Signed(-20)},
            {LoopStartOffset, 5},
            {LoopEndOffset, Sf2Signed(-5)},
            {AttackVolEnv, 0},
            {HoldVolEnv, 0},
            {DecayVolEnv, 1200},
            {SustainVolEnv, 200},
            {ReleaseVolEnv, Sf2Signed(-1200)},
            {ExclusiveClass, 3},
            {SampleId, 0}}},
          {{{KeyRange, Sf2Range(60, 127)}, {RootKey, 72}, {SampleModes, 3}, {SampleId, 0}}}}},
        {"Stereo", {{{{Pan, Sf2Signed(-500)}, {SampleId, 1}}}, {{{Pan, 500}, {SampleId, 2}}, 1}}},
    };
    font.presets = {
        // Preset-level generators add to the instrument's: 4 dB more attenuation, 3 cents more.
        {"Lead Preset",
         5,
         0,
         {{{{Attenuation, 40}, {FineTune, 3}}}, {{{KeyRange, Sf2Range(10, 70)}, {Instrument, 0}}}}},
        {"Pad", 0, 1, {{{{Instrument, 1}}}}},
    };
    return font;
}

struct Sf2Import : ::testing::Test
{
    support::TempFolder folder;
    std::string path = folder.File("font.sf2");
    std::string samples = folder.File("font Samples");

    std::unique_ptr<fixtures::Imported> ImportPreset(int bank, int program)
    {
        ZImportRequest request;
        request.path = path;
        request.sampleFolder = samples;
        request.bank = bank;
        request.program = program;
        return Import(request);
    }
};

std::vector<int32_t> ReadWav(const std::string& path, SF_INFO& info)
{
    info = SF_INFO{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    std::vector<int32_t> values(static_cast<size_t>(info.frames * info.channels));
    if (file) sf_readf_int(file, values.data(), info.frames), sf_close(file);
    return values;
}

TEST_F(Sf2Import, MapsAPresetsZonesWithInheritedAndAddedGenerators)
{
    TestFont().Write(path);
    const auto imported = ImportPreset(-1, 0); // the first preset
    ASSERT_TRUE(imported->ok) << imported->importer.GetError();
    ASSERT_EQ(imported->GroupCount(), 1);
    const ZGroup& lead = imported->Group(0);
    EXPECT_EQ(lead.name, "Lead");
    ASSERT_EQ(lead.GetSampleCount(), 2);

    const tagZUL_SampleRecord& a = lead.GetSample(0)->record;
    EXPECT_EQ(a.keyLow, 10); // the preset's 10..70 and the zone's 0..59 intersect
    EXPECT_EQ(a.keyHigh, 59);
    EXPECT_EQ(a.velocityLow, 1);
    EXPECT_EQ(a.velocityHigh, 100);
    EXPECT_EQ(a.rootNote, 62);                 // the sample's original pitch
    EXPECT_FLOAT_EQ(a.tune, 100 - 10 + 3 - 5); // coarse, fine, preset fine, pitch correction
    // 0.4 of the 100 cB of attenuation, and the sine pan law's level at pan
    // -0.5: each side cos or sin of pi / 8, the louder 0.92388 (-0.6877 dB),
    // the other 0.38268 = 0.41421 of it, which is the model's pan -0.58579.
    EXPECT_NEAR(a.gain, -4.0f - 0.6877f, 1e-3);
    EXPECT_NEAR(a.pan, -0.58579f, 1e-4);
    EXPECT_EQ(a.loopMode, ZUL_LoopUntilEnd);
    EXPECT_EQ(a.sampleStart, 10u);
    EXPECT_EQ(a.sampleEnd, 980u);
    EXPECT_EQ(a.loopStart, 105u);
    EXPECT_EQ(a.loopEnd, 895u);
    EXPECT_NEAR(a.attackTime, 1000.0f, 1e-3); // 0 timecents: 1 s
    // Decay 2 s towards a sustain 20 dB down (0.1) after a 1 s hold:
    // (1 - 0.1) x (2000 / 11.0524 + 1000 / 4.6052).
    EXPECT_NEAR(a.decayTime, 0.9 * (2000.0 / 11.0524 + 1000.0 / 4.6052), 1e-2);
    EXPECT_FLOAT_EQ(a.sustainLevel, -20.0f);
    // -1200 timecents: 500 ms; 40 dB down at 40/96 of it, where the model's release is 40 dB down after
    // 0.97737 time constants.
    EXPECT_NEAR(a.releaseTime, 500.0 * 40.0 / 96.0 / 0.97737, 1e-2);
    EXPECT_EQ(a.chokeCluster, 3);

    const tagZUL_SampleRecord& b = lead.GetSample(1)->record;
    EXPECT_EQ(b.keyLow, 60);
    EXPECT_EQ(b.keyHigh, 70);
    EXPECT_EQ(b.rootNote, 72); // overridingRootKey
    EXPECT_FLOAT_EQ(b.tune, 3 - 5);
    EXPECT_NEAR(b.gain, -1.6f - 3.0103f, 1e-3); // the preset's 40 cB, centred: 3 dB down on both sides
    EXPECT_NEAR(b.pan, 0.0f, 1e-6);
    EXPECT_NEAR(b.attackTime, 500.0f, 1e-3); // from the instrument's global zone
    EXPECT_EQ(b.loopMode, ZUL_LoopUntilEnd); // "loop until release", reported
    EXPECT_EQ(b.chokeCluster, 0);

    // One WAV file of the mono sample at its own rate, shared by both zones.
    EXPECT_EQ(lead.GetSample(0)->GetSoundFile()->GetFilename(), samples + "/Mono_1.wav");
    EXPECT_EQ(lead.GetSample(1)->GetSoundFile()->GetFilename(), samples + "/Mono_1.wav");
    SF_INFO info;
    const std::vector<int32_t> values = ReadWav(samples + "/Mono_1.wav", info);
    EXPECT_EQ(info.samplerate, 22050);
    EXPECT_EQ(info.frames, 1000);
    EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    const std::vector<int16_t> tone = support::TestTone(1000);
    EXPECT_EQ(values[123], tone[123] * 65536);
    const std::vector<std::string> expected = {
        "1 zone uses `holdVolEnv`, folded into the decay",
        "1 zone uses the loop mode \"loop until release\", imported as looping until the end"};
    EXPECT_EQ(imported->importer.GetWarnings(), expected);
}

TEST_F(Sf2Import, JoinsALinkedPairIntoOneStereoFileAndKeeps24Bits)
{
    Sf2Writer font = TestFont();
    for (fixtures::Sf2Sample& sample : font.samples)
        sample.low.assign(sample.frames.size(), 0x5A);
    font.versionMinor = 4;
    font.Write(path);
    const auto imported = ImportPreset(1, 0);
    ASSERT_TRUE(imported->ok) << imported->importer.GetError();
    ASSERT_EQ(imported->GroupCount(), 1);
    ASSERT_EQ(imported->Group(0).GetSampleCount(), 1);
    const ZSample& stereo = imported->Sample(0, 0);
    EXPECT_FALSE(stereo.IsMono());
    // Hard left and hard right: the file is the stereo image, each side at full level.
    EXPECT_NEAR(stereo.record.pan, 0.0f, 1e-6);
    EXPECT_NEAR(stereo.record.gain, 0.0f, 1e-5);
    SF_INFO info;
    const std::vector<int32_t> values = ReadWav(samples + "/Left.wav", info);
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_24);
    // Frame 7: the left ramp's 7 and the right's -7, each with the low byte 0x5A below.
    EXPECT_EQ(values[14], (7 * 256 + 0x5A) * 256);
    EXPECT_EQ(values[15], (-7 * 256 + 0x5A) * 256);
    // The pair's right zone carries a modulator, which is reported.
    EXPECT_EQ(imported->importer.GetWarnings(),
              std::vector<std::string>{"1 zone uses modulators, not imported"});
}

TEST_F(Sf2Import, ListsPresetsAndRefusesAnUnknownOne)
{
    TestFont().Write(path);
    ZImporter importer;
    std::vector<ZImportPreset> presets;
    ASSERT_TRUE(importer.ListPresets(path, presets));
    ASSERT_EQ(presets.size(), 2u);
    EXPECT_EQ(presets[0].name, "Lead Preset");
    EXPECT_EQ(presets[0].program, 5);
    EXPECT_EQ(presets[1].bank, 1);

    const auto imported = ImportPreset(0, 6);
    EXPECT_FALSE(imported->ok);
    EXPECT_EQ(imported->importer.GetError(), "The SoundFont has no preset in bank 0 at program 6.");
    EXPECT_TRUE(imported->Untouched());
    EXPECT_FALSE(fs::exists(samples));
}

// Patches the little-endian 16-bit value at offset of the bytes.
void Patch16(std::vector<uint8_t>& bytes, size_t offset, uint16_t value)
{
    bytes[offset] = static_cast<uint8_t>(value);
    bytes[offset + 1] = static_cast<uint8_t>(value >> 8);
}

size_t Find(const std::vector<uint8_t>& bytes, const char* text)
{
    const auto at = std::search(bytes.begin(), bytes.end(), text, text + std::strlen(text));
    return static_cast<size_t>(at - bytes.begin());
}

TEST_F(Sf2Import, RefusesHostileFilesWithoutWritingAnything)
{
    const std::vector<uint8_t> good = TestFont(40).Bytes(); // short samples: mostly structure to cut
    const auto write = [&](const std::vector<uint8_t>& bytes) {
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    };

    // Cut at every length: a clear error, nothing imported, no sample written.
    // (One instrument serves all lengths: a refused import leaves it as it was.)
    fixtures::Imported one;
    ZImportRequest request;
    request.path = path;
    request.sampleFolder = samples;
    for (size_t length = 0; length < good.size(); ++length)
    {
        write(std::vector<uint8_t>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(length)));
        ASSERT_FALSE(one.importer.Import(*one.instrument, request)) << length;
        ASSERT_FALSE(one.importer.GetError().empty()) << length;
        ASSERT_TRUE(one.Untouched()) << length;
        ASSERT_FALSE(fs::exists(samples)) << length;
    }

    std::vector<uint8_t> farBag = good; // the terminal preset's first zone far past the zone list
    Patch16(farBag, Find(farBag, "EOP") + 24, 60000);
    std::vector<uint8_t> hugeChunk = good; // a chunk size beyond the file
    Patch16(hugeChunk, Find(hugeChunk, "pgen") + 6, 0x7FFF);
    std::vector<uint8_t> sf3 = good; // a compressed SoundFont's version
    Patch16(sf3, Find(sf3, "ifil") + 8, 3);
    const struct
    {
        const char* label;
        const std::vector<uint8_t>& bytes;
        const char* reason;
    } cases[] = {
        {"zone index", farBag, "has zones outside the zone list"},
        {"chunk size", hugeChunk, "reaches past the end"},
        {"SF3", sf3, "compressed (SF3)"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        write(c.bytes);
        const auto imported = ImportPreset(-1, 0);
        EXPECT_FALSE(imported->ok);
        EXPECT_NE(imported->importer.GetError().find(c.reason), std::string::npos)
            << imported->importer.GetError();
        EXPECT_TRUE(imported->Untouched());
        EXPECT_FALSE(fs::exists(samples));
    }
}

} // namespace
