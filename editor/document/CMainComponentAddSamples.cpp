// Adding samples: the file dialog, the "Sample Mapping" options, the plan of
// zones, and the job that creates the samples on the task thread.
#include "document/CMainComponent.h"

#include "dialogs/CDialogs.h"
#include "document/CEditorSettings.h"
#include "views/CSampleMapping.h"
#include "views/SamplePlacement.h"

namespace
{

// Both letter cases are listed, so the dialog also matches upper-case extensions on case-sensitive
// file systems.
const char* const SamplePatterns =
    "*.wav;*.WAV;*.aif;*.AIF;*.aiff;*.AIFF;*.flac;*.FLAC;*.ogg;*.OGG;*.caf;*.CAF";
// Failed files listed in one box; the rest are counted.
constexpr int FailuresListed = 20;

} // namespace

void CMainComponent::AddSamples(int key, const juce::StringArray& files)
{
    ZGroup* group = instrument.GetCurrentClientGroup();
    // Nothing happens while a job runs or without a current group.
    if (IsInstrumentBusy() || group == nullptr) return;

    juce::StringArray paths = files;
    if (paths.isEmpty())
    {
        const juce::String folder = settings->getValue(SettingsKey::sampleFolder);
        // The stored folder is used only when it is an absolute path; otherwise the dialog gets an
        // empty File.
        const auto chosen = dialogs.ChooseFilesToOpen(
            "Add Samples", juce::File::isAbsolutePath(folder) ? juce::File(folder) : juce::File(),
            SamplePatterns);
        for (const auto& file : chosen)
            paths.add(file.getFullPathName());
        // A cancelled dialog returns with nothing changed.
        if (paths.isEmpty()) return;
    }

    // A negative key is passed as -1; a larger one is capped, e.g. 130 becomes 127.
    sampleMappingOptions->Prepare(paths.size(), key < 0 ? -1 : juce::jmin(key, 127));
    if (!dialogs.ShowOptions("Sample Mapping", "How do you want to arrange the samples?",
                             *sampleMappingOptions))
        return;

    // The plan is built on the message thread before the job starts; the job only reads addPlan.
    std::vector<std::string> pathList;
    for (const auto& path : paths)
        pathList.push_back(path.toStdString());
    addPlan.clear();
    for (const auto& planned : PlanSamplePlacement(pathList, sampleMappingOptions->GetOptions()))
        addPlan.push_back({juce::String::fromUTF8(planned.path.c_str()), planned.zone, planned.rootNote});
    // The job's state is reset, so FinishAddSamples reports only this run.
    addTarget = group;
    addedCount = 0;
    addFailures.clear();
    lastAddedFolder.clear();
    addSamplesCancelled = false;
    // The cancel button appears only when the job really started.
    if (StartTask(CTask::Kind::addSamples, {}))
    {
        cancelButton.setVisible(true);
        cancelButton.toFront(false);
    }
}

bool CMainComponent::AddSamplesJob()
{
    // Task thread, instrument bypassed: the group's vectors may change. A cancel
    // keeps the samples added so far.
    const int count = static_cast<int>(addPlan.size());
    for (int i = 0; i < count; ++i)
    {
        // The flags are checked before each file, so the file being created when a cancel arrives
        // is still completed.
        if (addSamplesCancelled || task.threadShouldExit()) break;
        const PlannedAdd& planned = addPlan[static_cast<size_t>(i)];
        const std::string path = planned.path.toStdString();
        // Progress is the share of files begun, e.g. the third of four files reports 2 / 4 = 0.5.
        ReportProgress(static_cast<float>(i) / static_cast<float>(count), "Loading Sample\n", path);
        ZSample* sample = instrument.CreateSample(
            path, planned.zone, static_cast<uint8_t>(juce::jlimit(0, 127, planned.rootNote)));
        if (sample == nullptr)
        {
            // A failed file is listed and the loop goes on with the next one.
            addFailures.add(planned.path);
            continue;
        }
        ZSoundFile* file = sample->GetSoundFile();
        // A root note stored in the file's sample chunk overrides the planned one.
        if (file != nullptr && file->HasSampleChunk()) sample->record.rootNote = file->GetRootNote();
        addTarget->AddSample(sample, false);
        ++addedCount;
        lastAddedFolder = juce::File(planned.path).getParentDirectory().getFullPathName();
    }
    // The mapping is updated once, after all the additions.
    if (addedCount > 0) addTarget->UpdateSampleMapping();
    return addedCount > 0;
}

void CMainComponent::FinishAddSamples(bool succeeded)
{
    cancelButton.setVisible(false);
    // The folder of the last added file is remembered even after a cancel.
    if (lastAddedFolder.isNotEmpty()) settings->setValue(SettingsKey::sampleFolder, lastAddedFolder);
    // The rows keep pointers into the model, so they are made anew after the group changed.
    RebuildProperties();
    RefreshSampleViews();
    // An undo step is recorded only when at least one sample was added.
    if (succeeded) DataChanged("Add Samples");

    if (!addFailures.isEmpty())
    {
        juce::StringArray listed;
        // With 25 failures, 20 paths are listed, followed by "(5 more)".
        for (int i = 0; i < juce::jmin(FailuresListed, addFailures.size()); ++i)
            listed.add(addFailures[i]);
        juce::String text = "Unable to load sample:\n" + listed.joinIntoString("\n");
        if (addFailures.size() > FailuresListed)
            text << "\n(" << (addFailures.size() - FailuresListed) << " more)";
        dialogs.ShowMessage(text);
    }
    addPlan.clear();
    addTarget = nullptr;
    addFailures.clear();
}
