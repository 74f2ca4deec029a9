// The instrument library: listing the instrument folder, loading on the
// loading thread, locating missing samples, menus and group selection.
#include "CTAV.h"

#include "CTAVParameter.h"
#include "ui/util/MessageThreadCall.h"

#include <ZUL/ZULUtil.h>

#include <algorithm>

namespace
{

// Title of the alert that EndOfLoadNotice shows when a load fails.
const char* const MessageBoxTitle = "Valdor Sampler Player";

bool IsAbsolutePath(const juce::String& path)
{
    return juce::File::isAbsolutePath(path);
}

// The folders of a ";"-separated list that exist and are absolute.
juce::Array<juce::File> FoldersOf(const juce::String& folderList)
{
    // Tokens split at ";" with double quotes as quote characters, so a quoted folder that contains
    // ";" stays one token; relative, empty or missing entries are dropped, and an empty list
    // yields no folders.
    juce::Array<juce::File> folders;
    for (const auto& item : juce::StringArray::fromTokens(folderList, ";", "\""))
    {
        const juce::String trimmed = item.trim().unquoted();
        if (trimmed.isNotEmpty() && IsAbsolutePath(trimmed) && juce::File(trimmed).isDirectory())
            folders.add(juce::File(trimmed));
    }
    return folders;
}

// Hosts tell programs apart by their names: a name that an earlier entry
// already has gets the file's name in brackets, and a number when that is
// taken too.
juce::String UniqueProgramName(const juce::String& name, const juce::File& file,
                               const juce::StringArray& taken)
{
    // Example: with "Piano" and "Piano [a.x]" already taken, a second "Piano" from file a.x
    // becomes "Piano [a.x] 2".
    if (!taken.contains(name)) return name;
    const juce::String withFile = name + " [" + file.getFileName() + "]";
    juce::String candidate = withFile;
    for (int number = 2; taken.contains(candidate); ++number)
        candidate = withFile + " " + juce::String(number);
    return candidate;
}

bool HasDisplay()
{
    // Without a primary display, LocateSampleFile returns empty instead of opening a folder
    // chooser.
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

} // namespace

// Appends to both lists without clearing them; a rejected file is removed in the same step that
// skips its name, so instrumentNames[i] always names instrumentFiles[i] and program numbers follow
// this order.
void CTAV::BuildInstrumentList()
{
    for (const auto& folder : FoldersOf(instrumentFolder))
        instrumentFiles.addArray(folder.findChildFiles(juce::File::findFiles, true, "*.*"));

    // Case-insensitive order of full paths; the stable sort keeps the search order for paths that
    // differ only in case.
    std::stable_sort(instrumentFiles.begin(), instrumentFiles.end(),
                     [](const juce::File& a, const juce::File& b)
                     { return a.getFullPathName().toLowerCase() < b.getFullPathName().toLowerCase(); });

    for (int i = 0; i < instrumentFiles.size();)
    {
        const std::string path = instrumentFiles.getReference(i).getFullPathName().toStdString();
        std::string vendor;
        ZInstrument::IsOurInstrument(path, vendor, true);
        // An empty vendor from the probe marks a file the engine does not take as its instrument,
        // so it leaves the list; the index stays put because the next file slides into it.
        if (vendor.empty())
        {
            instrumentFiles.remove(i);
            continue;
        }
        std::string name;
        ZInstrument::IsOurInstrument(path, name, false);
        juce::String displayName = juce::String::fromUTF8(name.data(), static_cast<int>(name.size())).trim();
        // Hosts need a name for every program.
        if (displayName.isEmpty())
            displayName = instrumentFiles.getReference(i).getFileNameWithoutExtension();
        // Only the names gathered so far are passed, so the first holder of a name keeps it plain
        // and later duplicates get decorated.
        instrumentNames.add(UniqueProgramName(displayName, instrumentFiles.getReference(i), instrumentNames));
        ++i;
    }
}

// An in-range index with no path takes its path from the list; otherwise a given path is matched
// case-insensitively to find its index, or keeps the index as passed (e.g. -1). LoadNextInstrument
// past the last entry or LoadPreviousInstrument before the first yields an empty path and loads
// nothing.
void CTAV::LoadInstrument(int index, const juce::String& requestedPath, bool applyPendingState,
                          bool synchronous)
{
    juce::String path = requestedPath;
    const int count = instrumentFiles.size();
    if (index >= 0 && index < count && path.isEmpty())
        path = instrumentFiles.getReference(index).getFullPathName();
    else if (count > 0)
        for (int i = 0; i < count; ++i)
            if (instrumentFiles.getReference(i).getFullPathName().equalsIgnoreCase(path))
            {
                index = i;
                break;
            }

    if (path.isEmpty() || path == GetCurrentPath())
    {
        // Nothing to load. A pending state waits for a load of this same file
        // that is still running; otherwise it applies now.
        if (applyPendingState && !loading.load()) ApplyPendingState();
        return;
    }

    std::string unused;
    // The probe's return value serves as the ARGB colour of the loading overlay.
    const uint32_t theme = ZInstrument::IsOurInstrument(path.toStdString(), unused, true);

    uint64_t generation = 0;
    bool start = false;
    {
        // Setting currentPath before the load runs makes GetCurrentPath report the target at once;
        // bumping loadGeneration marks every earlier running or queued load as superseded. Only
        // one async request is queued: the thread reads currentPath when it picks the request up,
        // so rapid requests collapse into the last one.
        std::lock_guard lock(requestLock);
        currentPath = path;
        currentIndex = index;
        loading = true;
        generation = ++loadGeneration;
        asyncRequestPending = !synchronous; // a synchronous request replaces a queued one
        if (!synchronous && !threadBusy) threadBusy = start = true;
    }
    // A load not asked to apply the host state discards it, so the state is never applied after an
    // instrument picked some other way.
    if (!applyPendingState)
    {
        std::lock_guard lock(pendingLock);
        pendingState.reset();
    }

    editorLink.loadingProgress = 0.0;
    // The hooks are read again when the lambda runs on the message thread, because the window may
    // have closed in between.
    auto started = [this, theme]
    {
        if (auto* hooks = editorLink.hooks.load()) hooks->LoadingStarted(juce::Colour(theme));
    };
    if (juce::MessageManager::existsAndIsCurrentThread())
        started();
    else if (editorLink.hooks.load() != nullptr)
        juce::MessageManager::callAsync(started);

    // An async request while the thread is busy only sets asyncRequestPending; the running loop in
    // run picks it up.
    if (synchronous)
        RunLoad(path, generation);
    else if (start)
    {
        // threadBusy is cleared inside run just before it returns, so the thread may still be
        // exiting; waiting lets startThread begin a fresh run.
        waitForThreadToExit(-1); // a previous run that is just returning
        startThread(juce::Thread::Priority::low);
    }
}

void CTAV::run()
{
    for (;;)
    {
        juce::String path;
        uint64_t generation = 0;
        {
            std::lock_guard lock(requestLock);
            // threadBusy is cleared under the same lock LoadInstrument checks, so a request made
            // after this point always starts a new run instead of being left queued.
            if (!asyncRequestPending || threadShouldExit())
            {
                threadBusy = false;
                return;
            }
            asyncRequestPending = false;
            path = currentPath;
            // Path and generation are read together under the lock, so the pair always describes
            // the same request.
            generation = loadGeneration.load();
        }
        RunLoad(path, generation);
    }
}

// The whole load holds loadMutex with processing suspended and the instrument bypassed. A stale
// generation returns before touching the engine; the pending state is applied only by a load that
// is still current; and only the newest load clears loading and sends the end notice, so IsLoading
// stays true while a newer request waits.
void CTAV::RunLoad(const juce::String& path, uint64_t generation)
{
    bool succeeded = false;
    {
        std::lock_guard lock(loadMutex);
        if (Superseded(generation)) return; // a newer request runs its own load
        runningGeneration = generation;

        // The wait cursor needs the window system: only when a window is open.
        const bool waitCursor = openEditors.load() > 0 && juce::MessageManager::existsAndIsCurrentThread();
        if (waitCursor) juce::MouseCursor::showWaitCursor();

        suspendProcessing(true);
        instrument.SetBypass(true);
        succeeded = instrument.Load(path.toStdString(), true);
        // Counted even when the load fails.
        ++loadCount;
        lastLoadSucceeded = succeeded;
        ApplyHostSampleRate();
        if (!Superseded(generation)) ApplyPendingStateLocked();
        instrument.SetBypass(false);
        suspendProcessing(false);

        if (waitCursor) juce::MouseCursor::hideWaitCursor();
        AfterModelChange();
    }
    if (Superseded(generation)) return;
    loading = false;
    EndOfLoadNotice(succeeded);
}

void CTAV::AfterModelChange()
{
    // The window's timer polls this flag; triggerAsyncUpdate coalesces several changes into one
    // NotifyHost on the message thread.
    editorLink.refreshRequested = true;
    hostNotifier.triggerAsyncUpdate();
}

void CTAV::NotifyHost()
{
    {
        // Refresh needs the load mutex; if a load holds it, this call gives up, and that load's
        // own AfterModelChange triggers another notification.
        std::unique_lock lock(loadMutex, std::try_to_lock);
        if (!lock) return; // a load is running; it notifies again when it ends
        for (auto* parameter : parameterList)
            parameter->Refresh();
    }
    updateHostDisplay(ChangeDetails().withProgramChanged(true).withParameterInfoChanged(true));
}

void CTAV::EndOfLoadNotice(bool succeeded)
{
    // With no window open there is no notice at all, the failure alert included.
    if (openEditors.load() == 0) return;
    auto notice = [this, succeeded]
    {
        if (auto* hooks = editorLink.hooks.load()) hooks->LoadingFinished(succeeded);
        if (!succeeded)
            juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::NoIcon, MessageBoxTitle,
                                                   "Unable to load this instrument.");
        return juce::String();
    };
    if (juce::MessageManager::existsAndIsCurrentThread())
        notice();
    else
        CallOnMessageThreadAndWait(notice, runningGeneration.load());
}

std::optional<juce::String> CTAV::CallOnMessageThreadAndWait(std::function<juce::String()> function,
                                                             uint64_t generation)
{
    return ::CallOnMessageThreadAndWait(std::move(function), [this, generation]
                                        { return threadShouldExit() || Superseded(generation); });
}

// busy covers a queued or running thread and a synchronous load alike. On the message thread the
// dispatch loop keeps running, so message-thread calls the loading thread waits on (sample
// location, end notice) can still complete.
bool CTAV::WaitForLoads(int timeoutMilliseconds)
{
    const auto deadline =
        juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(timeoutMilliseconds);
    auto busy = [this]
    {
        std::lock_guard lock(requestLock);
        return threadBusy || loading.load();
    };
    while (busy())
    {
        if (juce::Time::getMillisecondCounter() > deadline) return false;
        if (juce::MessageManager::existsAndIsCurrentThread())
            juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
        else
            juce::Thread::sleep(5);
    }
    return true;
}

// Called by the engine during Load on whatever thread runs it; off the message thread the lookup
// is marshalled there through delegateReply, and an abandoned wait leaves found empty.
void CTAV::WhereIsSample(std::string& path, char* answer)
{
    const juce::String missing = juce::String::fromUTF8(path.data(), static_cast<int>(path.size()));
    juce::String found;
    if (juce::MessageManager::existsAndIsCurrentThread())
        found = LocateSampleFile(missing);
    else
    {
        delegateReply = missing;
        if (auto reply = CallOnMessageThreadAndWait([this] { return LocateSampleFile(delegateReply); },
                                                    runningGeneration.load()))
            found = *reply;
    }
    delegateReply = found;

    // At most 511 bytes and the terminator, cut at a character boundary.
    const int limit = ZULDelegate::WhereIsSampleAnswerSize - 1;
    // An answer longer than limit UTF-8 bytes is sent as an empty string rather than a truncated
    // path.
    const juce::String fitted =
        found.getNumBytesAsUTF8() <= static_cast<size_t>(limit) ? found : juce::String();
    fitted.copyToUTF8(answer, static_cast<size_t>(ZULDelegate::WhereIsSampleAnswerSize));
}

juce::String CTAV::LocateSampleFile(const juce::String& missingPath)
{
    // (On Windows a path starting with "/" is first tried on drive c:; there is no such drive here.)
    juce::String remembered = settings->getValue("missing folder", "");

    // Splits at the last "/" or "\\": "D:\\s\\a.wav" gives name "a.wav" and folder "D:\\s"; a path
    // whose only separator is at position 0 gets no folder.
    const int slash = juce::jmax(missingPath.lastIndexOfChar('/'), missingPath.lastIndexOfChar('\\'));
    const juce::String name = missingPath.substring(slash + 1);
    const juce::String folder = slash > 0 ? missingPath.substring(0, slash) : juce::String();
    if (name.isEmpty()) return {};

    // Search order: the sample's own folder, then the remembered folder, and only then the user.
    juce::String answer = FindFileInFolder(folder, name);
    if (answer.isNotEmpty()) return answer;
    answer = FindFileInFolder(remembered, name);
    if (answer.isNotEmpty()) return answer;

    if (!HasDisplay()) return {};
#if JUCE_MODAL_LOOPS_PERMITTED
    juce::FileChooser chooser("Locate Sample Folder for " + name,
                              IsAbsolutePath(remembered) ? juce::File(remembered) : juce::File(), "*");
    if (!chooser.browseForDirectory()) return {};
    remembered = chooser.getResult().getFullPathName();
    // The chosen folder is remembered even if the file is not found there, so later missing
    // samples look there first.
    settings->setValue("missing folder", remembered);
    return FindFileInFolder(remembered, name);
#else
    return {};
#endif
}

juce::String CTAV::FindFileInFolder(const juce::String& folderList, const juce::String& fileName)
{
    if (fileName.isEmpty()) return {};
    // Folders are tried in list order and the first hit wins.
    for (const auto& folder : FoldersOf(folderList))
    {
        const std::string found =
            ZULUtil::FindSampleFile(folder.getFullPathName().toStdString(), fileName.toStdString());
        if (!found.empty()) return juce::String::fromUTF8(found.c_str());
    }
    return {};
}

juce::PopupMenu CTAV::CreateInstrumentMenu() const
{
    juce::PopupMenu menu;
    menu.addSectionHeader("Instrument List");
    const juce::String path = GetCurrentPath();
    for (int i = 0; i < instrumentNames.size(); ++i)
        menu.addItem(i + 1, instrumentNames[i], true,
                     instrumentFiles.getReference(i).getFullPathName() == path);
    return menu;
}

juce::PopupMenu CTAV::CreateGroupMenu() const
{
    juce::PopupMenu menu;
    menu.addSectionHeader("Group List");
    // During a load the menu holds only its header instead of waiting on the loading thread.
    std::unique_lock lock(loadMutex, std::try_to_lock);
    if (!lock) return menu;
    const ZGroup* current = instrument.GetCurrentClientGroup();
    for (int i = 0; i < instrument.GetGroupCount(); ++i)
    {
        const ZGroup* group = instrument.GetGroup(i);
        menu.addItem(i + 1, juce::String::fromUTF8(group->name.data(), static_cast<int>(group->name.size())),
                     true, group == current);
    }
    return menu;
}

void CTAV::SelectGroupByIndex(int index)
{
    std::unique_lock lock(loadMutex, std::try_to_lock);
    // Ignored while a load runs or when out of range, so next at the last group and previous at
    // the first do nothing.
    if (!lock || !juce::isPositiveAndBelow(index, instrument.GetGroupCount())) return;
    {
        // The active groups are read by the audio thread on every note-on.
        const juce::ScopedLock audioLock(getCallbackLock());
        instrument.DeselectAllGroups();
        instrument.SelectGroup(instrument.GetGroup(index));
        instrument.SetCurrentClientGroup(index);
    }
    AfterModelChange();
}
