// DecentSampler import: every attribute's mapping, inheritance from <groups>
// and <group>, and hostile presets.
#include "ImportFixture.h"

#include <cmath>

namespace fs = std::filesystem;
using fixtures::Import;
using fixtures::WriteText;

namespace
{

// Each test gets its own temporary folder holding Samples/a.wav, a 1000-frame 16-bit ramp. Every
// preset written here names that file by the relative path Samples/a.wav, so it must exist beside
// p.dspreset.
struct DecentSamplerImport : ::testing::Test
{
    support::TempFolder folder;

    void SetUp() override
    {
        fs::create_directories(folder.Path() / "Samples");
        support::WriteWav16(folder.File("Samples/a.wav"), support::Ramp(1000));
    }

    // Wraps the given <groups> text and any trailing elements in an XML declaration and a
    // <DecentSampler> root. Every call writes the same p.dspreset, so a second call in one test
    // replaces the first preset.
    std::string Preset(const std::string& groups, const std::string& after = "") const
    {
        const std::string path = folder.File("p.dspreset");
        WriteText(path, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<DecentSampler minVersion=\"1.0.0\">\n" +
                            groups + after + "</DecentSampler>\n");
        return path;
    }
};

TEST_F(DecentSamplerImport, MapsEveryAttributeWithGroupInheritance)
{
    // Attributes on <groups> and <group> reach each sample unless the sample sets its own. Here
    // the sample's hiVel 127 wins over the group's 64, and its linear volume 0.5 wins over the
    // groups' -3dB. The backslash path must still find a.wav, or the group would hold one sample
    // instead of two.
    const std::string path = Preset(R"(<groups attack="0.01" volume="-3dB" seqMode="round_robin" tuning="0.5">
  <group name="Soft" loVel="1" hiVel="64" release="0.3">
    <sample path="Samples/a.wav" rootNote="60" loNote="50" hiNote="70" seqPosition="2"
            start="10" end="900" loopEnabled="true" loopStart="100" loopEnd="199" pan="-50"/>
    <sample path="Samples\a.wav" rootNote="62" loNote="50" hiNote="70" seqPosition="1"
            decay="0.2" sustain="0.5" volume="0.5" tuning="-1" hiVel="127" bogus="1"/>
  </group>
  <group trigger="release" seqMode="always">
    <sample path="Samples/a.wav" rootNote="61" loopEnabled="false"/>
  </group>
</groups>
)",
                                    "<effects><effect type=\"reverb\"/></effects>\n<ui/>\n");
    const auto imported = Import(path);
    ASSERT_TRUE(imported->ok) << imported->importer.GetError();
    ASSERT_EQ(imported->GroupCount(), 2);

    const ZGroup& soft = imported->Group(0);
    EXPECT_EQ(soft.name, "Soft");
    // seqMode round_robin on <groups> becomes the round-robin overlap mode, and samples within the
    // group are ordered by seqPosition rather than by file order.
    EXPECT_EQ(soft.record.overlapMode, ZUL_RoundRobin);
    EXPECT_EQ(soft.record.releaseTrigger, 0);
    ASSERT_EQ(soft.GetSampleCount(), 2);
    // seqPosition 1 comes first.
    const tagZUL_SampleRecord& first = soft.GetSample(0)->record;
    EXPECT_EQ(first.rootNote, 62);
    EXPECT_EQ(first.velocityLow, 1);
    EXPECT_EQ(first.velocityHigh, 127);
    // A volume with no dB suffix is linear: 20 * log10(0.5) is about -6.02 dB. The same conversion
    // applies to sustain 0.5.
    EXPECT_NEAR(first.gain, 20.0 * std::log10(0.5), 1e-4); // a linear volume
    EXPECT_NEAR(first.sustainLevel, 20.0 * std::log10(0.5), 1e-4);
    // Seconds become milliseconds: decay 0.2 gives 200, the groups' attack 0.01 gives 10, and the
    // group's release 0.3 gives 300.
    EXPECT_FLOAT_EQ(first.decayTime, 200.0f);
    // Tuning is in semitones and becomes cents: -1 gives -100, and the inherited 0.5 gives 50.
    EXPECT_FLOAT_EQ(first.tune, -100.0f);
    EXPECT_FLOAT_EQ(first.attackTime, 10.0f);
    EXPECT_FLOAT_EQ(first.releaseTime, 300.0f);

    const tagZUL_SampleRecord& second = soft.GetSample(1)->record;
    EXPECT_EQ(second.rootNote, 60);
    EXPECT_EQ(second.keyLow, 50);
    EXPECT_EQ(second.keyHigh, 70);
    EXPECT_EQ(second.velocityHigh, 64);
    EXPECT_FLOAT_EQ(second.gain, -3.0f);
    // Pan runs from -100 to 100 and is scaled to -1..1, so -50 gives -0.5.
    EXPECT_FLOAT_EQ(second.pan, -0.5f);
    EXPECT_FLOAT_EQ(second.tune, 50.0f);
    EXPECT_EQ(second.sampleStart, 10u);
    EXPECT_EQ(second.sampleEnd, 900u);
    EXPECT_EQ(second.loopMode, ZUL_LoopUntilEnd);
    EXPECT_EQ(second.loopStart, 100u);
    // loopEnd 199 is stored as 199 + 1 = 200.
    EXPECT_EQ(second.loopEnd, 200u); // the loop end attribute names the loop's last frame

    const ZGroup& release = imported->Group(1);
    // An unnamed group is named by its 1-based position.
    EXPECT_EQ(release.name, "Group 2");
    EXPECT_EQ(release.record.releaseTrigger, 1);
    // trigger="release" sets the release trigger, and the group's seqMode always overrides the
    // round_robin of <groups>.
    EXPECT_EQ(release.record.overlapMode, ZUL_StackTrigger);
    EXPECT_EQ(release.GetSample(0)->record.loopMode, ZUL_NoLoop);

    // Each skipped element kind gives one warning. Unknown attributes are counted by the number of
    // samples using them, so one sample with bogus gives "1 sample".
    const std::vector<std::string> expected = {"the `<effects>` elements are not imported",
                                               "the `<ui>` elements are not imported",
                                               "1 sample uses `bogus`, not imported"};
    EXPECT_EQ(imported->importer.GetWarnings(), expected);
}

TEST_F(DecentSamplerImport, RefusesHostilePresetsWithAReason)
{
    const std::string good = R"(<?xml version="1.0"?>
<DecentSampler><groups><group><sample path="Samples/a.wav" rootNote="60"/></group></groups></DecentSampler>
)";
    // Truncated at every length: never well-formed, never half imported.
    for (size_t length = 0; length + 1 < good.size(); ++length)
    {
        WriteText(folder.File("cut.dspreset"), good.substr(0, length));
        const auto imported = Import(folder.File("cut.dspreset"));
        EXPECT_FALSE(imported->ok) << length;
        // A refused import must leave the fixture's Untouched check true, so nothing is half
        // imported.
        EXPECT_TRUE(imported->Untouched()) << length;
    }
    // Six nested entities, each repeating the one before 16 times: f expands to 32 * 16^5 =
    // 33,554,432 characters from a file of under 1 KB.
    const std::string laughs = R"(<?xml version="1.0"?>
<!DOCTYPE d [<!ENTITY a "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;">
<!ENTITY c "&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;"><!ENTITY d "&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;">
<!ENTITY e "&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;"><!ENTITY f "&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;">]>
<DecentSampler><groups><group name="&f;"><sample path="Samples/a.wav"/></group></groups></DecentSampler>
)";
    // Each case pairs a trace label and the file text with a phrase the importer's error message
    // must contain.
    const struct
    {
        const char* label;
        std::string text;
        const char* reason;
    } cases[] = {
        {"unclosed element", "<DecentSampler><groups><group>", "cannot be read as XML"},
        {"unterminated quote", "<DecentSampler><groups path=\"a></groups></DecentSampler>",
         "cannot be read as XML"},
        {"entity expansion", laughs, "amplification"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        WriteText(folder.File("hostile.dspreset"), c.text);
        // Detection still reports DecentSampler for each file, so the refusal is made while the
        // importer reads the XML, not at format detection.
        EXPECT_EQ(ZImporter::DetectFormat(folder.File("hostile.dspreset")), ZUL_ImportDecentSampler);
        const auto imported = Import(folder.File("hostile.dspreset"));
        EXPECT_FALSE(imported->ok);
        EXPECT_NE(imported->importer.GetError().find(c.reason), std::string::npos)
            << imported->importer.GetError();
        EXPECT_TRUE(imported->Untouched());
    }
}

} // namespace
