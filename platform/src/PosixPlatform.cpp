// POSIX implementation of the platform layer.
#include "platform/Platform.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

namespace platform
{

// steady_clock never runs backwards, but its starting point is unspecified, so only differences
// between two readings mean anything.
double MillisecondClock()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

void SleepMilliseconds(int milliseconds)
{
    // Negative requests become zero, so they return at once.
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds > 0 ? milliseconds : 0));
}

// The thread body and Join share this state: finished is set under mutex after the body returns,
// which lets Join wait with a timeout that std::thread::join lacks.
struct Thread::State
{
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    std::thread thread;
};

Thread::Thread(std::function<void()> body, const char* name) : state(std::make_unique<State>())
{
    // The lambda holds a raw pointer; it stays valid because the destructor joins the thread
    // before unique_ptr frees State.
    State* s = state.get();
    s->thread = std::thread(
        [s, body = std::move(body)]
        {
            body();
            std::lock_guard<std::mutex> lock(s->mutex);
            s->finished = true;
            s->done.notify_all();
        });
    if (name)
    {
        // Linux limits thread names to 16 bytes including the terminator, and snprintf truncates a
        // longer name instead of letting pthread_setname_np reject it.
        char shortName[16] = {}; // the kernel keeps 15 characters
        snprintf(shortName, sizeof shortName, "%s", name);
        pthread_setname_np(s->thread.native_handle(), shortName);
    }
}

Thread::~Thread()
{
    // This blocks until the body returns, so a body must be able to finish before its Thread is
    // destroyed.
    if (state->thread.joinable()) state->thread.join();
}

bool Thread::Join(int timeoutMilliseconds)
{
    {
        std::unique_lock<std::mutex> lock(state->mutex);
        // The predicate guards against spurious wakeups; false means finished was still unset at
        // the deadline, and the thread keeps running so Join can be called again.
        if (!state->done.wait_for(lock, std::chrono::milliseconds(timeoutMilliseconds),
                                  [this] { return state->finished; }))
            return false;
    }
    // The body has already returned, so this join only waits for the lambda's last lines; joinable
    // makes a second successful Join harmless.
    if (state->thread.joinable()) state->thread.join();
    return true;
}

struct Mutex::State
{
    std::mutex mutex;
};

Mutex::Mutex() : state(std::make_unique<State>()) {}
Mutex::~Mutex() = default;
void Mutex::Lock()
{
    state->mutex.lock();
}
void Mutex::Unlock()
{
    state->mutex.unlock();
}
bool Mutex::TryLock()
{
    return state->mutex.try_lock();
}

struct Semaphore::State
{
    std::mutex mutex;
    std::condition_variable signalled;
    int count;
    int maximum;
};

Semaphore::Semaphore(int initial, int maximum) : state(std::make_unique<State>())
{
    state->count = initial;
    state->maximum = maximum;
}

Semaphore::~Semaphore() = default;

void Semaphore::Wait()
{
    std::unique_lock<std::mutex> lock(state->mutex);
    state->signalled.wait(lock, [this] { return state->count > 0; });
    // The count drops under the same lock the predicate saw, so two waiters never take one count.
    --state->count;
}

bool Semaphore::WaitFor(int timeoutMilliseconds)
{
    std::unique_lock<std::mutex> lock(state->mutex);
    if (!state->signalled.wait_for(lock, std::chrono::milliseconds(timeoutMilliseconds),
                                   [this] { return state->count > 0; }))
        return false;
    --state->count;
    return true;
}

void Semaphore::Signal()
{
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        // At the maximum the signal is dropped and nobody is woken: Semaphore(0, 1) signalled
        // twice lets only one Wait through.
        if (state->count >= state->maximum) return;
        ++state->count;
    }
    // Notifying after the lock is released keeps the woken waiter from blocking straight away on
    // the mutex.
    state->signalled.notify_one();
}

FILE* OpenFile(const std::string& path, bool write)
{
    // An embedded NUL would make c_str() name a shorter path, so such paths are refused.
    if (path.empty() || path.find('\0') != std::string::npos) return nullptr;
    FILE* file = fopen(path.c_str(), write ? "wb" : "rb");
    if (file && !write)
    {
        // fopen succeeds on folders; a folder is not a file to read.
        struct stat info;
        if (fstat(fileno(file), &info) != 0 || S_ISDIR(info.st_mode))
        {
            fclose(file);
            return nullptr;
        }
    }
    return file;
}

void LockStream(FILE* stream)
{
    flockfile(stream);
}
void UnlockStream(FILE* stream)
{
    funlockfile(stream);
}

int64_t StreamSize(FILE* stream)
{
    struct stat info;
    if (!stream || fstat(fileno(stream), &info) != 0) return -1;
    return static_cast<int64_t>(info.st_size);
}

bool SetMaxOpenFiles(int limit)
{
    rlimit current;
    if (getrlimit(RLIMIT_NOFILE, &current) != 0) return false;
    rlim_t wanted = static_cast<rlim_t>(limit);
    // Clamped to the hard limit: asking for 4096 with soft 1024 and hard 2048 sets the soft limit
    // to 2048 and returns true. A request at or below the current soft limit never lowers it.
    if (current.rlim_max != RLIM_INFINITY && wanted > current.rlim_max) wanted = current.rlim_max;
    if (wanted <= current.rlim_cur) return true;
    current.rlim_cur = wanted;
    return setrlimit(RLIMIT_NOFILE, &current) == 0;
}

bool ReplaceFile(const std::string& from, const std::string& to)
{
    // rename replaces an existing target in one step within one file system; across file systems
    // it fails with false.
    return rename(from.c_str(), to.c_str()) == 0;
}

char NativeSeparator()
{
    return '/';
}

static unsigned int ReadFloatMode()
{
#if defined(__x86_64__) || defined(__i386__)
    // Elsewhere the mode reads as 0 and writes do nothing, so both denormal helpers have no effect
    // there.
    return _mm_getcsr();
#else
    return 0;
#endif
}

static void WriteFloatMode(unsigned int mode)
{
#if defined(__x86_64__) || defined(__i386__)
    _mm_setcsr(mode);
#else
    (void)mode;
#endif
}

// MXCSR bits: flush-to-zero (15) and denormals-are-zero (6).
static constexpr unsigned int DenormalBits = 0x8040;

ScopedDenormalsOff::ScopedDenormalsOff() : saved(ReadFloatMode())
{
    // saved is restored as it was, so bits that were already set stay set after the destructor.
    WriteFloatMode(saved | DenormalBits);
}
ScopedDenormalsOff::~ScopedDenormalsOff()
{
    WriteFloatMode(saved);
}
void SetDenormalsOff()
{
    // Unlike the scoped form, nothing restores the previous mode; the bits stay set on this
    // thread.
    WriteFloatMode(ReadFloatMode() | DenormalBits);
}

} // namespace platform
