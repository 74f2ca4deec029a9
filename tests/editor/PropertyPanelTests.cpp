// The property panel of the main component: its sections and rows, the sample
// section over one, several and no samples, the rows made anew whenever a
// record they point into may go, the "Status" row kept through its own click,
// and the sections' open state kept in the settings.
#include "PropertyFixture.h"
#include "app/EditorCommands.h"
#include "document/CEditorSettings.h"
#include "properties/CLabelProperty.h"
#include "properties/PropertySections.h"

namespace
{
using namespace PropertyInput;
// The section titles come from PropertySections, the same titles the panel's section names are
// compared with.
const char* const I = PropertySections::instrumentTitle;
const char* const G = PropertySections::groupTitle;
const char* const S = PropertySections::sampleTitle;

juce::String LabelText(juce::PropertyComponent* row)
{
    // A null row or a row that is not a CLabelProperty gives a marker text, so a mismatch shows up
    // in the EXPECT output instead of crashing.
    auto* label = dynamic_cast<CLabelProperty*>(row);
    return label != nullptr ? label->GetLabel().getText() : "(not a label row)";
}
} // namespace

using PropertyPanelTest = PropertyFixture;

TEST_F(PropertyPanelTest, SectionsHoldEveryRowInOrder)
{
    SelectSamples(1);
    EXPECT_EQ(main->GetPropertyPanel().getSectionNames(), juce::StringArray({I, G, S}));
    EXPECT_EQ(Labels(I),
              juce::StringArray({"Name",       "Vendor",         "Max Voice*", "DFD*",        "Buffer Size*",
                                 "Precision*", "Resample",       "Vel. Curve", "Amp Range",   "Voice Mode",
                                 "Glide Time", "Volume",         "Pan",        "LFO Type",    "LFO Dest.",
                                 "LFO Source", "LFO Rate",       "LFO Depth",  "Filter Type", "Filter Cutoff",
                                 "Reverb",     "Output Limiting"}));
    EXPECT_EQ(Labels(G),
              juce::StringArray({"Name",       "Key Range",  "Vel. Range",      "Gain",         "Pan",
                                 "Output",     "Attack",     "Decay",           "Sustain",      "Release",
                                 "Overlap",    "Selection",  "- MIDI Ch.",      "- Key Switch", "- CC#",
                                 "- CC Range", "- Program#", "Release Trigger", "RT Decay",     "Disabled",
                                 "Status"}));
    EXPECT_EQ(Labels(S), juce::StringArray({"Name", "Root Note", "Key Range", "Vel. Range", "Sample Start",
                                            "Sample End", "Loop Mode", "Loop Start", "Loop End", "Gain",
                                            "Pan", "Attack", "Decay", "Sustain", "Release", "Tune",
                                            "Static Pitch", "Static Vel.", "Choke Cluster"}));
    EXPECT_EQ(Row(I, "Volume")->getTooltip(), "how loud?");
    EXPECT_EQ(Row(G, "Status")->getTooltip(),
              "Indicate if this group is currently selected (same as right click on the tab)");

    // Choice texts that are worked out rather than listed.
    auto* cc = FindChild<juce::ComboBox>(*Row(G, "- CC#"));
    // One item for each of the 128 CC numbers: item 1 has a named text and item 3 a generated one.
    ASSERT_EQ(cc->getNumItems(), 128);
    EXPECT_EQ(cc->getItemText(1), "Modulation Wheel (coarse)");
    EXPECT_EQ(cc->getItemText(3), "MIDI CC#3");
    auto* choke = FindChild<juce::ComboBox>(*Row(S, "Choke Cluster"));
    // No Choke at index 0, then clusters 1 to 20, so an index equals its cluster number.
    ASSERT_EQ(choke->getNumItems(), 21);
    EXPECT_EQ(choke->getItemText(0), "No Choke");
    EXPECT_EQ(choke->getItemText(20), "Choke Cluster 20");
    // Output choices are shown counting from one: index 15 reads 16.
    EXPECT_EQ(FindChild<juce::ComboBox>(*Row(G, "Output"))->getItemText(15), "16");
}

TEST_F(PropertyPanelTest, SampleSectionOverOneSeveralAndNoSamples)
{
    SelectSamples(1);
    // The Name row lists each selected sample's file name, each followed by a semicolon.
    EXPECT_EQ(LabelText(Row(S, "Name")), "a.wav;");
    auto* start = FindChild<juce::Slider>(*Row(S, "Sample Start"));
    ASSERT_NE(start, nullptr);
    // With sampleFrames at 1000, the largest start is frame 999.
    EXPECT_EQ(start->getMaximum(), sampleFrames - 1); // the whole file

    SelectSamples(2);
    EXPECT_EQ(LabelText(Row(S, "Name")), "a.wav;b.wav;");
    for (const char* position : {"Sample Start", "Sample End", "Loop Start", "Loop End"})
        EXPECT_EQ(Row(S, position), nullptr) << position;
    EXPECT_NE(Row(S, "Loop Mode"), nullptr);

    SelectSamples(0);
    // With no sample selected, the section keeps only its Name row, which holds a placeholder
    // text.
    EXPECT_EQ(Labels(S), juce::StringArray({"Name"}));
    EXPECT_EQ(LabelText(Row(S, "Name")), "No sample selected");
}

TEST_F(PropertyPanelTest, WithoutAGroupOnlyTheInstrumentSection)
{
    ZInstrument& instrument = main->GetInstrument();
    // Every group is removed under bypass, then CurrentGroupChanged makes the panel drop the group
    // and sample sections.
    instrument.SetBypass(true);
    instrument.RemoveAllGroups();
    instrument.SetBypass(false);
    main->CurrentGroupChanged();
    EXPECT_EQ(main->GetPropertyPanel().getSectionNames(), juce::StringArray({I}));
    // The instrument's own report needs no group.
    Type(*Row(I, "Volume"), "-12");
    EXPECT_FLOAT_EQ(instrument.record.volume, -12.0f);
    EXPECT_TRUE(main->IsModified());
}

// Under the address sanitizer a row left pointing into a deleted sample or
// group fails at the refresh that follows each removal.
TEST_F(PropertyPanelTest, RowsAreMadeAnewWhenTheirRecordsMayGo)
{
    SelectSamples(2);
    // The counter is read again before each removal, so each EXPECT_GT checks a rebuild made by
    // that step alone.
    int rebuilds = main->GetPropertyRebuildCount();
    main->DeleteSample(Sample(1), false);
    EXPECT_GT(main->GetPropertyRebuildCount(), rebuilds);
    EXPECT_EQ(LabelText(Row(S, "Name")), "a.wav;");
    // Makes every rebuilt row read its record again straight after the deletion.
    main->SampleRangeChanged("Set Loop Start"); // refreshes every row

    rebuilds = main->GetPropertyRebuildCount();
    // A second group is added first so that deleting group 0 still leaves one. The true answer is
    // queued before DeleteGroup, which then finds it.
    main->PerformCommand(EditorCommand::addGroup);
    dialogs.okCancel.push_back(true);
    main->DeleteGroup(main->GetInstrument().GetGroup(0));
    ASSERT_EQ(GroupCount(), 1);
    EXPECT_GT(main->GetPropertyRebuildCount(), rebuilds);
    main->SampleMappingChanged(true, "Set Key Range");

    rebuilds = main->GetPropertyRebuildCount();
    dialogs.yesNoCancel.push_back(CDialogs::Answer::no); // the edits above are not saved
    // Opening a project replaces the groups and samples. WaitForJob lets the load finish before
    // the counter is compared.
    main->Open(MakeProject("p.qd2", {MakeWav("c.wav")}).getFullPathName());
    ASSERT_TRUE(WaitForJob());
    EXPECT_GT(main->GetPropertyRebuildCount(), rebuilds);
    // An edit through the new group's Gain row shows that the rebuilt rows point at the loaded
    // group.
    Type(*Row(G, "Gain"), "3");
    EXPECT_FLOAT_EQ(CurrentGroup()->record.gain, 3.0f);
}

TEST_F(PropertyPanelTest, StatusRowShowsTheSelectionAndSurvivesItsClick)
{
    ZInstrument& instrument = main->GetInstrument();
    ZGroup* group = CurrentGroup();
    // The group is selected directly on the instrument, so the row's text follows later, and
    // RunUntil waits for it.
    instrument.SelectGroup(group);
    ASSERT_TRUE(
        RunUntil([&] { return FindChild<juce::Button>(*Row(G, "Status"))->getButtonText() == "Selected"; }));
    // SafePointer turns null if the row is deleted, so the checks below can tell whether the click
    // rebuilt the panel.
    juce::Component::SafePointer<juce::PropertyComponent> status(Row(G, "Status"));
    const int rebuilds = main->GetPropertyRebuildCount();

    Click(*status);
    EXPECT_FALSE(instrument.IsGroupSelected(group));
    // The test waits until the text changes, provided the row still exists.
    ASSERT_TRUE(RunUntil(
        [&]
        { return status != nullptr && FindChild<juce::Button>(*status)->getButtonText() == "Not selected"; },
        2000));
    // No rebuild and the same row component: the click updated the row in place.
    EXPECT_EQ(main->GetPropertyRebuildCount(), rebuilds);
    EXPECT_EQ(Row(G, "Status"), status.getComponent());
}

TEST_F(PropertyPanelTest, OpenSectionsAreKeptInTheSettings)
{
    auto& panel = main->GetPropertyPanel();
    // Section 1 is the group section. Its closed state must survive the rebuild that SelectSamples
    // causes.
    panel.setSectionOpen(1, false);
    SelectSamples(1); // a rebuild keeps it
    EXPECT_TRUE(panel.isSectionOpen(0));
    EXPECT_FALSE(panel.isSectionOpen(1));
    Restart();
    // Each default passed is the opposite of the expected value, so a missing key fails the check
    // instead of passing by accident.
    EXPECT_FALSE(main->GetSettings().getBoolValue(SettingsKey::propertyPrefix + juce::String(1), true));
    EXPECT_TRUE(main->GetSettings().getBoolValue(SettingsKey::propertyPrefix + juce::String(2), false));
    EXPECT_TRUE(main->GetPropertyPanel().isSectionOpen(0));
    EXPECT_FALSE(main->GetPropertyPanel().isSectionOpen(1));
}

// Dragging writes the field as the mouse moves (the views follow) but reports
// once, when the button is let go.
TEST_F(PropertyPanelTest, DragReportsOnceWhenLetGo)
{
    // The tap sits between the new panel's rows and the main component, so the test sees every
    // report.
    ReportTap tap(*main);
    // This separate panel's rows report through the tap. Adding it to the main component gives it
    // a size and makes it visible, so the slider has a track to drag.
    juce::PropertyPanel panel;
    main->addAndMakeVisible(panel);
    panel.setBounds(10, 90, 400, 560);
    auto& record = main->GetInstrument().record;
    // Known starting values: reverb at 0 so the drag must raise it, and amp range -60 to 0 so a
    // rise of the low end can be measured.
    record.reverbAmount = 0.0f;
    record.ampRangeLow = -60;
    record.ampRangeHigh = 0;
    panel.addSection(I, PropertySections::InstrumentRows(main->GetInstrument(), tap));

    // From 10% to 60% of the track. The check inside runs before the release.
    Drag(*Row(I, "Reverb", &panel), 0.1f, 0.6f,
         [&]
         {
             EXPECT_GT(main->GetInstrument().record.reverbAmount, 0.3f);
             EXPECT_TRUE(tap.reports.empty());
         });
    EXPECT_EQ(tap.reports, std::vector<std::string>{"InstrumentPropertyChanged Set Reverb"});

    // The range row too, although its thumbs notify their moves asynchronously.
    tap.reports.clear();
    Drag(*Row(I, "Amp Range", &panel), 0.02f, 0.5f);
    EXPECT_GT(record.ampRangeLow, -60);
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50); // the late notifications
    EXPECT_EQ(tap.reports, std::vector<std::string>{"SampleMappingChanged remap Set Amp Range"});

    // The local panel is detached before it is destroyed at the end of the test.
    main->removeChildComponent(&panel);
}
