/*
 * Starts a program as a child process with posix_spawn, in a chosen working folder and with a copy
 * of this process's environment in which the given variables replace or add entries, and follows
 * its end with non-blocking waitpid calls. Running stores the exit status the first time it sees
 * the child end, so later calls and WaitForExit answer from that value without waiting on the
 * child again. The xdotool wrapper runs one command per call with a timeout and turns its output
 * into window ids or numbers. PollUntil is the loop under every wait here.
 */
#include "EndToEndProgram.h"

#include <juce_core/juce_core.h>

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <csignal>
#include <cstring>

extern char** environ;

namespace endtoend
{

namespace
{
// The delay between two checks in PollUntil.
constexpr int PollMilliseconds = 20;
// xdotool answers at once; a hung X server must not hang the test.
constexpr int XDoToolTimeoutMilliseconds = 10000;
} // namespace

bool PollUntil(const std::function<bool()>& done, int timeoutMilliseconds)
{
    const auto deadline =
        juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(timeoutMilliseconds);
    // The check is repeated once after the deadline, so a condition met during the last sleep
    // still counts as success.
    while (!done())
    {
        if (juce::Time::getMillisecondCounter() > deadline) return done();
        juce::Thread::sleep(PollMilliseconds);
    }
    return true;
}

// ---- ProgramProcess ----

ProgramProcess::ProgramProcess(const std::string& program, const std::vector<std::string>& arguments,
                               const std::map<std::string, std::string>& environment,
                               const std::string& workingFolder)
{
    // Inherited variables whose names are overridden are skipped and the new values are appended,
    // so PATH, for example, appears once with its new value.
    std::vector<std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry)
    {
        const std::string variable = *entry;
        if (environment.count(variable.substr(0, variable.find('='))) == 0) variables.push_back(variable);
    }
    for (const auto& [name, value] : environment)
        variables.push_back(name + "=" + value);

    // The program path becomes argv[0]. The char pointers point into argumentStrings and
    // variables, which must not change size while posix_spawn uses them.
    std::vector<std::string> argumentStrings{program};
    argumentStrings.insert(argumentStrings.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv, envp;
    for (auto& argument : argumentStrings)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    for (auto& variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child changes to the working folder before its program runs.
    posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
    // posix_spawn does not search PATH, so program must be a path. On failure pid stays -1, making
    // Started false and Running return false.
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
}

ProgramProcess::~ProgramProcess()
{
    // Killing the child and then waiting on it leaves no unreaped child behind.
    if (Running())
    {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
}

bool ProgramProcess::Running()
{
    // Once the child has been reaped its status is kept, because calling waitpid again on it would
    // fail.
    if (pid <= 0 || exitStatus) return false;
    int status = 0;
    const pid_t result = waitpid(pid, &status, WNOHANG);
    if (result == 0) return true;
    if (result == pid)
        exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    else
        exitStatus = -1; // lost the child: report it as a failure
    return false;
}

std::optional<int> ProgramProcess::WaitForExit(int timeoutMilliseconds)
{
    // If the child is still running at the timeout, exitStatus stays empty and that empty value is
    // returned.
    PollUntil([this] { return !Running(); }, timeoutMilliseconds);
    return exitStatus;
}

// ---- XDoTool ----

std::optional<std::string> XDoTool::Run(const std::vector<std::string>& arguments)
{
    juce::StringArray command("xdotool");
    for (const auto& argument : arguments)
        command.add(juce::String::fromUTF8(argument.c_str()));
    juce::ChildProcess process;
    if (!process.start(command, juce::ChildProcess::wantStdOut)) return std::nullopt;
    // Its few lines of output fit the pipe: wait first, so that a hung call times out.
    if (!process.waitForProcessToFinish(XDoToolTimeoutMilliseconds))
    {
        process.kill();
        return std::nullopt;
    }
    // A nonzero exit counts as failure, such as a search that matched no window.
    if (process.getExitCode() != 0) return std::nullopt;
    return process.readAllProcessOutput().toStdString();
}

bool XDoTool::Available()
{
    return Run({"getdisplaygeometry"}).has_value();
}

std::vector<std::string> XDoTool::Windows(const std::string& nameRegex)
{
    std::vector<std::string> windows;
    // Exits with 1 when no window matches.
    const auto output = Run({"search", "--onlyvisible", "--name", nameRegex});
    if (!output) return windows;
    juce::StringArray lines;
    // xdotool prints one id per line; trimming and removing empty lines drops the trailing
    // newline.
    lines.addLines(juce::String(*output));
    lines.trim();
    lines.removeEmptyStrings();
    for (const auto& line : lines)
        windows.push_back(line.toStdString());
    return windows;
}

std::optional<std::string> XDoTool::WaitForWindow(const std::string& nameRegex, int timeoutMilliseconds)
{
    std::optional<std::string> found;
    PollUntil(
        [&]
        {
            const auto windows = Windows(nameRegex);
            // When several windows match, the last one listed is taken.
            if (!windows.empty()) found = windows.back();
            return found.has_value();
        },
        timeoutMilliseconds);
    return found;
}

bool XDoTool::Focus(const std::string& window)
{
    // With --sync, xdotool waits until the focus has actually moved before it returns.
    return Run({"windowfocus", "--sync", window}).has_value();
}

bool XDoTool::Key(const std::string& keys)
{
    return Run({"key", keys}).has_value();
}

bool XDoTool::Type(const std::string& text)
{
    // The delay puts 5 milliseconds between typed characters.
    return Run({"type", "--delay", "5", text}).has_value();
}

int XDoTool::Height(const std::string& window)
{
    // "--shell" prints WINDOW=, X=, Y=, WIDTH=, HEIGHT=, SCREEN= lines.
    const auto output = Run({"getwindowgeometry", "--shell", window});
    if (!output) return 0;
    juce::StringArray lines;
    lines.addLines(juce::String(*output));
    for (const auto& line : lines)
        if (line.startsWith("HEIGHT=")) return line.fromFirstOccurrenceOf("=", false, false).getIntValue();
    return 0;
}

bool XDoTool::Click(const std::string& window, int x, int y)
{
    // The pointer moves to the point relative to the window and clicks in the same xdotool call.
    return Run({"mousemove", "--window", window, std::to_string(x), std::to_string(y), "click", "1"})
        .has_value();
}

std::string ExactName(const std::string& name)
{
    std::string pattern = "^";
    for (const char c : name)
    {
        // Each regular expression metacharacter gets a backslash, so "a.b" becomes "^a\.b$".
        if (std::strchr(".[]{}()\\*+?|^$", c) != nullptr) pattern += '\\';
        pattern += c;
    }
    return pattern + "$";
}

} // namespace endtoend
