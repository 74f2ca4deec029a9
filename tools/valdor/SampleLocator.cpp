/*
 * Records each sample entry the engine reports during a load, together with the instrument's
 * sample count at that moment, and attaches to the latest entry any path the engine asks about.
 * Questions are answered from the search folder, made absolute at construction. After the load,
 * SkippedSamples compares each entry's count with the next entry's count, or with the final count,
 * to find the entries that added no sample.
 */
#include "SampleLocator.h"

#include <cstring>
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
        // An absolute folder makes the answers independent of the working directory; if it cannot
        // be made absolute, the folder stays as given.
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
    // A question belongs to the most recently reported entry; a folder question (empty path) is
    // not recorded.
    if (!entries.empty() && !path.empty()) entries.back().askedPath = path;
    if (!folder || !answer) return;
    std::string found;
    if (path.empty())
        found = *folder; // a folder is asked for
    else
        found = ZULUtil::FindSampleFile(*folder, ZULUtil::FileNameOf(path));
    // An answer that does not fit the engine's buffer would be a wrong path: leave it empty.
    if (!found.empty() && found.size() < static_cast<size_t>(WhereIsSampleAnswerSize))
        std::memcpy(answer, found.c_str(), found.size() + 1);
}

std::vector<std::string> SampleLocator::SkippedSamples() const
{
    std::vector<std::string> skipped;
    const int finalCount = instrument.GetTotalSampleCount();
    for (size_t i = 0; i < entries.size(); ++i)
    {
        // Example: counts 0, 1, 1 and a final count of 2. Entry 0 grew (1 > 0), entry 1 did not (1
        // is not above 1) and is skipped, and entry 2 grew (2 > 1).
        const int after = i + 1 < entries.size() ? entries[i + 1].samplesBefore : finalCount;
        if (after > entries[i].samplesBefore) continue;
        const Entry& entry = entries[i];
        // The path the engine asked about wins; otherwise the stored path is resolved against the
        // instrument file.
        skipped.push_back(entry.askedPath ? *entry.askedPath
                                          : ZULUtil::Relative2Absolute(entry.storedPath, instrumentPath));
    }
    return skipped;
}

} // namespace valdor
