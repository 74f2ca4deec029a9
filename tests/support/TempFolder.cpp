#include "support/TempFolder.h"

#include "platform/Platform.h"

#include <atomic>
#include <cstdlib>
#include <stdexcept>

namespace support
{

TempFolder::TempFolder()
{
    // The process id keeps parallel test programs apart, the counter the folders of one program.
    static std::atomic<int> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        const std::filesystem::path candidate =
            std::filesystem::temp_directory_path() /
            ("valdor-test-" + std::to_string(platform::ProcessId()) + "-" + std::to_string(counter++));
        std::error_code error;
        std::filesystem::remove_all(candidate, error); // left over by an earlier process with this id
        if (std::filesystem::create_directory(candidate, error))
        {
            path = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder under " +
                             std::filesystem::temp_directory_path().string());
}

TempFolder::~TempFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

PrivateHome::PrivateHome()
{
    if (const char* current = std::getenv("HOME"))
    {
        previous = current;
        hadPrevious = true;
    }
    setenv("HOME", home.Path().c_str(), 1);
}

PrivateHome::~PrivateHome()
{
    if (hadPrevious)
        setenv("HOME", previous.c_str(), 1);
    else
        unsetenv("HOME");
}

} // namespace support
