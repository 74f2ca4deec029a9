// Finding a sample file by name below a folder.
#include "ZUL/ZULUtil.h"

#include <algorithm>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

namespace
{

constexpr int MaxSearchDepth = 32;          // folders below the searched one
constexpr size_t MaxSearchEntries = 200000; // listed entries, so a huge tree cannot stall a load

bool EqualIgnoringAsciiCase(const std::string& a, const std::string& b)
{
    const auto fold = [](char c)
    {
        const auto u = static_cast<unsigned char>(c);
        return u >= 'A' && u <= 'Z' ? u + ('a' - 'A') : u;
    };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return fold(x) == fold(y); });
}

// A regular file, or a link to one; links to folders are never followed.
bool IsFileEntry(const fs::directory_entry& entry, const fs::file_status& ownStatus)
{
    std::error_code error;
    if (fs::is_symlink(ownStatus)) return fs::is_regular_file(entry.status(error));
    return fs::is_regular_file(ownStatus);
}

// Breadth first with each folder's entries in name order visits files in
// (depth, path) order, so the first exact match is the one to return and the
// first case-insensitive match is the fallback.
std::string FindBelow(const std::string& folder, const std::string& fileName)
{
    struct Pending
    {
        fs::path path;
        int depth;
    };
    std::deque<Pending> pending{{fs::path(folder), 0}};
    std::string caseInsensitiveMatch;
    size_t listed = 0;
    while (!pending.empty() && listed < MaxSearchEntries)
    {
        const Pending current = std::move(pending.front());
        pending.pop_front();

        std::error_code error;
        std::vector<fs::directory_entry> children;
        for (fs::directory_iterator it(current.path, fs::directory_options::skip_permission_denied, error),
             end;
             !error && it != end && listed < MaxSearchEntries; it.increment(error), ++listed)
            children.push_back(*it);
        std::sort(children.begin(), children.end(),
                  [](const fs::directory_entry& a, const fs::directory_entry& b)
                  { return a.path() < b.path(); });

        for (const fs::directory_entry& child : children)
        {
            std::error_code statusError;
            const fs::file_status status = child.symlink_status(statusError);
            if (statusError) continue;
            if (fs::is_directory(status))
            {
                if (current.depth < MaxSearchDepth) pending.push_back({child.path(), current.depth + 1});
                continue;
            }
            if (!IsFileEntry(child, status)) continue;

            const std::string name = child.path().filename().string();
            if (name == fileName) return child.path().string();
            if (caseInsensitiveMatch.empty() && EqualIgnoringAsciiCase(name, fileName))
                caseInsensitiveMatch = child.path().string();
        }
    }
    return caseInsensitiveMatch;
}

} // namespace

std::string ZULUtil::FindSampleFile(const std::string& folder, const std::string& fileName)
{
    if (folder.empty() || fileName.empty() || fileName == "." || fileName == ".." ||
        fileName.find_first_of("/\\") != std::string::npos)
        return {};
    try
    {
        return FindBelow(folder, fileName);
    }
    catch (...) // out of memory while listing: no exception leaves the engine
    {
        return {};
    }
}
