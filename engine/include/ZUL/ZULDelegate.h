// Callbacks from the engine to the user interface that owns an instrument.
#pragma once

#include "ZULTypes.h"

#include <string>

// The owner (editor or player) derives from this and overrides what it needs.
// The instrument holds a non-owning pointer.
//
// Threads: the progress and lookup calls arrive on the thread that loads or
// saves; GroupSelectionChanged and InstrumentParameterChanged may arrive on the
// audio thread and must not block there.
class ZUL_API ZULDelegate
{
public:
    virtual ~ZULDelegate() = default;

    // Returning false cancels a load.
    virtual bool LoadingProgress(float progress, std::string& groupName, std::string& samplePath);
    virtual bool SavingProgress(float progress, std::string& groupName, std::string& samplePath);
    virtual void GroupSelectionChanged();
    // answer is a zeroed buffer of WhereIsSampleAnswerSize bytes; an empty answer means "not found".
    virtual void WhereIsSample(std::string& path, char* answer);
    virtual void InstrumentParameterChanged();

    static constexpr int WhereIsSampleAnswerSize = 512;
};

// A client of the engine's worker thread (the instrument).
class ZUL_API ZULThreadClient
{
public:
    virtual ~ZULThreadClient() = default;
    // Worker thread: one pass per signal.
    virtual void ThreadProc() {}
};
