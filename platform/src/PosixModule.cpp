// Module introspection on POSIX systems.
#include "platform/Platform.h"

#include <cerrno>
#include <climits>
#include <dlfcn.h>
#include <unistd.h>

namespace platform
{

std::string ModuleFileOf(const void* address)
{
    Dl_info info{};
    std::string path;
    if (dladdr(address, &info) != 0 && info.dli_fname != nullptr) path = info.dli_fname;

    // The main program is reported by the name it was started with, which
    // need not be a path from the current folder.
    const bool mainProgram = path.empty() || path == program_invocation_name;
    if (mainProgram)
    {
        char buffer[PATH_MAX];
        const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
        if (length <= 0) return {};
        return std::string(buffer, static_cast<size_t>(length));
    }
    if (path.front() != '/')
    {
        char cwd[PATH_MAX];
        if (getcwd(cwd, sizeof cwd) == nullptr) return {};
        path = std::string(cwd) + "/" + path;
    }
    return path;
}

} // namespace platform
