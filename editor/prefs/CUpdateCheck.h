// "Check For Updates...": asks the update server for the newest editor
// version on a thread of its own, so the editor stays responsive while the
// request runs (at most Timeout each for connecting and for a stalled reply),
// and shows the verdict through the dialogs on the message thread. An
// out-of-date answer offers to open the project's web site.
//
// The server's address: the settings key "update url" when set, else the
// build setting VALDOR_UPDATE_URL, else the project's own server.
//
// Threads: message thread, except the request (the check's own thread).
// Destroying the check cancels a running request.
#pragma once

#include "prefs/UpdateReply.h"

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <functional>
#include <mutex>

class CDialogs;

class CUpdateCheck : private juce::Thread, private juce::AsyncUpdater
{
public:
    static constexpr int Timeout = 10000; // milliseconds
    static const char* const ProjectServer;
    static const char* const ProjectWebsite;

    // timeoutMilliseconds: for tests; JUCE rounds it up to whole seconds.
    explicit CUpdateCheck(CDialogs& dialogs, int timeoutMilliseconds = Timeout);
    ~CUpdateCheck() override;

    // The address to ask, from the editor's settings.
    static juce::String ServerAddress(const juce::PropertiesFile& settings);

    // Starts a check of address unless one runs (then false).
    bool Start(const juce::String& address);
    // From Start until the verdict has been shown.
    bool IsRunning() const { return running; }

    // What OK on the out-of-date question does with the web site's address
    // (the program: the default browser).
    std::function<void(const juce::String&)> openWebsite;

private:
    void run() override;
    void handleAsyncUpdate() override;
    // The HTTP status and the reply's first bytes; status 0 when there was no reply.
    int Fetch(const juce::URL& url, std::string& body);
    void ShowVerdict(const UpdateVerdict& verdict);

    CDialogs& dialogs;
    const int timeout;
    bool running = false; // message thread

    // Handed from Start to the thread and from the thread back.
    std::mutex lock;
    juce::String address;
    UpdateVerdict verdict;
    juce::WebInputStream* request = nullptr; // while connecting and reading, for cancelling
};
