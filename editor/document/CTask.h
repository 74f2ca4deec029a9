// The editor's loading thread: runs one instrument job (save, load, export
// write, EXS24 import, adding samples) with the instrument bypassed, then asks
// its owner to finish the job on the message thread.
//
// Threads: Start and the accessors on the message thread while no job runs;
// run() on the task thread. The owner's callbacks are made on the task thread.
#pragma once

#include <juce_core/juce_core.h>

#include <functional>

class ZInstrument;

class CTask : public juce::Thread
{
public:
    enum class Kind
    {
        none = 0,
        save = 1,
        load = 2,
        exportWrite = 3,
        importExs = 4,
        addSamples = 5,
        importForeign = 6
    };

    // job runs the kind's work on the task thread and returns its result;
    // finished is called on the task thread after the instrument is live again.
    CTask(ZInstrument& instrument, std::function<bool(Kind, const juce::String&)> job,
          std::function<void()> finished);
    ~CTask() override;

    // Starts a job; false (and nothing started) while another one runs.
    bool Start(Kind kind, const juce::String& path);
    // True from Start until the owner has taken the job's end with Finish.
    bool IsBusy() const { return busy.load(); }
    // Message thread, after finished was signalled: joins the thread and ends the busy state.
    void Finish();

    Kind GetKind() const { return kind; }
    const juce::String& GetPath() const { return path; }
    bool GetResult() const { return result; }

    // The pause after bypassing that lets an audio block in progress end.
    static constexpr int BypassSettleMilliseconds = 100;

private:
    void run() override;

    bool result = false;
    Kind kind = Kind::none;
    juce::String path;
    ZInstrument& instrument;
    std::function<bool(Kind, const juce::String&)> job;
    std::function<void()> finished;
    std::atomic<bool> busy{false};
};
