#include "SampleLocator.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <filesystem>

namespace fs = std::filesystem;

namespace valdor
{

SampleLocator::SampleLocator(const ZInstrument& owner, std::optional<std::string> searchFolder,
                             std::string instrumentFile)
    : instrument(owner), folder(std::move(searchFolder)), instrumentPath(std::move(instrumentFile))
{
    if (folder)
    {
        std::error_code ignored;
        const fs::path absolute = fs::absolute(*folder, ignored);
        if (!absolute.empty()) folder = absolute.lexically_normal().string();
    }
}

bool SampleLocator::LoadingProgress(float, std::string&, std::string& samplePath)
{
    entries.push_back({samplePath, instrument.GetTotalSampleCount(), std::nullopt});
    return true;
}

void SampleLocator::WhereIsSample(std::string& path, char* answer)
{
    if (!entries.empty() && !path.empty()) entries.back().askedPath = path;
    if (!folder || !answer) return;
    std::string found;
    if (path.empty())
        found = *folder; // a folder is asked for
    else
        found = FindFile(ZULUtil::FileNameOf(path));
    // An answer that does not fit the engine's buffer would be a wrong path: leave it empty.
    if (!found.empty() && found.size() < static_cast<size_t>(WhereIsSampleAnswerSize))
        std::memcpy(answer, found.c_str(), found.size() + 1);
}

std::string SampleLocator::FindFile(const std::string& name)
{
    if (name.empty() || name == "." || name == "..") return {};
    if (!indexed) IndexFolder();
    const auto found = filesByName.find(name);
    return found == filesByName.end() ? std::string() : found->second;
}

// Walks the folder breadth first, each folder's entries in name order, so that
// the shallowest match wins and the choice does not depend on the file
// system's order. Folder links are not followed (no cycles).
void SampleLocator::IndexFolder()
{
    indexed = true;
    std::deque<fs::path> pending{fs::path(*folder)};
    while (!pending.empty())
    {
        const fs::path current = pending.front();
        pending.pop_front();
        std::error_code error;
        std::vector<fs::directory_entry> children;
        for (fs::directory_iterator it(current, fs::directory_options::skip_permission_denied, error), end;
             !error && it != end; it.increment(error))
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
                pending.push_back(child.path());
            else if (!fs::is_symlink(status) || fs::is_regular_file(child.status(statusError)))
                filesByName.emplace(child.path().filename().string(), child.path().string());
        }
    }
}

std::vector<std::string> SampleLocator::SkippedSamples() const
{
    std::vector<std::string> skipped;
    const int finalCount = instrument.GetTotalSampleCount();
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const int after = i + 1 < entries.size() ? entries[i + 1].samplesBefore : finalCount;
        if (after > entries[i].samplesBefore) continue;
        const Entry& entry = entries[i];
        skipped.push_back(entry.askedPath ? *entry.askedPath
                                          : ZULUtil::Relative2Absolute(entry.storedPath, instrumentPath));
    }
    return skipped;
}

} // namespace valdor
