// The DecentSampler preset parser, on expat: a streaming parser (no document
// tree to hold), with its own protection against entity expansion attacks.
// Only the three element levels the importer needs are kept.
#include "import/ZDsReader.h"

#include <expat.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace ds
{
namespace
{

// Shared by the expat callbacks through the user-data pointer. Start pushes onto path and End pops
// from it, so while Start runs the size of path is the depth of the element being opened.
struct ParseState
{
    Preset& preset;
    bool rootSeen = false;         // the root was <DecentSampler>
    std::vector<std::string> path; // the open elements, outermost first
};

// expat passes attributes as a null-terminated array of name/value pairs; the loop stops at the
// first null in either slot and keeps document order, duplicates included.
Attributes AttributesOf(const XML_Char** attributes)
{
    Attributes list;
    for (size_t i = 0; attributes[i] && attributes[i + 1]; i += 2)
        list.emplace_back(attributes[i], attributes[i + 1]);
    return list;
}

void Remember(std::vector<std::string>& list, const std::string& name)
{
    if (std::find(list.begin(), list.end(), name) == list.end()) list.push_back(name);
}

void XMLCALL Start(void* data, const XML_Char* name, const XML_Char** attributes)
{
    auto& state = *static_cast<ParseState*>(data);
    const std::string element = name;
    // The parent is taken before the push, so it is the enclosing element; it is empty for the
    // root.
    const std::string parent = state.path.empty() ? std::string() : state.path.back();
    state.path.push_back(element);
    // The root only sets rootSeen and its attributes are not read. Under any other root, every
    // later element fails the path test below, so nothing is recorded.
    if (state.path.size() == 1)
    {
        state.rootSeen = element == "DecentSampler";
        return;
    }
    // Only what lies on the path DecentSampler / groups / group / sample is read.
    const bool onPath = std::all_of(state.path.begin(), state.path.end() - 1,
                                    [&](const std::string& p)
                                    { return p == "DecentSampler" || p == "groups" || p == "group"; });
    if (!onPath) return;
    // Each level is matched by depth and parent, and a second <groups> element replaces the
    // attributes of the first. Anything else on the path, such as a <group> directly under the
    // root, is named in otherElements once.
    if (state.path.size() == 2 && element == "groups")
        state.preset.groupsAttributes = AttributesOf(attributes);
    else if (state.path.size() == 3 && parent == "groups" && element == "group")
        state.preset.groups.push_back({AttributesOf(attributes), {}});
    else if (state.path.size() == 4 && state.path[1] == "groups" && parent == "group" &&
             element == "sample" && !state.preset.groups.empty())
        state.preset.groups.back().samples.push_back({AttributesOf(attributes)});
    else
        Remember(state.preset.otherElements, element);
}

void XMLCALL End(void* data, const XML_Char*)
{
    static_cast<ParseState*>(data)->path.pop_back();
}

} // namespace

bool ReadPreset(const std::string& text, Preset& preset, std::string& error)
{
    // The preset starts empty; after a parse error it holds whatever was read before the error.
    preset = Preset{};
    // XML_Parse takes an int length, so longer text is refused before the cast could overflow.
    if (text.size() > static_cast<size_t>(INT_MAX))
    {
        error = "The preset file is too large.";
        return false;
    }
    ParseState state{preset, false, {}};
    XML_Parser parser = XML_ParserCreate("UTF-8");
    if (!parser)
    {
        error = "Out of memory.";
        return false;
    }
    XML_SetUserData(parser, &state);
    XML_SetElementHandler(parser, Start, End);
    // The whole text goes to expat in one call, with isFinal set to 1.
    const bool parsed = XML_Parse(parser, text.data(), static_cast<int>(text.size()), 1) == XML_STATUS_OK;
    // The message is built before XML_ParserFree because both the error code and the line number
    // are read from the parser.
    if (!parsed)
        error =
            "The preset cannot be read as XML: " + std::string(XML_ErrorString(XML_GetErrorCode(parser))) +
            " at line " + std::to_string(XML_GetCurrentLineNumber(parser)) + ".";
    XML_ParserFree(parser);
    if (!parsed) return false;
    if (!state.rootSeen)
    {
        error = "This is not a DecentSampler preset (its root element is not <DecentSampler>).";
        return false;
    }
    return true;
}

} // namespace ds
