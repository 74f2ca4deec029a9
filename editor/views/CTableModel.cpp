/*
 * Feeds a JUCE table with the current group's samples and turns edits in it into listener calls.
 * Rows are read fresh through CurrentGroup and SampleAt, which give nothing while the instrument
 * is busy, so the table then has no rows. The last three columns hold sliders made or reused in
 * refreshComponentForCell, each tagged with its row; their moves come back to sliderValueChanged
 * as one mapping edit each. lastSelectedRow keeps a selection set from the model from being
 * reported back.
 */
#include "views/CTableModel.h"

#include "views/CRangeSlider.h"

namespace
{
constexpr int rowHeight = 35;
constexpr float cellFontHeight = 16.0f;
const juce::Colour tableBackground(128, 128, 128);
const juce::Colour selectedRowColour(56, 117, 215);
const juce::Colour evenRowColour = juce::Colours::white;
const juce::Colour oddRowColour(237, 243, 254);
const juce::Colour separatorColour = juce::Colours::black.withAlpha(0.2f);

// Key of the row number stored on each cell slider.
const juce::Identifier rowProperty("row");
// Slider names tell the columns apart in ReuseSlider and sliderValueChanged.
const juce::String noteSliderName("Note");
const juce::String keyRangeSliderName("Range");
const juce::String velocityRangeSliderName("Velocity");

struct ColumnDescription
{
    int id;
    const char* header;
    int width, minimum, maximum;
};
// Per column: id, header text, start width, minimum and maximum width.
constexpr ColumnDescription columns[] = {
    {CTableModel::idColumn, "ID", 30, 30, 100},
    {CTableModel::nameColumn, "Sample Name", 200, 50, 500},
    {CTableModel::rootNoteColumn, "Root Note", 200, 50, 400},
    {CTableModel::keyRangeColumn, "Key Range", 200, 50, 400},
    {CTableModel::velocityRangeColumn, "Velocity Range", 200, 50, 400},
};

constexpr int deleteSampleItem = 1;

// Empty text when the sample has no sound file.
juce::String ShortName(const ZSample& sample)
{
    ZSoundFile* file = sample.GetSoundFile();
    return file != nullptr ? juce::String::fromUTF8(file->GetFilenameShort().c_str()) : juce::String();
}

// The cell's slider, reused when the existing component is the one with that
// name (each column has its own kind of slider), else made anew.
template <typename Make>
juce::Slider* ReuseSlider(juce::Component* existing, const juce::String& name,
                          juce::Slider::Listener& listener, Make make)
{
    if (auto* slider = dynamic_cast<juce::Slider*>(existing); slider != nullptr && slider->getName() == name)
        return slider;
    // The table owns the component it gets back but leaves deleting a replaced one to the model,
    // so the old one goes here.
    delete existing;
    juce::Slider* slider = make();
    // Only a new slider gets the listener, so a reused one is never registered twice.
    slider->addListener(&listener);
    return slider;
}

juce::Slider* NewNoteSlider()
{
    auto* slider = new juce::Slider(noteSliderName);
    slider->setSliderStyle(juce::Slider::LinearHorizontal);
    slider->setRange(0.0, 127.0, 1.0);
    slider->setTextBoxStyle(juce::Slider::TextBoxRight, false, 30, 20);
    slider->setColour(juce::Slider::thumbColourId, juce::Colours::red);
    return slider;
}
} // namespace

CTableModel::CTableModel(ZInstrument& instrumentToShow, CUIListener& uiListener)
    : instrument(instrumentToShow), listener(uiListener)
{
}

void CTableModel::AttachTable(juce::TableListBox& tableToFill)
{
    table = &tableToFill;
    table->setModel(this);
    auto& header = table->getHeader();
    // Clearing first keeps a second call from doubling the columns.
    header.removeAllColumns();
    constexpr int flags = juce::TableHeaderComponent::visible | juce::TableHeaderComponent::resizable |
                          juce::TableHeaderComponent::draggable;
    for (const auto& column : columns)
        header.addColumn(column.header, column.id, column.width, column.minimum, column.maximum, flags);
    table->setRowHeight(rowHeight);
    table->setColour(juce::ListBox::backgroundColourId, tableBackground);
    table->setOutlineThickness(1);
    table->setAutoSizeMenuOptionShown(false);
    table->setMultipleSelectionEnabled(false);
}

void CTableModel::UpdateContent()
{
    if (table == nullptr) return;
    table->updateContent();
    table->repaint();
}

void CTableModel::SelectRowOfSingleClientSample()
{
    if (table == nullptr) return;
    const ZGroup* group = CurrentGroup();
    const int row = group != nullptr ? group->GetSingleClientSampleIndex() : -1;
    // Set before selecting, so selectedRowsChanged sees the same row and returns early.
    lastSelectedRow = row; // the table's report of this selection is not the user's
    if (row >= 0)
        table->selectRow(row);
    else
        table->deselectAllRows();
}

ZGroup* CTableModel::CurrentGroup() const
{
    // While the instrument is busy every row lookup here yields nothing.
    return listener.IsInstrumentBusy() ? nullptr : instrument.GetCurrentClientGroup();
}

ZSample* CTableModel::SampleAt(int row) const
{
    const ZGroup* group = CurrentGroup();
    return group != nullptr ? group->GetSample(row) : nullptr;
}

int CTableModel::getNumRows()
{
    const ZGroup* group = CurrentGroup();
    return group != nullptr ? group->GetSampleCount() : 0;
}

void CTableModel::paintRowBackground(juce::Graphics& g, int rowNumber, int width, int height,
                                     bool rowIsSelected)
{
    // Unselected rows alternate: row 0 white, row 1 light blue, row 2 white again.
    g.fillAll(rowIsSelected ? selectedRowColour : rowNumber % 2 == 0 ? evenRowColour : oddRowColour);
    g.setColour(separatorColour);
    g.fillRect(0, height - 1, width, 1);
}

void CTableModel::paintCell(juce::Graphics& g, int rowNumber, int columnId, int width, int height,
                            bool rowIsSelected)
{
    g.setColour(rowIsSelected ? juce::Colours::white : juce::Colours::black);
    g.setFont(cellFontHeight);
    // The id column numbers rows from 1 (row 0 shows "1"); slider columns draw only the separator
    // here, their components cover the rest.
    if (columnId == idColumn)
        g.drawText(juce::String(rowNumber + 1), 2, 0, width - 4, height, juce::Justification::centredLeft,
                   true);
    else if (const ZSample* sample = SampleAt(rowNumber); sample != nullptr && columnId == nameColumn)
        g.drawText(ShortName(*sample), 5, 0, width - 5, height, juce::Justification::centredLeft, true);
    g.setColour(separatorColour);
    g.fillRect(width - 1, 0, 1, height);
}

juce::Component* CTableModel::refreshComponentForCell(int rowNumber, int columnId, bool,
                                                      juce::Component* existingComponentToUpdate)
{
    const ZSample* sample = SampleAt(rowNumber);
    // ID and name columns, and rows without a sample, get no component; the old one is deleted
    // because the table will not delete it.
    if (sample == nullptr || columnId < rootNoteColumn || columnId > velocityRangeColumn)
    {
        delete existingComponentToUpdate;
        return nullptr;
    }
    const auto& r = sample->record;
    juce::Slider* component = nullptr;
    if (columnId == rootNoteColumn)
    {
        component = ReuseSlider(existingComponentToUpdate, noteSliderName, *this, NewNoteSlider);
        component->setValue(r.rootNote, juce::dontSendNotification);
    }
    else
    {
        const bool keys = columnId == keyRangeColumn;
        const juce::String& name = keys ? keyRangeSliderName : velocityRangeSliderName;
        component =
            ReuseSlider(existingComponentToUpdate, name, *this, [&name] { return new CRangeSlider(name); });
        // Only CRangeSlider objects carry the key and velocity range names in this file, so the
        // cast follows from ReuseSlider's name check.
        static_cast<CRangeSlider*>(component)->SetRange(keys ? r.keyLow : r.velocityLow,
                                                        keys ? r.keyHigh : r.velocityHigh);
    }
    // Rewritten on every refresh, as a reused slider can now stand for a different row.
    component->getProperties().set(rowProperty, rowNumber);
    return component;
}

void CTableModel::sliderValueChanged(juce::Slider* slider)
{
    // A slider without the row property reads as -1 and is ignored.
    const int row = slider->getProperties().getWithDefault(rowProperty, -1);
    ZSample* sample = row >= 0 ? SampleAt(row) : nullptr;
    if (sample == nullptr) return; // a row that no longer exists
    const auto& r = sample->record;
    // Starts from the sample's current mapping so fields this slider does not own stay unchanged;
    // the zone lists velocity high before velocity low, as Zone does in sample placement.
    CSampleMappingEdit edit{sample, {r.keyLow, r.keyHigh, r.velocityHigh, r.velocityLow}, r.rootNote};
    juce::String action;
    const juce::String& name = slider->getName();
    if (name == noteSliderName)
    {
        edit.rootNote = static_cast<int>(slider->getValue());
        action = "Set Root Note";
    }
    else if (name == keyRangeSliderName)
    {
        edit.zone.keyLow = static_cast<int>(slider->getMinValue());
        edit.zone.keyHigh = static_cast<int>(slider->getMaxValue());
        action = "Set Key Range";
    }
    else if (name == velocityRangeSliderName)
    {
        edit.zone.velocityLow = static_cast<int>(slider->getMinValue());
        edit.zone.velocityHigh = static_cast<int>(slider->getMaxValue());
        action = "Set Velocity Range";
    }
    else
        return;
    // One edit per slider change, passed with the action name.
    listener.ChangeSampleMappings({edit}, action);
}

void CTableModel::cellClicked(int rowNumber, int, const juce::MouseEvent& e)
{
    // Only a popup-menu click on a row with a sample opens the menu.
    if (!e.mods.isPopupMenu() || SampleAt(rowNumber) == nullptr) return;
    juce::PopupMenu menu;
    menu.addItem(deleteSampleItem, "Delete this sample");
    menu.showMenuAsync(juce::PopupMenu::Options(),
                       [this, rowNumber](int result)
                       {
                           // The row is looked up again when the menu closes, as the group may
                           // have changed meanwhile; a row no longer holding a sample does
                           // nothing.
                           if (result != deleteSampleItem) return;
                           if (ZSample* sample = SampleAt(rowNumber)) listener.DeleteSample(sample, true);
                       });
}

void CTableModel::cellDoubleClicked(int rowNumber, int, const juce::MouseEvent&)
{
    // A double click deletes the row's sample just as the delete key does.
    deleteKeyPressed(rowNumber);
}

void CTableModel::backgroundClicked(const juce::MouseEvent& e)
{
    // A double click on the empty area outside the rows asks to add samples, unless the instrument
    // is busy.
    if (e.getNumberOfClicks() >= 2 && !listener.IsInstrumentBusy()) listener.AddSamples(-1, {});
}

juce::String CTableModel::getCellTooltip(int rowNumber, int columnId)
{
    const ZSample* sample = SampleAt(rowNumber);
    // Only the name column has a tooltip: the sound file's full file name.
    if (columnId != nameColumn || sample == nullptr || sample->GetSoundFile() == nullptr) return {};
    return juce::String::fromUTF8(sample->GetSoundFile()->GetFilename().c_str());
}

void CTableModel::selectedRowsChanged(int lastRowSelected)
{
    ZGroup* group = CurrentGroup();
    // A repeat of the row already known, including one set by SelectRowOfSingleClientSample, is
    // not passed on.
    if (group == nullptr || lastRowSelected == lastSelectedRow) return;
    group->SetSingleClientSample(lastRowSelected);
    lastSelectedRow = lastRowSelected;
    listener.SampleSelectionChanged(true);
}

void CTableModel::deleteKeyPressed(int lastRowSelected)
{
    if (ZSample* sample = SampleAt(lastRowSelected)) listener.DeleteSample(sample, true);
}

void CTableModel::listWasScrolled()
{
    // Re-reads rows and cell components after a scroll, without the repaint that UpdateContent
    // adds.
    if (table != nullptr) table->updateContent();
}
