/*
 * Runs one update check at a time. Start hands the address to the worker thread under the mutex,
 * and run fetches a bounded reply and judges it. The verdict is posted back through the async
 * updater, whose callback on the message thread clears running and shows it. The mutex guards the
 * address, the verdict and the live request pointer, so the destructor can cancel a blocked
 * connection.
 */
#include "prefs/CUpdateCheck.h"

#include "dialogs/CDialogs.h"
#include "document/CEditorSettings.h"
#include "prefs/EditorVersion.h"

#include <platform/Platform.h>

#include <algorithm>

const char* const CUpdateCheck::ProjectServer = "https://valdor-sampler.org/download/tav/update.php";
const char* const CUpdateCheck::ProjectWebsite = "https://valdor-sampler.org/";

CUpdateCheck::CUpdateCheck(CDialogs& dialogsToUse, int timeoutMilliseconds)
    : juce::Thread("Valdor Sampler Update Check"),
      openWebsite([](const juce::String& website)
                  { platform::OpenWithDefaultProgram(website.toStdString()); }),
      dialogs(dialogsToUse), timeout(timeoutMilliseconds)
{
}

CUpdateCheck::~CUpdateCheck()
{
    // The order matters. The exit flag comes first, so an unregistered Fetch returns at once.
    // Cancelling a registered request then unblocks its connect or read, and the thread is
    // stopped. Last, a verdict already posted is dropped so it is never shown after destruction.
    signalThreadShouldExit();
    {
        const std::lock_guard<std::mutex> guard(lock);
        if (request != nullptr) request->cancel();
    }
    stopThread(timeout * 2);
    cancelPendingUpdate();
}

juce::String CUpdateCheck::ServerAddress(const juce::PropertiesFile& settings)
{
#ifdef VALDOR_UPDATE_URL
    const juce::String built = VALDOR_UPDATE_URL;
#else
    const juce::String built = ProjectServer;
#endif
    const juce::String stored = settings.getValue(SettingsKey::updateUrl).trim();
    // A value of only spaces counts as unset.
    return stored.isNotEmpty() ? stored : built;
}

bool CUpdateCheck::Start(const juce::String& addressToAsk)
{
    if (running) return false;
    // The last check's thread has posted its verdict and is ending.
    waitForThreadToExit(-1);
    {
        const std::lock_guard<std::mutex> guard(lock);
        address = addressToAsk;
    }
    running = true;
    startThread();
    return true;
}

void CUpdateCheck::run()
{
    juce::URL url;
    {
        const std::lock_guard<std::mutex> guard(lock);
        url = juce::URL(address);
    }
    std::string body;
    const int status = Fetch(url, body);
    // A cancelled check posts nothing.
    if (threadShouldExit()) return;
    const UpdateVerdict judged = UpdateReply::Judge(status, body, EditorVersion);
    {
        const std::lock_guard<std::mutex> guard(lock);
        verdict = judged;
    }
    triggerAsyncUpdate();
}

int CUpdateCheck::Fetch(const juce::URL& url, std::string& body)
{
    juce::WebInputStream stream(url, false);
    stream.withConnectionTimeout(timeout);
    {
        const std::lock_guard<std::mutex> guard(lock);
        // Checking the exit flag under the destructor's lock leaves no gap between its cancel and
        // this registration.
        if (threadShouldExit()) return 0;
        request = &stream;
    }
    const bool connected = stream.connect(nullptr);
    const int status = connected ? stream.getStatusCode() : 0;
    // A reply may be endless or trickle in: read a bounded amount within the time allowed.
    const juce::uint32 deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(timeout);
    char buffer[512];
    while (connected && !threadShouldExit() && static_cast<int>(body.size()) < UpdateReply::ReadLimit &&
           juce::Time::getMillisecondCounter() < deadline)
    {
        const int wanted = std::min(static_cast<int>(sizeof(buffer)),
                                    UpdateReply::ReadLimit - static_cast<int>(body.size()));
        const int got = stream.read(buffer, wanted);
        if (got <= 0) break;
        body.append(buffer, static_cast<size_t>(got));
    }
    const std::lock_guard<std::mutex> guard(lock);
    // The pointer is cleared before the stream goes out of scope, so the destructor never cancels
    // a destroyed stream.
    request = nullptr;
    return status;
}

void CUpdateCheck::handleAsyncUpdate()
{
    UpdateVerdict shown;
    {
        const std::lock_guard<std::mutex> guard(lock);
        shown = verdict;
    }
    running = false;
    ShowVerdict(shown);
}

void CUpdateCheck::ShowVerdict(const UpdateVerdict& shown)
{
    // Only an out-of-date verdict asks a question; OK passes the project site to openWebsite.
    if (shown.outcome != UpdateOutcome::outOfDate)
        dialogs.ShowMessage(shown.message);
    else if (dialogs.AskOkCancel(shown.message))
        openWebsite(ProjectWebsite);
}
