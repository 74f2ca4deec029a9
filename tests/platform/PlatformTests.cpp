/*
 * Tests the platform primitives: the semaphore's cap, thread joining with a timeout, the
 * millisecond clock and sleep, opening files by long UTF-8 paths, raising the open-file limit, and
 * the scope that flushes denormals.
 */
#include "platform/Platform.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <sys/resource.h>

namespace fs = std::filesystem;

TEST(PlatformSemaphore, CountsSignalsUpToItsMaximum)
{
    // Starts at 0 with a maximum of 2, so five signals leave a count of 2.
    platform::Semaphore semaphore(0, 2);
    for (int i = 0; i < 5; ++i)
        semaphore.Signal();
    EXPECT_TRUE(semaphore.WaitFor(0));
    EXPECT_TRUE(semaphore.WaitFor(0));
    EXPECT_FALSE(semaphore.WaitFor(10)); // the extra signals were dropped at the maximum
}

TEST(PlatformThread, RunsBodyAndJoinsWithTimeout)
{
    platform::Semaphore release(0, 1);
    std::atomic<int> passes{0};
    platform::Thread thread(
        [&]
        {
            release.Wait();
            ++passes;
        });
    // The body is blocked on release, so a 20 ms join must time out.
    EXPECT_FALSE(thread.Join(20)); // still waiting
    release.Signal();
    EXPECT_TRUE(thread.Join(5000));
    EXPECT_EQ(passes.load(), 1);
}

TEST(PlatformClock, IsMonotonicMilliseconds)
{
    const double before = platform::MillisecondClock();
    platform::SleepMilliseconds(20);
    const double elapsed = platform::MillisecondClock() - before;
    // 1 ms of slack is allowed below the 20 ms sleep.
    EXPECT_GE(elapsed, 19.0);
    EXPECT_LT(elapsed, 2000.0);
}

TEST(PlatformFiles, OpensUtf8AndLongPathsAndRefusesFolders)
{
    // Components of 200 and 100 bytes stay below common per-name limits while the whole path
    // passes 255 bytes.
    const fs::path folder =
        fs::temp_directory_path() / "valdor-platform-test" / std::string(200, 'd') / std::string(100, 'e');
    fs::create_directories(folder);
    const std::string path = (folder / "Klavier \xC3\xBC \xE2\x99\xAB.wav").string(); // beyond 255 bytes
    ASSERT_GT(path.size(), 255u);
    FILE* out = platform::OpenFile(path, true);
    ASSERT_NE(out, nullptr);
    fputs("abc", out);
    fflush(out);
    EXPECT_EQ(platform::StreamSize(out), 3);
    fclose(out);
    FILE* in = platform::OpenFile(path, false);
    ASSERT_NE(in, nullptr);
    fclose(in);
    EXPECT_EQ(platform::OpenFile(folder.string(), false), nullptr);
    EXPECT_EQ(platform::OpenFile("", false), nullptr);
    EXPECT_EQ(platform::OpenFile((folder / "missing.wav").string(), false), nullptr);
    fs::remove_all(fs::temp_directory_path() / "valdor-platform-test");
}

TEST(PlatformFiles, RaisesOpenFileLimitWithinHardLimit)
{
    rlimit limit;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
    // The limit cannot pass the hard limit, so at least min(2048, hard limit) is expected, or 2048
    // when the hard limit is unlimited.
    const rlim_t wanted = limit.rlim_max == RLIM_INFINITY ? 2048 : std::min<rlim_t>(2048, limit.rlim_max);
    EXPECT_TRUE(platform::SetMaxOpenFiles(2048));
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
    EXPECT_GE(limit.rlim_cur, wanted);
}

TEST(PlatformFloatingPoint, FlushesDenormalsWhileScoped)
{
    // 1e-38 × 0.001 = 1e-41, below the smallest normal float (about 1.18e-38), so it is denormal
    // unless flushed; volatile stops the compiler from folding it.
    volatile float tiny = 1e-38f;
    {
        platform::ScopedDenormalsOff scope;
        volatile float result = tiny * 0.001f;
        EXPECT_EQ(result, 0.0f);
    }
    // Outside the scope the earlier mode is back, so the denormal survives.
    volatile float result = tiny * 0.001f;
    EXPECT_NE(result, 0.0f);
}
