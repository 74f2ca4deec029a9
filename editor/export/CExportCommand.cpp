/*
 * Runs the export flow. It fills the options box from the stored settings, lets the user pick a
 * target file and stores the choices. It then asks the player export library to make the player
 * and name the instrument file. Settings are written only after a target is chosen, so cancelling
 * either box leaves them unchanged. An export error is shown as a message, and Run returns empty.
 */
#include "export/CExportCommand.h"

#include "dialogs/CDialogs.h"
#include "document/CEditorSettings.h"
#include "export/CExportDlg.h"
#include "identity/ExportText.h"
#include "identity/PlayerExport.h"

#include <platform/Platform.h>

namespace
{

namespace pe = valdor::playerexport;

const char* const Title = "Export Instrument";
const char* const Message =
    "Uncheck the player generation below if you just want to add this instrument to an existing player.";

} // namespace

CExportCommand::CExportCommand(CDialogs& dialogs_, juce::PropertiesFile& settings_,
                               const juce::File& templates)
    : dialogs(dialogs_), settings(settings_), templateFolder(templates)
{
}

juce::File CExportCommand::ProgramFolder()
{
    // The program's own file, also when it was started by name through PATH.
    return juce::File(platform::ModuleFileOf(reinterpret_cast<const void*>(&CExportCommand::ProgramFolder)))
        .getParentDirectory();
}

juce::File CExportCommand::DefaultFolder(int typeId)
{
    const juce::File home = juce::File::getSpecialLocation(juce::File::userHomeDirectory);
    switch (typeId)
    {
    case CExportDlg::linuxVst3:
        return home.getChildFile(".vst3");
    case CExportDlg::linuxLv2:
        return home.getChildFile(".lv2");
    case CExportDlg::linuxVst2:
        return home.getChildFile(".vst");
    default:
        // The Windows and Mac types and any other id have no per-user plug-in folder here and fall
        // back to home.
        return home;
    }
}

juce::String CExportCommand::Run(const juce::String& instrumentName, const juce::String& instrumentVendor)
{
    CExportDlg dialog;
    dialog.Fill(instrumentName, instrumentVendor, settings.getIntValue(SettingsKey::playerType, 0),
                settings.getBoolValue(SettingsKey::includePlayer, true));
    if (onDialogBuilt) onDialogBuilt(dialog);
    if (!dialogs.ShowOptions(Title, Message, dialog, "Export", true)) return {};

    const CExportDlg::Values values = dialog.GetValues();
    // Without a player the type is none, whatever the list shows, so the default folder, the
    // extension and the path completion are all taken for none.
    const auto type =
        values.generatePlayer ? static_cast<pe::PlayerType>(values.typeId) : pe::PlayerType::none;
    const juce::String stored = settings.getValue(SettingsKey::exportFolder);
    // Only an absolute stored path is used; an empty or relative value falls back to the default
    // folder for the type.
    const juce::File folder =
        juce::File::isAbsolutePath(stored) ? juce::File(stored) : DefaultFolder(static_cast<int>(type));
    const juce::String fileName =
        juce::String::fromUTF8(pe::FileNameFor(instrumentName.toStdString()).c_str()) + pe::ExtensionOf(type);
    const juce::File chosen = ChooseTarget(static_cast<int>(type), folder.getChildFile(fileName));
    // An empty file means the user cancelled the chooser.
    if (chosen == juce::File()) return {};
    settings.setValue(SettingsKey::exportFolder, chosen.getParentDirectory().getFullPathName());
    settings.setValue(SettingsKey::playerType, values.typeId);
    settings.setValue(SettingsKey::includePlayer, values.generatePlayer);

    const pe::Outcome outcome = pe::ExportPlayer(
        {type, templateFolder.getFullPathName().toStdString(), chosen.getFullPathName().toStdString(),
         values.windows64, values.id.toStdString(), values.name.toStdString(), values.vendor.toStdString()});
    if (!outcome.error.empty())
    {
        dialogs.ShowMessage(juce::String::fromUTF8(outcome.error.c_str()));
        return {};
    }
    return juce::String::fromUTF8(outcome.instrumentFile.string().c_str());
}

juce::File CExportCommand::ChooseTarget(int playerType, const juce::File& suggested)
{
    juce::File suggestion = suggested;
    for (;;)
    {
        const juce::File chosen = dialogs.ChooseFileToSave(Title, suggestion, "*.*");
        if (chosen == juce::File()) return {};
        const juce::File completed(
            pe::CompletedPath(static_cast<pe::PlayerType>(playerType), chosen.getFullPathName().toStdString())
                .string());
        // The chooser's overwrite warning was about the name without the
        // extension: ask again with the completed name when that one exists.
        if (completed == chosen || !completed.exists()) return completed;
        // Suppose the user picks "Piano" and the completed name already exists. The chooser opens
        // again with the completed name, so its own overwrite warning now concerns the file that
        // will really be written. A name that was already complete, or a completed file that does
        // not exist, ends the loop.
        suggestion = completed;
    }
}
