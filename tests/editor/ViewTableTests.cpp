// The sample table and its range slider: columns, cell sliders and what they
// report, selection both ways, and the mouse and key actions.
#include "ViewFixtures.h"

#include "views/CRangeSlider.h"
#include "views/CTableModel.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// Fixture with one group "Piano" of two rows: first.wav spans every key and velocity with root 60,
// and second.wav spans keys 30..40 and velocities 20..90 with root 35.
class Table : public testing::Test
{
protected:
    void SetUp() override
    {
        model.AttachTable(table);
        table.setSize(1000, 400);
        model.UpdateContent();
    }

    // Passing no existing component makes the model build a fresh one, which the test then owns.
    // The result is null both when the model builds nothing and when the cell's component is not a
    // slider.
    std::unique_ptr<juce::Slider> Cell(int row, int column)
    {
        return std::unique_ptr<juce::Slider>(
            dynamic_cast<juce::Slider*>(model.refreshComponentForCell(row, column, false, nullptr)));
    }

    EmptyInstrument instrument;
    RecordingListener listener{instrument};
    ZGroup& group = *instrument.CreateGroup("Piano");
    ZSample& first = *AddTestSample(instrument, group, "first.wav", 0, 127, 0, 127, 60);
    ZSample& second = *AddTestSample(instrument, group, "second.wav", 30, 40, 20, 90, 35);
    CTableModel model{instrument, listener};
    juce::TableListBox table;
};

// Types into the slider's text box as a user does.
void Type(juce::Slider& slider, const juce::String& text)
{
    // A slider's text box is a Label child, so setting its text with a synchronous notification
    // makes the slider parse the text at once.
    for (auto* child : slider.getChildren())
        if (auto* box = dynamic_cast<juce::Label*>(child)) box->setText(text, juce::sendNotificationSync);
}
} // namespace

TEST_F(Table, ColumnsAndRows)
{
    auto& header = table.getHeader();
    ASSERT_EQ(header.getNumColumns(true), 5);
    EXPECT_EQ(header.getColumnName(2), "Sample Name");
    EXPECT_EQ(header.getColumnWidth(1), 30);
    EXPECT_EQ(table.getRowHeight(), 35);
    EXPECT_EQ(model.getNumRows(), 2);

    // Row 1 is second.wav; the range slider's text is "low,high" whatever value is passed in.
    auto range = Cell(1, CTableModel::keyRangeColumn);
    ASSERT_NE(dynamic_cast<CRangeSlider*>(range.get()), nullptr);
    EXPECT_EQ(range->getName(), "Range");
    EXPECT_EQ(range->getTextFromValue(0.0), "30,40");
    EXPECT_EQ(Cell(1, CTableModel::rootNoteColumn)->getValue(), 35.0);
    EXPECT_EQ(Cell(1, CTableModel::nameColumn), nullptr);

    instrument.SetCurrentClientGroup(-1); // no current group: no rows, no cells
    EXPECT_EQ(model.getNumRows(), 0);
    EXPECT_EQ(Cell(0, CTableModel::rootNoteColumn), nullptr);
}

TEST_F(Table, NameCellTooltipIsTheFullPath)
{
    const support::TempFolder folder;
    // The added sample becomes row 2. Only the name column has a tooltip.
    ASSERT_NE(AddSampleFile(instrument, group, folder, "Cello.wav", {0, 127, 127, 0}), nullptr);
    EXPECT_EQ(model.getCellTooltip(2, CTableModel::nameColumn), juce::String(folder.File("Cello.wav")));
    EXPECT_EQ(model.getCellTooltip(2, CTableModel::rootNoteColumn), "");
}

TEST_F(Table, SlidersReportMappingsAndIgnoreRowsPastTheEnd)
{
    // Each cell slider writes its sample's record at once and reports a named mapping action to
    // the listener.
    auto note = Cell(1, CTableModel::rootNoteColumn);
    note->setValue(70, juce::sendNotificationSync);
    EXPECT_EQ(second.record.rootNote, 70);

    auto velocity = Cell(1, CTableModel::velocityRangeColumn);
    velocity->setMinAndMaxValues(5, 100, juce::sendNotificationSync);
    EXPECT_EQ(std::make_tuple(second.record.velocityLow, second.record.velocityHigh),
              std::make_tuple(5, 100));

    // "10,5" over 0,127: the low value first, then the high one, which may not fall below it.
    auto keys = Cell(0, CTableModel::keyRangeColumn);
    // The low value 10 is applied first; the high value 5 would fall below it, so it is raised to
    // 10.
    Type(*keys, "10,5");
    EXPECT_EQ(std::make_tuple(first.record.keyLow, first.record.keyHigh), std::make_tuple(10, 10));
    EXPECT_EQ(keys->getTextFromValue(0.0), "10,10");
    EXPECT_EQ(listener.mappingActions.front(), "Set Root Note");
    EXPECT_EQ(listener.mappingActions.back(), "Set Key Range");
    EXPECT_EQ(
        std::count(listener.mappingActions.begin(), listener.mappingActions.end(), "Set Velocity Range"), 1);

    // The count taken here lets the next step check that a change on a stale row adds no report.
    const size_t reported = listener.mappingActions.size();
    group.RemoveSample(&second); // the cell's row 1 is now past the end
    note->setValue(20, juce::sendNotificationSync);
    EXPECT_EQ(listener.mappingActions.size(), reported);
}

TEST_F(Table, SelectionGoesBothWays)
{
    // Choosing a row makes its sample the group's single client sample, and the listener is told
    // with the source "table".
    table.selectRow(0);
    EXPECT_EQ(group.GetSingleClientSample(), &first);
    EXPECT_EQ(listener.calls, std::vector<std::string>{"SampleSelectionChanged table"});

    // In the other direction, the model moves the table's selection to the group's single client
    // sample, and with none it clears the selection to -1.
    group.SetSingleClientSample(&second); // as the map does
    model.SelectRowOfSingleClientSample();
    EXPECT_EQ(table.getSelectedRow(), 1);
    group.RemoveAllClientSamples();
    model.SelectRowOfSingleClientSample();
    EXPECT_EQ(table.getSelectedRow(), -1);
    EXPECT_EQ(listener.calls.size(), 1u); // the table's echo of these is not reported
}

TEST_F(Table, DoubleClicksAndTheDeleteKey)
{
    // A double click on a name cell and the delete key on row 0 both ask before deleting. The
    // delete key on row 5 has no sample. A single background click does nothing, and a double one
    // asks to add samples.
    model.cellDoubleClicked(1, CTableModel::nameColumn, MouseEventAt(table, {100, 50}, {}, 2));
    model.deleteKeyPressed(0);
    model.deleteKeyPressed(5);
    model.backgroundClicked(MouseEventAt(table, {100, 300}, {}, 1));
    model.backgroundClicked(MouseEventAt(table, {100, 300}, {}, 2));
    EXPECT_EQ(listener.calls,
              (std::vector<std::string>{"DeleteSample 1 ask", "DeleteSample 0 ask", "AddSamples -1 0"}));
}
