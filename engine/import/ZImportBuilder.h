// Appends imported regions to an instrument as groups and samples, through
// the model's interface only.
#pragma once

#include "import/ZImportRegion.h"

#include <string>
#include <vector>

class ZInstrument;

namespace foreign
{

// Regions of one group name and rule share a group, named as the file names it
// (with " 2", " 3" ... when one name needs several groups), in the order the
// regions first appear; inside a group regions keep their order field's order.
// A sample file that is not at its path is asked for through the instrument's
// delegate; regions whose file is not found are left out (their group stays,
// as the file has it).
// False, with error set and nothing appended, when the regions would make more
// groups or samples than an instrument can sensibly hold.
bool AppendRegions(ZInstrument& instrument, std::vector<Region> regions, std::string& error);

constexpr size_t MaxImportedGroups = 1024;
constexpr size_t MaxImportedRegions = 65536;

} // namespace foreign
