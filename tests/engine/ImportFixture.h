// Shared by the foreign-format import tests: an import into a fresh
// instrument, and the groups and samples it appended after "Default Group".
#pragma once

#include "support/TempFolder.h"
#include "support/WavWriter.h"

#include <ZUL/ZImport.h>
#include <ZUL/ZUL.h>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

namespace fixtures
{

struct Imported
{
    std::unique_ptr<ZInstrument> instrument = std::make_unique<ZInstrument>();
    ZImporter importer;
    bool ok = false;

    int GroupCount() const { return instrument->GetGroupCount() - 1; }
    // The index-th imported group (the fresh instrument's "Default Group" comes first).
    ZGroup& Group(int index) const
    {
        ZGroup* group = instrument->GetGroup(index + 1);
        if (!group) throw std::runtime_error("no imported group " + std::to_string(index));
        return *group;
    }
    ZSample& Sample(int group, int index) const
    {
        ZSample* sample = Group(group).GetSample(index);
        if (!sample) throw std::runtime_error("no sample " + std::to_string(index));
        return *sample;
    }
    // Nothing was appended: the instrument is still the fresh one.
    bool Untouched() const
    {
        return instrument->GetGroupCount() == 1 && instrument->GetTotalSampleCount() == 0;
    }
};

inline std::unique_ptr<Imported> Import(const ZImportRequest& request)
{
    auto result = std::make_unique<Imported>();
    result->instrument->SetBypass(true);
    result->ok = result->importer.Import(*result->instrument, request);
    result->instrument->SetBypass(false);
    return result;
}

inline std::unique_ptr<Imported> Import(const std::string& path)
{
    ZImportRequest request;
    request.path = path;
    return Import(request);
}

inline void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

} // namespace fixtures
