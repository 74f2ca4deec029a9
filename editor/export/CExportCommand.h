// "Export...": asks for the export options and the file, makes the
// personalised player (valdor::playerexport) and names the instrument file
// that the main component's export task then writes.
//
// Threads: message thread only.
#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <functional>

class CDialogs;
class CExportDlg;

class CExportCommand
{
public:
    // templateFolder: where the shipped players lie (ProgramFolder() in the editor).
    CExportCommand(CDialogs& dialogs, juce::PropertiesFile& settings, const juce::File& templateFolder);

    // Runs the export up to the instrument file: the file to write, or empty
    // when the user stopped or the player could not be made (then reported).
    juce::String Run(const juce::String& instrumentName, const juce::String& instrumentVendor);

    // The folder of the running program.
    static juce::File ProgramFolder();
    // Where an export goes when no export folder is stored: the user's plug-in
    // folder of the Linux player types, else (other types, or the instrument
    // file alone: 0) the home folder.
    static juce::File DefaultFolder(int typeId);

    // Called with the options box before it is shown (tests seed its ID).
    std::function<void(CExportDlg&)> onDialogBuilt;

private:
    juce::File ChooseTarget(int playerType, const juce::File& suggested);

    CDialogs& dialogs;
    juce::PropertiesFile& settings;
    juce::File templateFolder;
};
