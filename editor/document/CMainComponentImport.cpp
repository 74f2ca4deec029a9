// The main component's import of SFZ, SF2 and DecentSampler files: the job on
// the task thread and its end on the message thread, where what could not be
// imported is shown once.
#include "document/CMainComponent.h"

#include "dialogs/CDialogs.h"

bool CMainComponent::ImportForeignJob(const juce::String& path)
{
    ZImportRequest request;
    request.path = path.toStdString();
    request.sampleFolder = foreignSampleFolder.toStdString();
    return foreignImport.Import(instrument, request);
}

void CMainComponent::FinishForeignImport(bool succeeded)
{
    RefreshAllViews();
    UpdateTitle();
    if (!succeeded)
    {
        const std::string& reason = foreignImport.GetError();
        dialogs.ShowMessage(
            "Unable to import this file" +
            (reason.empty() ? juce::String() : "\n" + juce::String::fromUTF8(reason.c_str())));
        return;
    }
    DataChanged("Import");
    const std::vector<std::string>& warnings = foreignImport.GetWarnings();
    if (warnings.empty()) return;
    juce::String text = "Imported, except:";
    for (const std::string& warning : warnings)
        text += "\n" + juce::String::fromUTF8(warning.c_str());
    dialogs.ShowInformation(text);
}
