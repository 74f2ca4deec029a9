// Every kind of property row, edited as a user edits it, on the real instrument
// with real samples: the record field written (to every selected sample), the
// one report made with its action name, and the value the engine derived.
#include "PropertyFixture.h"
#include "properties/PropertySections.h"

#include <cmath>
#include <functional>

namespace
{
using namespace PropertyInput;
using Samples = std::vector<ZSample*>;

// One table entry: the row is found by section and label, input edits it, reports lists the exact
// reports expected through the tap, and check inspects the instrument and samples afterwards.
struct RowCase
{
    const char* name;
    // The number of leading samples of the group that SelectSamples selects before the panel is
    // built.
    int selected; // client samples
    const char* section;
    const char* label;
    std::function<void(juce::PropertyComponent&)> input;
    std::vector<std::string> reports;
    std::function<void(ZInstrument&, const Samples&)> check;
    // Optional. It runs before the selection and the panel are made, so the rows show the prepared
    // values.
    std::function<void(ZInstrument&, const Samples&)> prepare = {};
};

// gtest prints the parameter with this function, so a failure names the case instead of dumping
// its bytes.
void PrintTo(const RowCase& c, std::ostream* out)
{
    *out << c.name;
}

const char* const I = PropertySections::instrumentTitle;
const char* const G = PropertySections::groupTitle;
const char* const S = PropertySections::sampleTitle;

// Converts decibels to linear gain: -6 dB gives about 0.501 and -4 dB about 0.631.
double DbToGain(double db)
{
    return std::pow(10.0, db / 20.0);
}

// Each entry becomes one test instance named after its first field, so the names must be unique
// and valid as test names.
const std::vector<RowCase> rowCases{
    {"TextName",
     1,
     I,
     "Name",
     [](auto& row) { Type(row, "Grand"); },
     {"NamesChanged"},
     [](ZInstrument& ins, const Samples&) { EXPECT_EQ(ins.name, "Grand"); }},
    {"BarIntTypedAboveRangeIsClamped",
     1,
     I,
     "Max Voice*",
     [](auto& row) { Type(row, "200"); },
     {"SampleMappingChanged Set Max Voice"},
     [](ZInstrument& ins, const Samples&)
     {
         // The typed 200 is stored as 128, and only the pending field changes.
         EXPECT_EQ(ins.record.maxVoicesPending, 128);
         EXPECT_EQ(ins.record.maxVoices, 32); // applied at the next load only
     },
     [](ZInstrument& ins, const Samples&) { ins.record.maxVoices = ins.record.maxVoicesPending = 32; }},
    {"BarFloatArrowKey",
     1,
     I,
     "Glide Time",
     [](auto& row) { Key(row, juce::KeyPress::rightKey); },
     {"SampleMappingChanged Set Glide Time"},
     [](ZInstrument& ins, const Samples&) { EXPECT_FLOAT_EQ(ins.record.glideTime, 11.0f); },
     [](ZInstrument& ins, const Samples&) { ins.record.glideTime = 10.0f; }},
    {"BooleanClick",
     1,
     I,
     "DFD*",
     [](auto& row) { Click(row); },
     {"SampleMappingChanged remap Set DFD"},
     [](ZInstrument& ins, const Samples&) { EXPECT_EQ(ins.record.diskStreamingPending, 1); },
     [](ZInstrument& ins, const Samples&) { ins.record.diskStreamingPending = 0; }},
    {"ChoiceRemap",
     1,
     I,
     "Resample",
     [](auto& row) { Choose(row, 2); },
     {"SampleMappingChanged remap Set Resample"},
     [](ZInstrument& ins, const Samples&) { EXPECT_EQ(ins.record.resampleQuality, ZUL_ResampleHigh); },
     [](ZInstrument& ins, const Samples&) { ins.record.resampleQuality = ZUL_ResampleLow; }},
    {"RangeTypedNegative",
     1,
     I,
     "Amp Range",
     [](auto& row) { Type(row, "-40,-10"); },
     {"SampleMappingChanged remap Set Amp Range"},
     [](ZInstrument& ins, const Samples&)
     {
         // Both bounds are typed as negative numbers, low first, separated by a comma.
         EXPECT_EQ(ins.record.ampRangeLow, -40);
         EXPECT_EQ(ins.record.ampRangeHigh, -10);
     }},
    // Typed values once changed the field without any report: the engine kept the old gain.
    {"UpdateTypedRecomputesThePan",
     1,
     I,
     "Pan",
     [](auto& row) { Type(row, "0.25"); },
     {"InstrumentPropertyChanged Set Pan"},
     [](ZInstrument& ins, const Samples&)
     {
         EXPECT_FLOAT_EQ(ins.record.pan, 0.25f);
         // With p = 0.25, left = |1 - 0.25| = 0.75, and right stays at 1.
         EXPECT_FLOAT_EQ(ins.leftPanGain, 0.75f); // p > 0: left = |1 - p|, right = 1
         EXPECT_FLOAT_EQ(ins.rightPanGain, 1.0f);
     }},
    {"UpdateWheelStepRecomputesThePan",
     1,
     I,
     "Pan",
     [](auto& row) { Wheel(row, -0.5f); },
     {"InstrumentPropertyChanged Set Pan"},
     [](ZInstrument& ins, const Samples&)
     {
         // Only the sign of the pan after the wheel step is asserted, not the step size, together
         // with the gains derived from it.
         const float p = ins.record.pan;
         EXPECT_LT(p, 0.0f);
         EXPECT_FLOAT_EQ(ins.leftPanGain, 1.0f); // p <= 0: left = 1, right = |p + 1|
         // For example, p = -0.1 would give right = 0.9.
         EXPECT_FLOAT_EQ(ins.rightPanGain, std::fabs(p + 1.0f));
     }},
    {"ChoiceWithReportFlag",
     1,
     I,
     "Filter Type",
     [](auto& row) { Choose(row, 1); },
     {"InstrumentPropertyChanged Set Filter Type"},
     [](ZInstrument& ins, const Samples&) { EXPECT_EQ(ins.record.filterType, ZUL_FilterLowPass); }},
    {"WholeGroupGainRecomputesEverySample",
     1,
     G,
     "Gain",
     [](auto& row) { Type(row, "-6"); },
     {"SamplePropertyChanged group Set Gain"},
     [](ZInstrument& ins, const Samples& s)
     {
         // The group's -6 dB adds to each sample's own 2 dB: -6 + 2 = -4 dB, about 0.631 linear.
         EXPECT_FLOAT_EQ(ins.GetGroup(0)->record.gain, -6.0f);
         for (ZSample* sample : s) // the unselected sample too
             EXPECT_NEAR(sample->gainLinear, DbToGain(-6.0 + 2.0), 1e-5);
     },
     [](ZInstrument&, const Samples& s)
     {
         // Every sample starts at 2 dB, so the group gain's effect shows in gainLinear.
         for (ZSample* sample : s)
             sample->record.gain = 2.0f;
     }},
    {"GroupSelectionToKeySwitch",
     1,
     G,
     "Selection",
     [](auto& row) { Choose(row, 2); },
     {"SampleMappingChanged remap Set Selection"},
     [](ZInstrument& ins, const Samples&)
     { EXPECT_EQ(ins.GetGroup(0)->record.selectionMode, ZUL_SelectKeySwitch); }},
    {"NoteTyped",
     1,
     G,
     "- Key Switch",
     [](auto& row) { Type(row, "24"); },
     {"SampleMappingChanged Set Key Switch"},
     [](ZInstrument& ins, const Samples&) { EXPECT_EQ(ins.GetGroup(0)->record.keySwitchNote, 24); }},
    {"GroupRangeTyped10Comma5",
     1,
     G,
     "Key Range",
     [](auto& row) { Type(row, "10,5"); },
     {"SampleMappingChanged remap Set Key Range"},
     [](ZInstrument& ins, const Samples&)
     {
         // In the typed 10,5 the high end is below the low end, and both ends come out as 10.
         EXPECT_EQ(ins.GetGroup(0)->record.keyLow, 10);
         EXPECT_EQ(ins.GetGroup(0)->record.keyHigh, 10);
     },
     [](ZInstrument& ins, const Samples&)
     {
         // A full range is set first, so the typed value alone decides the result.
         ins.GetGroup(0)->record.keyLow = 0;
         ins.GetGroup(0)->record.keyHigh = 127;
     }},
    {"StatusClickDeselects",
     1,
     G,
     "Status",
     [](auto& row) { Click(row); },
     {"ToggleGroupSelection"},
     [](ZInstrument& ins, const Samples&) { EXPECT_FALSE(ins.IsGroupSelected(ins.GetGroup(0))); },
     [](ZInstrument& ins, const Samples&) { ins.SelectGroup(ins.GetGroup(0)); }},
    {"SampleGainWritesBothSelected",
     2,
     S,
     "Gain",
     [](auto& row) { Type(row, "-6"); },
     {"SamplePropertyChanged Set Gain"},
     [](ZInstrument&, const Samples& s)
     {
         // Both selected samples get -6 dB, about 0.501 linear each.
         for (ZSample* sample : s)
         {
             EXPECT_FLOAT_EQ(sample->record.gain, -6.0f);
             EXPECT_NEAR(sample->gainLinear, DbToGain(-6.0), 1e-5);
         }
     }},
    {"SampleRangeOverTwoTyped10Comma5",
     2,
     S,
     "Key Range",
     [](auto& row) { Type(row, "10,5"); },
     {"SampleMappingChanged remap Set Key Range"},
     [](ZInstrument&, const Samples& s)
     {
         // Both samples end at 10,10, although the second started at 40 to 60, so the typed range
         // replaces each sample's range whole.
         for (ZSample* sample : s)
         {
             EXPECT_EQ(sample->record.keyLow, 10);
             EXPECT_EQ(sample->record.keyHigh, 10);
         }
     },
     [](ZInstrument&, const Samples& s)
     {
         s[1]->record.keyLow = 40; // the row shows the first sample's 0,127
         s[1]->record.keyHigh = 60;
     }},
    {"BooleanOverOnAndOffShowsFirstAndClearsBoth",
     2,
     S,
     "Static Pitch",
     [](auto& row) { Click(row); },
     {"SampleMappingChanged remap Set Static Pitch"},
     [](ZInstrument&, const Samples& s)
     {
         // The row shows the first sample's "on", so one click turns it off and writes "off" to
         // both samples.
         EXPECT_EQ(s[0]->record.staticPitch, 0);
         EXPECT_EQ(s[1]->record.staticPitch, 0);
     },
     [](ZInstrument&, const Samples& s)
     {
         // The two samples start in mixed states: the first on, the second off.
         s[0]->record.staticPitch = 1;
         s[1]->record.staticPitch = 0;
     }},
    {"ChokeClusterOverTwo",
     2,
     S,
     "Choke Cluster",
     [](auto& row) { Choose(row, 3); },
     {"SampleRangeChanged Set Choke Cluster"},
     [](ZInstrument&, const Samples& s)
     {
         // Index 3 is Choke Cluster 3, because index 0 is No Choke. The value is written to both
         // samples.
         EXPECT_EQ(s[0]->record.chokeCluster, 3);
         EXPECT_EQ(s[1]->record.chokeCluster, 3);
     }},
    {"NoteArrowKeyOverTwo",
     2,
     S,
     "Root Note",
     [](auto& row) { Key(row, juce::KeyPress::leftKey); },
     {"SampleMappingChanged Set Root Note"},
     [](ZInstrument&, const Samples& s)
     {
         // AddSamples created both samples with root note 60, and one left arrow lowers both to
         // 59.
         EXPECT_EQ(s[0]->record.rootNote, 59);
         EXPECT_EQ(s[1]->record.rootNote, 59);
     }},
    {"TuneTypedAboveRangeIsClamped",
     1,
     S,
     "Tune",
     [](auto& row) { Type(row, "150"); },
     {"SamplePropertyChanged Set Tune"},
     [](ZInstrument&, const Samples& s) { EXPECT_FLOAT_EQ(s[0]->record.tune, 100.0f); }},
    // A typed loop start past the loop end is clamped by the report, which refills the buffers.
    {"ReloadTypedLoopStartIsClampedToTheLoopEnd",
     1,
     S,
     "Loop Start",
     [](auto& row) { Type(row, "900"); },
     {"SampleRangeChanged Set Loop Start"},
     [](ZInstrument&, const Samples& s) { EXPECT_EQ(s[0]->record.loopStart, 799u); },
     [](ZInstrument&, const Samples& s)
     {
         // With the loop end at 800, a typed start of 900 is clamped to 799, one below the end.
         s[0]->record.loopStart = 100;
         s[0]->record.loopEnd = 800;
     }},
    {"ReloadTypedPastTheFileIsClamped",
     1,
     S,
     "Sample End",
     [](auto& row) { Type(row, "5000"); },
     {"SampleRangeChanged Set Sample End"},
     [](ZInstrument&, const Samples& s) { EXPECT_EQ(s[0]->record.sampleEnd, 999u); },
     [](ZInstrument&, const Samples& s) { s[0]->record.sampleEnd = 500; }},
};

} // namespace

// Each parameter gets a fresh fixture with both samples added. The test body then runs prepare,
// makes the selection and builds the member panel.
class PropertyRows : public PropertyFixture, public testing::WithParamInterface<RowCase>
{
protected:
    void TearDown() override
    {
        // The panel is detached and its rows deleted before PropertyFixture::TearDown runs, while
        // the main component still exists.
        main->removeChildComponent(&panel);
        panel.clear();
        PropertyFixture::TearDown();
    }

    // A panel of its own whose rows report through the tap to the main component.
    void BuildPanel(ReportTap& tap)
    {
        ZInstrument& instrument = main->GetInstrument();
        // The current group is dereferenced, so a group must exist before BuildPanel is called.
        ZGroup& group = *CurrentGroup();
        panel.addSection(PropertySections::instrumentTitle,
                         PropertySections::InstrumentRows(instrument, tap));
        panel.addSection(PropertySections::groupTitle, PropertySections::GroupRows(group, tap));
        // The sample rows are built from the group, so they reflect the client samples chosen
        // before BuildPanel.
        panel.addSection(PropertySections::sampleTitle, PropertySections::SampleRows(group, tap));
        main->addAndMakeVisible(panel);
        panel.setBounds(10, 90, 400, 560);
    }

    juce::PropertyPanel panel;
};

TEST_P(PropertyRows, WriteTheFieldReportOnceAndTheEngineFollows)
{
    const RowCase& c = GetParam();
    ZInstrument& instrument = main->GetInstrument();
    // prepare runs before the selection and the panel are made, so the rows read the prepared
    // values.
    if (c.prepare) c.prepare(instrument, samples);
    SelectSamples(c.selected);
    ReportTap tap(*main);
    BuildPanel(tap);
    juce::PropertyComponent* row = Row(c.section, c.label, &panel);
    ASSERT_NE(row, nullptr) << c.label;

    c.input(*row);

    // The reports must match in order and number, so an edit that reports twice or not at all
    // fails.
    EXPECT_EQ(tap.reports, c.reports);
    c.check(instrument, samples);
    // Only the ToggleGroupSelection case may leave the document unmodified.
    EXPECT_TRUE(main->IsModified() || c.reports == std::vector<std::string>{"ToggleGroupSelection"});
}

// Each instance is named after RowCase::name.
INSTANTIATE_TEST_SUITE_P(Kinds, PropertyRows, testing::ValuesIn(rowCases),
                         [](const testing::TestParamInfo<RowCase>& info)
                         { return std::string(info.param.name); });
