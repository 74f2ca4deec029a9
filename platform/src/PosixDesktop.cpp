// The process on a POSIX desktop: settings folder, default programs, terminal.
#include "platform/Platform.h"

#include <cstdlib>
#include <pwd.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace platform
{

std::string UserConfigFolder()
{
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    if (configHome != nullptr && configHome[0] == '/') return configHome;

    std::string home;
    if (const char* variable = std::getenv("HOME"); variable != nullptr && variable[0] != '\0')
        home = variable;
    else if (const passwd* user = getpwuid(getuid()); user != nullptr && user->pw_dir != nullptr)
        home = user->pw_dir;
    return home + "/.config";
}

bool OpenWithDefaultProgram(const std::string& path)
{
    std::string program = "xdg-open";
    std::string argument = path;
    char* arguments[] = {program.data(), argument.data(), nullptr};
    pid_t child = 0;
    if (posix_spawnp(&child, program.c_str(), nullptr, nullptr, arguments, environ) != 0) return false;

    // The opener usually hands the file to a long-running program and exits;
    // a detached waiter reaps it so that no zombie stays behind.
    std::thread([child] { waitpid(child, nullptr, 0); }).detach();
    return true;
}

int ProcessId()
{
    return static_cast<int>(getpid());
}

bool IsTerminal(FILE* stream)
{
    return stream != nullptr && isatty(fileno(stream)) == 1;
}

} // namespace platform
