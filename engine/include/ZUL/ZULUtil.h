// Static helpers and process-wide state of the engine: file and path helpers,
// the open-file count, the worker thread and its synchronisation wrappers, the
// lookup tables of the audio path and the random generator.
#pragma once

#include "ZULDelegate.h"
#include "ZULTypes.h"

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

namespace platform
{
class Mutex;
class Semaphore;
class Thread;
} // namespace platform

class ZUL_API ZULUtil
{
public:
    // Instrument file format version written and the newest one read.
    static constexpr int Version = 255;
    static int GetVersion() { return Version; }

    // ---- files and paths (any thread; no state) ----

    // The folder separator of stored paths.
    static const char PathSlash;

    // Opens a UTF-8 path in binary mode: "wb" when write is true, else "rb".
    static FILE* OpenFile(const std::string& path, bool write);
    // Reads a zero-terminated string. At most limit bytes are consumed, the zero
    // byte included; ok (when given) tells whether a terminator was found in time.
    static std::string ReadStringFromFile(FILE* stream, int limit, bool* ok = nullptr);
    // Stored form of a sample path relative to the instrument file at base.
    static std::string Absolute2Relative(std::string target, std::string base);
    // Native absolute path of a stored sample path, relative to the instrument file at base.
    static std::string Relative2Absolute(std::string relative, std::string base);
    // The text after the last folder separator of either kind.
    static std::string FileNameOf(const std::string& path);
    // Full path of the file named fileName in folder or its sub-folders, or
    // empty. An exact name wins over one that differs in ASCII case only; among
    // equals the shallowest, then the first in path order. Names are compared
    // literally ("*" matches only "*"). Folder links are not followed, and the
    // walk is bounded in depth and in entries. Slow for a large tree: control
    // threads only.
    static std::string FindSampleFile(const std::string& folder, const std::string& fileName);

    // Number of WAV and general sound sources currently open.
    static std::atomic<int> FileCount;
    // Raises the process limit of open files (accepted 3..8192; others ignored).
    static void setMaxFileLimit(int limit);

    // ---- worker thread (control threads) ----

    // The first call starts the worker and builds the tables; later calls count.
    static void Init();
    // The last call stops the worker.
    static void Final();
    static void AddThreadClient(ZULThreadClient* client);
    static void RemoveThreadClient(ZULThreadClient* client);

    // Blocks until the worker has served every refill requested so far (offline
    // rendering; never on the audio thread).
    static void WaitForRefills();
    // Halves that playback reached before their refill was served, since start.
    static uint64_t GetUnderrunCount();

    static platform::Thread* Thread;
    static platform::Semaphore* Event;
    static std::atomic<bool> ThreadQuit;
    static int ThreadReferenceCount;
    static std::vector<ZULThreadClient*> ThreadClient;

    // Thin wrappers over the platform layer.
    static platform::Mutex* CreateMutexW(void* unused);
    static void DestroyMutex(platform::Mutex* mutex);
    static void LockMutex(platform::Mutex* mutex);
    static void UnlockMutex(platform::Mutex* mutex);
    static platform::Semaphore* CreateSeamphore();
    static void WaitForEvent(platform::Semaphore* semaphore);
    static void SignalEvent(platform::Semaphore* semaphore);
    static void Sleep(int milliseconds);

    // Millisecond clock. Tests may install their own source (null restores the system clock).
    static double GetTime();
    using TimeSource = double (*)();
    static void SetTimeSource(TimeSource source);

    // ---- tables and helpers of the audio path (real-time safe) ----

    static constexpr int PowerOf2Size = 4801;  // one entry per cent, -24..+24 semitones
    static constexpr int PowerOf10Size = 6001; // one entry per 1/100 dB, -60..0 dB
    static float PowerOf2[PowerOf2Size];
    static float PowerOf10[PowerOf10Size];
    static const float VelocityMapNormal[128];
    static const float VelocityMapStrong[128];
    static const float VelocityMapWeak[128];
    static constexpr float ParameterRamp = 0.01f;

    static float GetPowerOf2(float semitones);
    static float GetPowerOf10(float decibels);
    static float GetVelocity(int curve, uint8_t velocity);
    static int RandomNumber();
    static float Interpolator(float x, float a, float b, float c, float d, int quality);

    // Fills the lookup tables; called by Init, idempotent.
    static void BuildTables();
};
