// Reading DecentSampler presets (.dspreset) into plain records: the groups and
// samples with their attributes, and the names of the other elements. No
// engine object is built here; ZDsImporter.cpp maps the records onto the model.
//
// A preset is XML: <DecentSampler> holds <groups> (attributes every group
// inherits), which holds <group> elements (attributes their samples inherit),
// which hold <sample> elements; beside <groups> stand <effects>, <ui>, <midi>
// and <modulators>, which describe what the model has no place for.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace ds
{

using Attributes = std::vector<std::pair<std::string, std::string>>;

struct Sample
{
    Attributes attributes;
};

struct Group
{
    Attributes attributes;
    std::vector<Sample> samples;
};

struct Preset
{
    Attributes groupsAttributes; // of the <groups> element
    std::vector<Group> groups;
    // Elements the reader does not take in (their contents are skipped), once each.
    std::vector<std::string> otherElements;
};

// Parses the XML text. False, with error naming the line, when the text is not
// well-formed XML (or expands entities without bound) or its root is not <DecentSampler>.
bool ReadPreset(const std::string& text, Preset& preset, std::string& error);

} // namespace ds
