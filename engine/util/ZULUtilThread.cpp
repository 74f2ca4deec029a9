// The engine worker thread, its client list and the synchronisation wrappers.
//
// One worker serves every instrument of this copy of the engine. It sleeps on a
// counting semaphore; each signal makes one pass over all clients. The client
// list is guarded by a mutex that the worker holds for a whole pass, so once
// RemoveThreadClient returns the worker will not call that client again.
#include "ZUL/ZULUtil.h"

#include "platform/Platform.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <mutex>

platform::Thread* ZULUtil::Thread = nullptr;
platform::Semaphore* ZULUtil::Event = nullptr;
std::atomic<bool> ZULUtil::ThreadQuit{false};
int ZULUtil::ThreadReferenceCount = 0;
std::vector<ZULThreadClient*> ZULUtil::ThreadClient;

namespace
{
std::mutex& LifetimeLock()
{
    static std::mutex lock; // Init and Final may come from several threads
    return lock;
}

std::mutex& ClientLock()
{
    static std::mutex lock;
    return lock;
}

std::atomic<ZULUtil::TimeSource> timeSource{nullptr};

constexpr int SemaphoreMaximum = 999;
constexpr int QuitWaitMilliseconds = 100;

void WorkerBody()
{
    while (!ZULUtil::ThreadQuit.load())
    {
        ZULUtil::WaitForEvent(ZULUtil::Event);
        if (ZULUtil::ThreadQuit.load()) break;
        std::lock_guard<std::mutex> guard(ClientLock());
        for (ZULThreadClient* client : ZULUtil::ThreadClient)
            client->ThreadProc();
    }
}
} // namespace

void ZULUtil::Init()
{
    std::lock_guard<std::mutex> guard(LifetimeLock());
    if (++ThreadReferenceCount != 1) return;
    ThreadQuit = false;
    BuildTables();
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    Event = CreateSeamphore();
    Thread = new platform::Thread(WorkerBody, "ZUL worker");
}

void ZULUtil::Final()
{
    std::lock_guard<std::mutex> guard(LifetimeLock());
    if (ThreadReferenceCount-- > 1) return;
    ThreadReferenceCount = 0;
    if (!Thread) return;
    ThreadQuit = true;
    SignalEvent(Event);
    // A pass in progress may be reading from disk: give it time to end. The
    // thread is never ended forcibly (it could hold a lock or a file); if the
    // pass is slow the destructor waits for it.
    Thread->Join(QuitWaitMilliseconds);
    delete Thread;
    Thread = nullptr;
    delete Event;
    Event = nullptr;
}

void ZULUtil::AddThreadClient(ZULThreadClient* client)
{
    std::lock_guard<std::mutex> guard(ClientLock());
    ThreadClient.push_back(client);
}

void ZULUtil::RemoveThreadClient(ZULThreadClient* client)
{
    std::lock_guard<std::mutex> guard(ClientLock());
    const auto found = std::find(ThreadClient.begin(), ThreadClient.end(), client);
    if (found != ThreadClient.end()) ThreadClient.erase(found);
}

platform::Mutex* ZULUtil::CreateMutexW(void*)
{
    return new platform::Mutex();
}
void ZULUtil::DestroyMutex(platform::Mutex* mutex)
{
    delete mutex;
}
void ZULUtil::LockMutex(platform::Mutex* mutex)
{
    mutex->Lock();
}
void ZULUtil::UnlockMutex(platform::Mutex* mutex)
{
    mutex->Unlock();
}
platform::Semaphore* ZULUtil::CreateSeamphore()
{
    return new platform::Semaphore(0, SemaphoreMaximum);
}
void ZULUtil::WaitForEvent(platform::Semaphore* semaphore)
{
    semaphore->Wait();
}

void ZULUtil::SignalEvent(platform::Semaphore* semaphore)
{
    if (semaphore) semaphore->Signal();
}

void ZULUtil::Sleep(int milliseconds)
{
    platform::SleepMilliseconds(milliseconds);
}

double ZULUtil::GetTime()
{
    const TimeSource source = timeSource.load(std::memory_order_relaxed);
    return source ? source() : platform::MillisecondClock();
}

void ZULUtil::SetTimeSource(TimeSource source)
{
    timeSource.store(source);
}
