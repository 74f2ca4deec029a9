// The engine delegate of the command line: answers the engine's questions for
// missing sample files from the --samples folder and finds out, after a load,
// which sample entries were left out.
#pragma once

#include <ZUL/ZUL.h>

#include <optional>
#include <string>
#include <vector>

namespace valdor
{

// Owned by the command that loads; set on one instrument for one Load, on the
// thread that loads.
class SampleLocator : public ZULDelegate
{
public:
    // folder: where to look (empty: every question is answered empty).
    // instrumentPath: the absolute path given to Load, to resolve stored paths.
    SampleLocator(const ZInstrument& instrument, std::optional<std::string> folder,
                  std::string instrumentPath);

    bool LoadingProgress(float progress, std::string& groupName, std::string& samplePath) override;
    void WhereIsSample(std::string& path, char* answer) override;

    // After a successful Load: the sample entries left out, in file order, each
    // by the absolute path the engine looked for.
    std::vector<std::string> SkippedSamples() const;

private:
    // One sample entry of the file, seen through LoadingProgress. The engine
    // reports the entry before it adds the sample (or asks about it), so an
    // entry was loaded exactly when the instrument's sample count grew between
    // its report and the next one (or the end of the load).
    struct Entry
    {
        std::string storedPath;
        int samplesBefore = 0;
        std::optional<std::string> askedPath;
    };

    const ZInstrument& instrument;
    std::optional<std::string> folder;
    std::string instrumentPath;
    std::vector<Entry> entries;
};

} // namespace valdor
