// The main component's jobs on the task thread: start, the jobs themselves, the
// end on the message thread, and the answers to the engine's callbacks that
// arrive while a job runs.
#include "document/CMainComponent.h"

#include "dialogs/CDialogs.h"
#include "ui/util/MessageThreadCall.h"
#include "ui/widgets/CLoadingComponent.h"
#include "views/CKeyboard.h"
#include "views/CTabbar.h"

namespace
{

// Appends the reason on its own line, so "Unable to save project file" with reason "disk full"
// gives two lines; an empty reason leaves the text unchanged.
juce::String WithReason(const juce::String& text, const std::string& reason)
{
    if (reason.empty()) return text;
    return text + "\n" + juce::String::fromUTF8(reason.c_str());
}

} // namespace

bool CMainComponent::StartTask(CTask::Kind kind, const juce::String& path)
{
    // A busy task refuses before anything changes; otherwise the locator forgets a cancel from the
    // last job, and the progress text is cleared under the lock ReportProgress takes on the task
    // thread.
    if (task.IsBusy()) return false;
    missingSampleLocator->StartJob();
    {
        const std::lock_guard lock(progressLock);
        progressText.clear();
        progressTextChanged = false;
    }
    if (!quitAfterSave) ShowOverlay(true);
    return task.Start(kind, path);
}

void CMainComponent::ShowOverlay(bool show)
{
    if (show)
    {
        loadingOverlay->progress = -1.0;
        loadingOverlay->GetHint().setText("Please wait...", juce::dontSendNotification);
        loadingOverlay->setBounds(getLocalBounds());
        addAndMakeVisible(*loadingOverlay);
        loadingOverlay->toFront(false);
        juce::MouseCursor::showWaitCursor();
    }
    else if (loadingOverlay->getParentComponent() == this)
    {
        // Hiding only when the overlay is a child keeps hideWaitCursor paired with the
        // showWaitCursor of a shown overlay.
        removeChildComponent(loadingOverlay.get());
        juce::MouseCursor::hideWaitCursor();
    }
}

bool CMainComponent::RunJob(CTask::Kind kind, const juce::String& path)
{
    const std::string file = path.toStdString();
    // Save and export write differ only in the flag passed to Save; none gives false.
    switch (kind)
    {
    case CTask::Kind::save:
        return instrument.Save(file, false);
    case CTask::Kind::load:
        return instrument.Load(file, false);
    case CTask::Kind::exportWrite:
        return instrument.Save(file, true);
    case CTask::Kind::importExs:
        return instrument.LoadEXS(file);
    case CTask::Kind::importForeign:
        return ImportForeignJob(path);
    case CTask::Kind::addSamples:
        return AddSamplesJob();
    case CTask::Kind::none:
    default:
        return false;
    }
}

void CMainComponent::JobFinishedOnTaskThread()
{
    // Asynchronously: a synchronous call could deadlock against a message
    // thread that is waiting for this thread (closing the editor).
    triggerAsyncUpdate();
}

void CMainComponent::handleAsyncUpdate()
{
    // The busy check makes an extra async update after the job was finished do nothing.
    if (task.IsBusy()) FinishTask();
}

void CMainComponent::FinishTask()
{
    // Finish joins the thread first, so kind, result and path are read only after the task thread
    // wrote them.
    task.Finish();
    const CTask::Kind kind = task.GetKind();
    const bool succeeded = task.GetResult();
    const juce::String path = task.GetPath();
    ShowOverlay(false);
    const std::string reason = instrument.GetLastFileError();

    switch (kind)
    {
    case CTask::Kind::save:
        if (succeeded)
        {
            projectPath = path;
            // DocumentSaved marks this state as the saved one; a save made for quitting reports
            // the quit and skips the deferred-quit check below.
            DocumentSaved();
            UpdateTitle();
            if (quitAfterSave)
            {
                quitAfterSave = false;
                ReportQuitReady();
                return;
            }
        }
        else
        {
            // A failed save drops the quit request and shows the reason.
            quitAfterSave = false;
            dialogs.ShowMessage(WithReason("Unable to save project file", reason));
        }
        break;
    case CTask::Kind::load:
        if (succeeded)
        {
            projectPath = path;
            recentFiles.addFile(juce::File(path));
        }
        else
        {
            // A failed load leaves no groups: start afresh rather than keep a broken document.
            EditStructure([this] { instrument.NewInstrument(); });
            projectPath.clear();
        }
        // Both outcomes start a new history, so a load can never be undone into the previous
        // document.
        ResetHistory();
        RefreshAllViews();
        RefreshDesigner();
        UpdateTitle();
        if (!succeeded)
            dialogs.ShowMessage(WithReason(
                "Unable to load this qd2 file. Maybe created by a newer version of Valdor Sampler", reason));
        break;
    case CTask::Kind::exportWrite:
        if (!succeeded) dialogs.ShowMessage(WithReason("Unable to export instrument file", reason));
        break;
    case CTask::Kind::importExs:
        RefreshAllViews();
        RefreshDesigner();
        UpdateTitle();
        // Only a successful import becomes an undo step; the views are refreshed either way.
        if (succeeded)
            DataChanged("Import EXS24");
        else
            dialogs.ShowMessage(WithReason("Unable to load this EXS24 sampler file", reason));
        break;
    case CTask::Kind::importForeign:
        FinishForeignImport(succeeded);
        break;
    case CTask::Kind::addSamples:
        FinishAddSamples(succeeded);
        break;
    case CTask::Kind::none:
    default:
        break;
    }

    // A quit asked for while the job ran is retried here after every kind, except a save that
    // already reported the quit.
    if (quitDeferred)
    {
        quitDeferred = false;
        if (RequestQuit()) ReportQuitReady();
    }
}

void CMainComponent::ReportQuitReady()
{
    if (onQuitReady) onQuitReady();
}

void CMainComponent::timerCallback()
{
    {
        const std::lock_guard lock(progressLock);
        // The text reaches the overlay under the same lock the task thread writes it with.
        if (progressTextChanged)
        {
            loadingOverlay->GetHint().setText(progressText, juce::dontSendNotification);
            progressTextChanged = false;
        }
    }
    // The views read the instrument: not while a job rebuilds it (the flag waits).
    if (!IsInstrumentBusy() && groupSelectionDirty.exchange(false))
    {
        // exchange read and cleared the flag in one step, so a change reported meanwhile sets it
        // again for the next tick.
        tabbar->Update();
        // A selection destroys nothing: the rows stay (one of them may be the
        // "Status" row that was clicked) and show the new state.
        RefreshPropertyComponents();
        keyboard->repaint();
    }
}

// ---- ZULDelegate ----

bool CMainComponent::ReportProgress(float progress, const char* action, const std::string& samplePath)
{
    loadingOverlay->progress = static_cast<double>(progress);
    {
        const std::lock_guard lock(progressLock);
        // The hint is the action followed by the path, as "Loading Sample\n" and then the sample
        // path; the return turns false once the task thread is asked to exit.
        progressText = juce::String(action) + juce::String::fromUTF8(samplePath.c_str());
        progressTextChanged = true;
    }
    return !task.threadShouldExit();
}

bool CMainComponent::LoadingProgress(float progress, std::string&, std::string& samplePath)
{
    // Both progress callbacks ignore their second string argument.
    return ReportProgress(progress, "Loading Sample\n", samplePath);
}

bool CMainComponent::SavingProgress(float progress, std::string&, std::string& samplePath)
{
    return ReportProgress(progress, "Saving Sample\n", samplePath);
}

void CMainComponent::GroupSelectionChanged()
{
    // May come from the audio thread: no lock, no view; the timer refreshes.
    groupSelectionDirty = true;
}

void CMainComponent::WhereIsSample(std::string& path, char* answer)
{
    const juce::String missing = juce::String::fromUTF8(path.c_str());
    juce::String found;
    // On the message thread the locator is asked directly; from the task thread the path is parked
    // in missingSampleText and the question posted, the wait ending early with an empty answer
    // when the thread is asked to exit.
    if (juce::MessageManager::existsAndIsCurrentThread())
        found = missingSampleLocator->Locate(missing);
    else
    {
        missingSampleText = missing;
        const auto reply =
            CallOnMessageThreadAndWait([this] { return missingSampleLocator->Locate(missingSampleText); },
                                       [this] { return task.threadShouldExit(); });
        found = reply.value_or(juce::String());
    }
    // An answer of as many bytes as the buffer or more is emptied, because copyToUTF8 would
    // otherwise cut it to fit its terminating zero.
    if (found.getNumBytesAsUTF8() >= static_cast<size_t>(WhereIsSampleAnswerSize)) found.clear();
    found.copyToUTF8(answer, static_cast<size_t>(WhereIsSampleAnswerSize));
}
