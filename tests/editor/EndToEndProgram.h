// Driving a real program through the X server from a test: the program runs as
// a child process with its own environment and working folder, and the test
// finds its windows and sends keys and clicks with the xdotool command.
//
// A virtual X server has no window manager: windows are found by their names,
// given the keyboard focus explicitly and never closed through a title bar.
// Threads: the test's thread only.
#pragma once

#include <sys/types.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace endtoend
{

// Polls done every few milliseconds until it answers true or the timeout
// passes; done's last answer.
bool PollUntil(const std::function<bool()>& done, int timeoutMilliseconds);

// A program started as a child process. Killed on destruction if still running.
class ProgramProcess
{
public:
    // environment: variables set or replaced in a copy of this process's environment.
    ProgramProcess(const std::string& program, const std::vector<std::string>& arguments,
                   const std::map<std::string, std::string>& environment, const std::string& workingFolder);
    ~ProgramProcess();
    ProgramProcess(const ProgramProcess&) = delete;
    ProgramProcess& operator=(const ProgramProcess&) = delete;

    bool Started() const { return pid > 0; }
    bool Running();
    // The exit status once the program ended by itself within the timeout; a
    // program ended by a signal answers 128 + the signal number.
    std::optional<int> WaitForExit(int timeoutMilliseconds);

private:
    pid_t pid = -1;
    std::optional<int> exitStatus;
};

// The xdotool command. Window identifiers are X window ids in decimal.
class XDoTool
{
public:
    // True when xdotool runs and reaches an X server.
    static bool Available();

    // The mapped windows whose name matches the extended regular expression
    // nameRegex, in xdotool's order.
    static std::vector<std::string> Windows(const std::string& nameRegex);
    static std::vector<std::string> AllWindows() { return Windows(".*"); }
    // Waits until a window of that name is mapped; its id.
    static std::optional<std::string> WaitForWindow(const std::string& nameRegex, int timeoutMilliseconds);

    // Gives the window the keyboard focus (no window manager to do it).
    static bool Focus(const std::string& window);
    // Key names as xdotool spells them ("F4", "ctrl+a", "Return").
    static bool Key(const std::string& keys);
    // Types the text into the window that has the focus.
    static bool Type(const std::string& text);
    // A left click at a point relative to the window's top left corner.
    static bool Click(const std::string& window, int x, int y);
    // The window's height in pixels; 0 when unknown.
    static int Height(const std::string& window);

private:
    // Runs xdotool with the arguments; its standard output, or nothing when it failed.
    static std::optional<std::string> Run(const std::vector<std::string>& arguments);
};

// The name as an anchored regular expression that matches it literally.
std::string ExactName(const std::string& name);

} // namespace endtoend
