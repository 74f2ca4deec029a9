// Our small layer over the operating system: threads, semaphores, mutexes, the
// millisecond clock, file opening and limits, the floating-point mode, and the
// process's place on the desktop (configuration folder, default programs).
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

namespace platform
{

// Milliseconds from an arbitrary fixed point (monotonic).
double MillisecondClock();
void SleepMilliseconds(int milliseconds);

// A joinable thread running one function.
class Thread
{
public:
    explicit Thread(std::function<void()> body, const char* name = nullptr);
    ~Thread(); // joins if still running
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Waits up to timeout milliseconds for the body to return; true when it did.
    bool Join(int timeoutMilliseconds);

private:
    struct State;
    std::unique_ptr<State> state;
};

class Mutex
{
public:
    Mutex();
    ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;
    void Lock();
    void Unlock();
    bool TryLock();

private:
    struct State;
    std::unique_ptr<State> state;
};

// Counting semaphore with a maximum count; signals beyond it are dropped.
class Semaphore
{
public:
    Semaphore(int initial, int maximum);
    ~Semaphore();
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;
    void Wait();
    // Waits up to timeout milliseconds; true when a count was taken.
    bool WaitFor(int timeoutMilliseconds);
    void Signal();

private:
    struct State;
    std::unique_ptr<State> state;
};

// Opens a UTF-8 path in binary mode for reading, or for writing (create or truncate).
FILE* OpenFile(const std::string& path, bool write);
// Locks a stream for a position-then-read pair shared between threads.
void LockStream(FILE* stream);
void UnlockStream(FILE* stream);
// Size of an open stream in bytes, or -1.
int64_t StreamSize(FILE* stream);
// Raises the open-files limit within what the system allows; false when refused.
bool SetMaxOpenFiles(int limit);
// Renames a file over another one atomically where the system allows.
bool ReplaceFile(const std::string& from, const std::string& to);
// The native folder separator.
char NativeSeparator();
// Absolute path of the executable or shared object that holds address, as the
// loader opened it (symbolic links are not resolved); empty when unknown.
std::string ModuleFileOf(const void* address);

// The folder for per-user settings: $XDG_CONFIG_HOME when it is set to an
// absolute path, else $HOME/.config (the home folder from the user database
// when HOME is unset).
std::string UserConfigFolder();
// Opens path (a file or URL) with the desktop's default program: starts
// `xdg-open` with path as its one argument, without a shell, and does not wait
// for it. False when it could not be started.
bool OpenWithDefaultProgram(const std::string& path);
// The process's identifier.
int ProcessId();
// True when stream is attached to a terminal.
bool IsTerminal(FILE* stream);

// Sets flush-to-zero and denormals-are-zero for the calling thread while alive.
class ScopedDenormalsOff
{
public:
    ScopedDenormalsOff();
    ~ScopedDenormalsOff();
    ScopedDenormalsOff(const ScopedDenormalsOff&) = delete;
    ScopedDenormalsOff& operator=(const ScopedDenormalsOff&) = delete;

private:
    unsigned int saved;
};
void SetDenormalsOff();

} // namespace platform
