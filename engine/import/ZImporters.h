// The importers of the foreign formats, each mapping its reader's records onto
// the model. ZImporter (ZImporter.cpp) chooses one by the file's content.
#pragma once

#include <string>
#include <vector>

class ZInstrument;
struct ZImportRequest;
struct ZImportPreset;

namespace foreign
{

// Each appends the file's groups and samples to the instrument and adds its
// warnings; false with error set, and nothing appended, when the file cannot be read.
bool ImportSfz(ZInstrument& instrument, const std::string& path, std::vector<std::string>& warnings,
               std::string& error);
bool ImportSf2(ZInstrument& instrument, const ZImportRequest& request, std::vector<std::string>& warnings,
               std::string& error);
bool ImportDecentSampler(ZInstrument& instrument, const std::string& path, std::vector<std::string>& warnings,
                         std::string& error);

bool ListSf2Presets(const std::string& path, std::vector<ZImportPreset>& presets, std::string& error);

} // namespace foreign
