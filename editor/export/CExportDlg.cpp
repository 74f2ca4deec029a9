/*
 * Lays out the export options box with fixed bounds. It keeps the architecture toggle in step with
 * the chosen plug-in type and enables the player settings group only while generation is ticked.
 * Fill and GetValues are the way in and out. The listener callbacks, along with direct calls, keep
 * the controls consistent both before and after the message loop delivers notifications.
 */
#include "export/CExportDlg.h"

namespace
{

#if JUCE_LINUX || JUCE_BSD
// A new box preselects the current platform's own player type.
constexpr int DefaultTypeId = CExportDlg::linuxVst3;
#else
constexpr int DefaultTypeId = CExportDlg::windowsVst;
#endif

} // namespace

CExportDlg::CExportDlg(juce::int64 seed)
{
    setSize(Width, Height);
    generateToggle.setBounds(0, 0, 300, 20);
    generateToggle.setToggleState(true, juce::dontSendNotification);
    generateToggle.addListener(this);
    addAndMakeVisible(generateToggle);
    group.setBounds(0, 30, 300, 170);
    addAndMakeVisible(group);

    typeCombo.addItem("VST for Windows (2&3)", windowsVst);
    typeCombo.addItem("VST for Mac (2&3)", macVst);
    typeCombo.addItem("Audio Unit for Mac", macAudioUnit);
    typeCombo.addItem("VST3 for Linux", linuxVst3);
    typeCombo.addItem("LV2 for Linux", linuxLv2);
    typeCombo.addItem("VST2 for Linux", linuxVst2);
    typeCombo.addListener(this);
    // The async notification reaches comboBoxChanged only once the message loop runs, so the
    // constructor also applies the rule itself at its end.
    typeCombo.setSelectedId(DefaultTypeId, juce::sendNotificationAsync);
    AddRow(typeLabel, typeCombo, 20, 22);
    AddRow(architectureLabel, architectureToggle, 50, 22);

    nameEditor.setInputRestrictions(NameCharacters);
    nameEditor.setText("MySound", false);
    vendorEditor.setInputRestrictions(NameCharacters);
    vendorEditor.setText("Quenlabs", false);
    idEditor.setInputRestrictions(IdCharacters);
    idEditor.setText(RandomId(seed), false);
    AddRow(nameLabel, nameEditor, 80, 22);
    AddRow(vendorLabel, vendorEditor, 110, 22);
    AddRow(idLabel, idEditor, 140, 22);
    ApplyTypeRule();
}

void CExportDlg::AddRow(juce::Label& label, juce::Component& control, int y, int controlHeight)
{
    label.setBounds(10, y, 100, 20);
    // Rows sit inside the group, so y counts from the group's top: labels at x 10 with width 100,
    // controls at x 110 with width 180.
    control.setBounds(110, y, 180, controlHeight);
    group.addAndMakeVisible(label);
    group.addAndMakeVisible(control);
}

juce::String CExportDlg::RandomId(juce::int64 seed)
{
    juce::Random random(seed);
    juce::String id;
    for (int i = 0; i < IdCharacters; ++i)
        id = juce::String::charToString(static_cast<juce::juce_wchar>(65 + random.nextInt(58))) + id;
    return id;
}

void CExportDlg::Fill(const juce::String& name, const juce::String& vendor, int storedType,
                      bool includePlayer)
{
    nameEditor.setText(name.substring(0, NameCharacters), false);
    vendorEditor.setText(vendor.substring(0, NameCharacters), false);
    // Zero, negative or unknown stored ids keep the current selection.
    if (storedType > 0 && typeCombo.indexOfItemId(storedType) >= 0)
        typeCombo.setSelectedId(storedType, juce::dontSendNotification);
    // The pending notification of the first selection applies the rule too;
    // applied here as well so that it holds before the message loop runs.
    ApplyTypeRule();
    // The synchronous notification runs buttonClicked, which already sets the group's enabled
    // state; the next line sets it directly as well.
    generateToggle.setToggleState(includePlayer, juce::sendNotificationSync);
    group.setEnabled(includePlayer);
}

CExportDlg::Values CExportDlg::GetValues() const
{
    Values values;
    values.generatePlayer = generateToggle.getToggleState();
    values.typeId = typeCombo.getSelectedId();
    values.windows64 = architectureToggle.getToggleState();
    values.name = nameEditor.getText();
    values.vendor = vendorEditor.getText();
    values.id = idEditor.getText();
    return values;
}

void CExportDlg::buttonClicked(juce::Button* button)
{
    if (button == &generateToggle) group.setEnabled(generateToggle.getToggleState());
}

void CExportDlg::comboBoxChanged(juce::ComboBox*)
{
    ApplyTypeRule();
}

void CExportDlg::ApplyTypeRule()
{
    const int id = typeCombo.getSelectedId();
    if (id == windowsVst)
    {
        architectureToggle.setEnabled(true);
        architectureToggle.setButtonText("64bit");
        return;
    }
    architectureToggle.setEnabled(false);
    // Outside Windows the toggle is forced on, so GetValues reports windows64 true for the Mac and
    // Linux types.
    architectureToggle.setButtonText(id == macVst || id == macAudioUnit ? "Universal" : "64bit");
    architectureToggle.setToggleState(true, juce::dontSendNotification);
}
