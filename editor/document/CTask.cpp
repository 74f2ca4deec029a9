#include "document/CTask.h"

#include <ZUL/ZUL.h>

CTask::CTask(ZInstrument& instrumentToUse, std::function<bool(Kind, const juce::String&)> jobToRun,
             std::function<void()> whenFinished)
    : juce::Thread("Valdor Sampler Editor Loading Thread"), instrument(instrumentToUse),
      job(std::move(jobToRun)), finished(std::move(whenFinished))
{
}

CTask::~CTask()
{
    // The owner stops the job before anything it uses goes; this only guards.
    stopThread(-1);
}

bool CTask::Start(Kind newKind, const juce::String& newPath)
{
    if (busy.exchange(true)) return false;
    waitForThreadToExit(-1); // a previous run that has signalled its end and is returning
    kind = newKind;
    path = newPath;
    result = false;
    startThread(juce::Thread::Priority::low);
    return true;
}

void CTask::Finish()
{
    waitForThreadToExit(-1);
    busy = false;
}

void CTask::run()
{
    instrument.SetBypass(true);
    juce::Thread::sleep(BypassSettleMilliseconds);
    result = job(kind, path);
    instrument.SetBypass(false);
    finished();
}
