/*
 * Tests the desktop helpers of the platform layer: the user config folder from XDG_CONFIG_HOME and
 * HOME, opening a path through the xdg-open found on PATH, the process ID, and terminal detection.
 * ScopedEnvironment changes one variable for a scope and restores its earlier value or absence
 * afterwards, so cases don't leak into each other or into later tests.
 */
#include "platform/Platform.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{

// Sets (or with nullopt unsets) an environment variable for a scope.
class ScopedEnvironment
{
public:
    // The old value is saved before the change; nullopt unsets the variable, otherwise it is
    // overwritten. Only the name pointer is kept, so it must outlive the object.
    ScopedEnvironment(const char* name, std::optional<std::string> value) : name(name)
    {
        if (const char* old = std::getenv(name)) saved = old;
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    ~ScopedEnvironment()
    {
        if (saved)
            setenv(name, saved->c_str(), 1);
        else
            unsetenv(name);
    }

private:
    const char* name;
    std::optional<std::string> saved;
};

} // namespace

TEST(PlatformDesktop, UserConfigFolderPrefersAnAbsoluteXdgConfigHome)
{
    // HOME is fixed so the fallback folder is known.
    ScopedEnvironment home("HOME", "/home/somebody");
    const struct
    {
        std::optional<std::string> configHome;
        std::string expected;
    } cases[] = {
        {"/srv/config", "/srv/config"},
        {"relative/config", "/home/somebody/.config"}, // relative values are to be ignored
        {"", "/home/somebody/.config"},
        {std::nullopt, "/home/somebody/.config"},
    };
    for (const auto& c : cases)
    {
        // Each iteration's scope restores XDG_CONFIG_HOME before the next case.
        ScopedEnvironment configHome("XDG_CONFIG_HOME", c.configHome);
        EXPECT_EQ(platform::UserConfigFolder(), c.expected) << c.configHome.value_or("(unset)");
    }
}

TEST(PlatformDesktop, OpensWithXdgOpenPassingThePathAsOneArgument)
{
    // A stand-in opener on PATH records the arguments it was given.
    const support::TempFolder temp;
    const fs::path& folder = temp.Path();
    const fs::path record = folder / "arguments";
    {
        std::ofstream opener(folder / "xdg-open");
        // The script prints each argument in brackets, so one argument gives one [..] pair; it
        // writes a temporary file and then moves it, so the record appears whole.
        opener << "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done > '" << record.string()
               << ".tmp'\n/bin/mv '" << record.string() << ".tmp' '" << record.string() << "'\n";
    }
    fs::permissions(folder / "xdg-open", fs::perms::owner_all);

    // The space, the semicolon and $(touch ...) would split the path or create "injected" if it
    // passed through a shell.
    const std::string path = "/tmp/my manual; $(touch " + (folder / "injected").string() + ").pdf";
    {
        ScopedEnvironment searchPath("PATH", folder.string());
        ASSERT_TRUE(platform::OpenWithDefaultProgram(path));
    }
    // The opener may run after the call returns, so this polls up to 500 × 10 ms = 5 s.
    for (int i = 0; i < 500 && !fs::exists(record); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(record);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "[" + path + "]");
    EXPECT_FALSE(fs::exists(folder / "injected"));

    // The folder named on PATH does not exist, so no opener can be found.
    ScopedEnvironment noOpener("PATH", (folder / "empty").string());
    EXPECT_FALSE(platform::OpenWithDefaultProgram("/tmp/x.pdf"));
}

TEST(PlatformDesktop, ReportsProcessIdAndTerminals)
{
    EXPECT_EQ(platform::ProcessId(), static_cast<int>(getpid()));

    FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    EXPECT_FALSE(platform::IsTerminal(file));
    std::fclose(file);
    EXPECT_FALSE(platform::IsTerminal(nullptr));

    // A pseudo-terminal is a terminal.
    const int controller = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(controller, 0);
    ASSERT_EQ(grantpt(controller), 0);
    ASSERT_EQ(unlockpt(controller), 0);
    FILE* terminal = std::fopen(ptsname(controller), "r+");
    ASSERT_NE(terminal, nullptr);
    EXPECT_TRUE(platform::IsTerminal(terminal));
    std::fclose(terminal);
    close(controller);
}
