// The sample table: one row per sample of the current group, in group order,
// with its number, short file name, root key slider and key and velocity
// range sliders. Selecting a row makes its sample the single client sample.
//
// Holds the instrument, the listener and the table, none owned. Message thread.
#pragma once

#include "document/CUIListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

class CTableModel : public juce::TableListBoxModel, public juce::Slider::Listener
{
public:
    enum Column
    {
        idColumn = 1,
        nameColumn = 2,
        rootNoteColumn = 3,
        keyRangeColumn = 4,
        velocityRangeColumn = 5
    };

    CTableModel(ZInstrument& instrument, CUIListener& listener);

    // Makes this the table's model and sets up its columns and look.
    void AttachTable(juce::TableListBox& table);
    // Re-reads rows and cells (after samples or mappings changed).
    void UpdateContent();
    // Selects the row of the current group's single client sample (none when
    // there is none) without reporting it back as a user selection.
    void SelectRowOfSingleClientSample();

    int getNumRows() override;
    void paintRowBackground(juce::Graphics& g, int rowNumber, int width, int height,
                            bool rowIsSelected) override;
    void paintCell(juce::Graphics& g, int rowNumber, int columnId, int width, int height,
                   bool rowIsSelected) override;
    juce::Component* refreshComponentForCell(int rowNumber, int columnId, bool isRowSelected,
                                             juce::Component* existingComponentToUpdate) override;
    void cellClicked(int rowNumber, int columnId, const juce::MouseEvent& e) override;
    void cellDoubleClicked(int rowNumber, int columnId, const juce::MouseEvent& e) override;
    void backgroundClicked(const juce::MouseEvent& e) override;
    juce::String getCellTooltip(int rowNumber, int columnId) override;
    void selectedRowsChanged(int lastRowSelected) override;
    void deleteKeyPressed(int lastRowSelected) override;
    void listWasScrolled() override;

    void sliderValueChanged(juce::Slider* slider) override;

private:
    ZGroup* CurrentGroup() const;
    ZSample* SampleAt(int row) const;

    ZInstrument& instrument;
    CUIListener& listener;
    juce::TableListBox* table = nullptr;
    int lastSelectedRow = -1;
};
