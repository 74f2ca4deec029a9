// SFZ import: each opcode's mapping onto the sample and group records, the
// file structure (inheritance, #define, #include, default_path, group names,
// round robin order, choke clusters, warnings) and hostile files.
#include "ImportFixture.h"

#include <cmath>
#include <functional>

namespace fs = std::filesystem;
using fixtures::Import;
using fixtures::WriteText;

namespace
{

struct SfzImport : ::testing::Test
{
    support::TempFolder folder;

    void SetUp() override
    {
        fs::create_directories(folder.Path() / "My Samples");
        support::WriteWav16(folder.File("s.wav"), support::Ramp(1000));
        support::WriteWav16(folder.File("My Samples/a b.wav"), support::Ramp(500));
        support::WriteWav16(folder.File("My Samples/c.wav"), support::Ramp(300));
    }
};

using Check = std::function<void(const tagZUL_GroupRecord&, const tagZUL_SampleRecord&)>;

// 20 log10 of a percentage, the level amplitude and ampeg_sustain give.
const float HalfDb = static_cast<float>(20.0 * std::log10(0.5));

TEST_F(SfzImport, MapsEachOpcodeOntoTheRecords)
{
    const struct
    {
        const char* opcodes;
        Check check;
    } cases[] = {
        {"key=c#4",
         [](auto&, auto& s)
         {
             EXPECT_EQ(s.rootNote, 61);
             EXPECT_EQ(s.keyLow, 61);
             EXPECT_EQ(s.keyHigh, 61);
         }},
        {"lokey=c4 hikey=e4 pitch_keycenter=d4 transpose=2",
         [](auto&, auto& s)
         {
             EXPECT_EQ(s.keyLow, 60);
             EXPECT_EQ(s.keyHigh, 64);
             EXPECT_EQ(s.rootNote, 60); // d4 (62) played two semitones higher
         }},
        {"lokey=db-1 hikey=127 lovel=10 hivel=90",
         [](auto&, auto& s)
         {
             EXPECT_EQ(s.keyLow, 1);
             EXPECT_EQ(s.keyHigh, 127);
             EXPECT_EQ(s.velocityLow, 10);
             EXPECT_EQ(s.velocityHigh, 90);
         }},
        {"amplitude=50 volume=-6 pan=-50 tune=-20",
         [](auto&, auto& s)
         {
             EXPECT_NEAR(s.gain, -6.0f + HalfDb, 1e-4);
             EXPECT_FLOAT_EQ(s.pan, -0.5f);
             EXPECT_FLOAT_EQ(s.tune, -20.0f);
         }},
        {"offset=10 end=99 loop_mode=loop_continuous loopstart=5 loopend=49",
         [](auto&, auto& s)
         {
             // SFZ's end and loop end are the last frames played: the model's ends are one later.
             EXPECT_EQ(s.sampleStart, 10u);
             EXPECT_EQ(s.sampleEnd, 100u);
             EXPECT_EQ(s.loopMode, ZUL_LoopUntilEnd);
             EXPECT_EQ(s.loopStart, 10u); // the loop cannot begin before the start
             EXPECT_EQ(s.loopEnd, 50u);
         }},
        {"loop_mode=loop_sustain loop_start=20 loop_end=79",
         [](auto&, auto& s)
         {
             EXPECT_EQ(s.loopMode, ZUL_LoopUntilEnd);
             EXPECT_EQ(s.loopStart, 20u);
             EXPECT_EQ(s.loopEnd, 80u);
         }},
        {"loop_mode=one_shot", [](auto&, auto& s) { EXPECT_EQ(s.loopMode, ZUL_OneShot); }},
        {"loop_mode=no_loop loop_start=5 loop_end=49",
         [](auto&, auto& s) { EXPECT_EQ(s.loopMode, ZUL_NoLoop); }},
        {"ampeg_attack=0.25 ampeg_decay=0.5 ampeg_sustain=50 ampeg_release=1.5",
         [](auto&, auto& s)
         {
             EXPECT_FLOAT_EQ(s.attackTime, 250.0f);
             EXPECT_FLOAT_EQ(s.decayTime, 500.0f);
             EXPECT_NEAR(s.sustainLevel, HalfDb, 1e-4);
             EXPECT_FLOAT_EQ(s.releaseTime, 1500.0f);
         }},
        {"pitch_keytrack=0 group=2 off_by=2",
         [](auto&, auto& s)
         {
             EXPECT_EQ(s.staticPitch, 1);
             EXPECT_EQ(s.chokeCluster, 1);
         }},
        {"trigger=release", [](auto& g, auto&) { EXPECT_EQ(g.releaseTrigger, 1); }},
        {"sw_lokey=c2 sw_hikey=d2 sw_last=c#2",
         [](auto& g, auto&)
         {
             EXPECT_EQ(g.selectionMode, ZUL_SelectKeySwitch);
             EXPECT_EQ(g.keySwitchNote, 37);
         }},
        {"lochan=3 hichan=3",
         [](auto& g, auto&)
         {
             EXPECT_EQ(g.selectionMode, ZUL_SelectMidiChannel);
             EXPECT_EQ(g.selectChannel, 2);
         }},
        {"locc64=64 hicc64=100",
         [](auto& g, auto&)
         {
             EXPECT_EQ(g.selectionMode, ZUL_SelectController);
             EXPECT_EQ(g.selectController, 64);
             EXPECT_EQ(g.controllerLow, 64);
             EXPECT_EQ(g.controllerHigh, 100);
         }},
        {"seq_length=3 seq_position=2", [](auto& g, auto&) { EXPECT_EQ(g.overlapMode, ZUL_RoundRobin); }},
        {"lorand=0.5 hirand=1", [](auto& g, auto&) { EXPECT_EQ(g.overlapMode, ZUL_TotalRandom); }},
        // Numbers out of every range are ignored (and reported), never wrapped.
        {"lokey=99999999999999999999 offset=184467440737095516150 volume=1e400 ampeg_release=-1",
         [](auto&, auto& s)
         {
             EXPECT_EQ(s.keyLow, 0);
             EXPECT_EQ(s.sampleStart, 0u);
             EXPECT_FLOAT_EQ(s.gain, 0.0f);
             EXPECT_FLOAT_EQ(s.releaseTime, 100.0f);
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.opcodes);
        const std::string path = folder.File("case.sfz");
        WriteText(path, std::string("<region> sample=s.wav ") + c.opcodes + "\n");
        const auto imported = Import(path);
        ASSERT_TRUE(imported->ok) << imported->importer.GetError();
        ASSERT_EQ(imported->GroupCount(), 1);
        ASSERT_EQ(imported->Group(0).GetSampleCount(), 1);
        c.check(imported->Group(0).record, imported->Sample(0, 0).record);
    }
}

// Inheritance from <global> through <group>, a variable, an included file, a
// default path written with Windows separators, a sample name with a blank.
TEST_F(SfzImport, ReadsTheFileStructure)
{
    fs::create_directories(folder.Path() / "inc");
    WriteText(folder.File("inc/part.sfz"),
              "<region> sample=c.wav key=40 seq_position=1 // round robin first\n");
    WriteText(folder.File("kit.sfz"), R"(// a hand-written kit
#define $VOL -6
<control> default_path=My Samples\
<global> volume=$VOL ampeg_hold=0.2
<group> group_label=Keys sw_last=c2
<region> sample=a b.wav lokey=60 hikey=62
/* a comment
   over two lines */
<group> seq_length=2 group=1 off_by=1
<region> sample=c.wav key=40 seq_position=2
#include "inc/part.sfz"
<group> trigger=release group=1
<region> sample=c.wav key=41
<effect> type=reverb
)");
    const auto imported = Import(folder.File("kit.sfz"));
    ASSERT_TRUE(imported->ok) << imported->importer.GetError();
    ASSERT_EQ(imported->GroupCount(), 3);

    const ZGroup& keys = imported->Group(0);
    EXPECT_EQ(keys.name, "Keys");
    EXPECT_EQ(keys.record.keySwitchNote, 36);
    ASSERT_EQ(keys.GetSampleCount(), 1);
    EXPECT_EQ(keys.GetSample(0)->GetSoundFile()->GetFilename(), folder.File("My Samples/a b.wav"));
    EXPECT_FLOAT_EQ(keys.GetSample(0)->record.gain, -6.0f);

    // The included region sits in the second group, and its sequence position puts it first.
    const ZGroup& robin = imported->Group(1);
    EXPECT_EQ(robin.name, "Group 2");
    EXPECT_EQ(robin.record.overlapMode, ZUL_RoundRobin);
    ASSERT_EQ(robin.GetSampleCount(), 2);
    EXPECT_EQ(robin.GetSample(0)->record.keyLow, 40);
    EXPECT_EQ(robin.GetSample(0)->GetSoundFile()->GetFrameCount(), 300u);
    EXPECT_EQ(robin.GetSample(0)->record.chokeCluster, 1);

    // group=1 without off_by still belongs to the cluster that off_by=1 made.
    const ZGroup& release = imported->Group(2);
    EXPECT_EQ(release.name, "Group 3");
    EXPECT_EQ(release.record.releaseTrigger, 1);
    EXPECT_EQ(release.GetSample(0)->record.chokeCluster, 1);

    const std::vector<std::string> expected = {"the `<effect>` headers are not imported",
                                               "4 regions use `ampeg_hold`, not imported"};
    EXPECT_EQ(imported->importer.GetWarnings(), expected);
}

TEST_F(SfzImport, RefusesHostileFilesWithAReason)
{
    WriteText(folder.File("a.sfz"), "#include \"b.sfz\"\n");
    WriteText(folder.File("b.sfz"), "<region> sample=s.wav\n#include \"a.sfz\"\n");
    for (int i = 0; i < 20; ++i)
        WriteText(folder.File("deep" + std::to_string(i) + ".sfz"),
                  "#include \"deep" + std::to_string(i + 1) + ".sfz\"\n");
    WriteText(folder.File("deep20.sfz"), "<region> sample=s.wav\n");
    // Each level repeats the one before 16 times: 1000 bytes grow to 65 MB.
    std::string growing = "#define $a " + std::string(1000, 'x') + "\n";
    for (const char* name : {"b", "c", "d", "e"})
        growing += std::string("#define $") + name + " " +
                   [&]
        {
            std::string body;
            for (int i = 0; i < 16; ++i)
                body += "$" + std::string(1, static_cast<char>(name[0] - 1));
            return body;
        }() + "\n";
    std::string manyGroups;
    for (int i = 0; i < 1100; ++i)
        manyGroups += "<group> group_label=g" + std::to_string(i) + " <region> sample=s.wav\n";
    const struct
    {
        const char* label;
        std::string text;
        const char* reason;
    } cases[] = {
        {"cycle", "#include \"a.sfz\"\n", "includes itself"},
        {"depth", "#include \"deep0.sfz\"\n", "nested deeper than 16"},
        {"missing include", "#include \"nowhere.sfz\"\n", "cannot open"},
        {"non-UTF-8 name", "#include \"\xff\xfe.sfz\"\n", "cannot open"},
        {"unterminated quote", "<region> sample=s.wav\n#include \"a.sfz\n", "names no file in quotes"},
        {"unterminated comment", "<region> sample=s.wav /* no end\n", "comment is never closed"},
        {"unterminated header", "<region sample=s.wav\n", "not closed with '>'"},
        {"growing defines", growing + "<region> sample=$e\n", "grows past"},
        {"too many groups", manyGroups, "at most 1024 groups"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        WriteText(folder.File("hostile.sfz"), c.text);
        const auto imported = Import(folder.File("hostile.sfz"));
        EXPECT_FALSE(imported->ok);
        EXPECT_NE(imported->importer.GetError().find(c.reason), std::string::npos)
            << imported->importer.GetError();
        EXPECT_TRUE(imported->Untouched());
    }
}

TEST_F(SfzImport, RecognisesTheFormatByContent)
{
    WriteText(folder.File("regions.txt"), "<region> sample=s.wav\n");
    WriteText(folder.File("comments.sfz"), "// only a comment\n");
    WriteText(folder.File("plain.txt"), "no instrument here\n");
    EXPECT_EQ(ZImporter::DetectFormat(folder.File("regions.txt")), ZUL_ImportSFZ);
    EXPECT_EQ(ZImporter::DetectFormat(folder.File("comments.sfz")), ZUL_ImportSFZ);
    EXPECT_EQ(ZImporter::DetectFormat(folder.File("plain.txt")), ZUL_ImportUnknown);
    EXPECT_EQ(ZImporter::DetectFormat(folder.File("s.wav")), ZUL_ImportUnknown);
    EXPECT_EQ(ZImporter::DetectFormat(folder.File("nowhere.sfz")), ZUL_ImportUnknown);
}

} // namespace
