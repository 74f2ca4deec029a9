// The options of "Export...": whether to make a player with the instrument,
// and the player's type, architecture, name, vendor and unique ID. Shown
// inside the export box; it only collects the values (the export itself is
// valdor::playerexport, run by CExportCommand).
//
// Threads: message thread only.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class CExportDlg : public juce::Component, private juce::Button::Listener, private juce::ComboBox::Listener
{
public:
    // Item ids of the type list; they are what the settings store.
    enum TypeId
    {
        windowsVst = 1,
        macVst = 2,
        macAudioUnit = 3,
        linuxVst3 = 4,
        linuxLv2 = 5,
        linuxVst2 = 6,
    };
    static constexpr int Width = 300, Height = 220;
    static constexpr int NameCharacters = 16, IdCharacters = 4;

    // seed: of the random unique ID (the current time in milliseconds when the box is built).
    explicit CExportDlg(juce::int64 seed = juce::Time::currentTimeMillis());

    // The values the export command starts from: the first 16 characters of
    // the instrument's name and vendor, the stored type (ignored unless it is
    // one of the list's ids) and whether a player is made.
    void Fill(const juce::String& name, const juce::String& vendor, int storedType, bool includePlayer);

    struct Values
    {
        bool generatePlayer = true;
        int typeId = linuxVst3;
        bool windows64 = false;
        juce::String name, vendor, id;
    };
    Values GetValues() const;

    // Four characters from "A" (65) to "z" (122), drawn from a generator with
    // seed and placed in reverse order of drawing.
    static juce::String RandomId(juce::int64 seed);

    // The parts, for tests.
    juce::ToggleButton& GetGenerateToggle() { return generateToggle; }
    juce::GroupComponent& GetGroup() { return group; }
    juce::ComboBox& GetTypeCombo() { return typeCombo; }
    juce::ToggleButton& GetArchitectureToggle() { return architectureToggle; }
    juce::TextEditor& GetNameEditor() { return nameEditor; }
    juce::TextEditor& GetVendorEditor() { return vendorEditor; }
    juce::TextEditor& GetIdEditor() { return idEditor; }

private:
    void buttonClicked(juce::Button* button) override;
    void comboBoxChanged(juce::ComboBox* combo) override;
    // The architecture follows the type: a choice for Windows, "Universal" for
    // the Mac, fixed at "64bit" for Linux.
    void ApplyTypeRule();
    void AddRow(juce::Label& label, juce::Component& control, int y, int controlHeight);

    juce::ToggleButton generateToggle{"Generate player plug-in with the instrument"};
    juce::GroupComponent group{{}, "Player Settings"};
    juce::Label typeLabel{{}, "Plug-in Type:"}, architectureLabel{{}, "Architecture:"},
        nameLabel{{}, "Plug-in Name:"}, vendorLabel{{}, "Vendor Name:"}, idLabel{{}, "Unique ID:"};
    juce::ComboBox typeCombo;
    juce::ToggleButton architectureToggle{"64bit"};
    juce::TextEditor nameEditor, vendorEditor, idEditor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CExportDlg)
};
