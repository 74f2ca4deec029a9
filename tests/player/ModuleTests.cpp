// The built plug-in modules as files: what they export, which shared libraries
// they need, and their LV2 description as LV2 hosts read it (lv2info).
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace
{

const std::string PluginUri = "https://quenlabs.example/plugins/valdor-sampler-player";

// Runs a shell command and collects everything it writes to standard output. A non-zero exit
// status fails the current test. If the pipe cannot be opened, the result is an empty string.
std::string Output(const std::string& command)
{
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r"))
    {
        char chunk[4096];
        // fread returns 0 at the end of the output, which ends the loop.
        while (const size_t read = fread(chunk, 1, sizeof chunk, pipe))
            text.append(chunk, read);
        EXPECT_EQ(pclose(pipe), 0) << command;
    }
    return text;
}

// Collects capture group 1 of every match into a set, so duplicates fold together and the order of
// appearance is lost. Each pattern used here has exactly one group.
std::set<std::string> Matches(const std::string& text, const std::string& pattern)
{
    std::set<std::string> found;
    const std::regex expression(pattern);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), expression); it != std::sregex_iterator();
         ++it)
        found.insert((*it)[1]);
    return found;
}

struct Module
{
    const char* format;
    const char* path;
    std::set<std::string> entryPoints;
};

// Each module is listed with the exact set of dynamic symbols it may define. The VST2 entry exists
// only when that build is configured.
const Module Modules[] = {
    {"VST3", PLAYER_VST3_MODULE, {"GetPluginFactory", "ModuleEntry", "ModuleExit"}},
    {"LV2", PLAYER_LV2_MODULE, {"lv2_descriptor", "lv2ui_descriptor"}},
#ifdef PLAYER_VST2_MODULE
    {"VST2", PLAYER_VST2_MODULE, {"VSTPluginMain"}},
#endif
};

} // namespace

// Whatever else a module holds (the engine, the framework, C++ library code)
// stays its own: a host with other plug-ins never binds one module's copies to another's.
TEST(PlayerModules, ExportExactlyTheirEntryPoints)
{
    for (const auto& module : Modules)
    {
        // "<address> <type> <name>" per defined dynamic symbol.
        const auto exported = Matches(Output(std::string("nm -D --defined-only '") + module.path + "'"),
                                      "[0-9a-f]+ \\w (\\S+)");
        // This is set equality, so an extra export fails the test as surely as a missing one.
        EXPECT_EQ(exported, module.entryPoints) << module.format;
    }
}

TEST(PlayerModules, OnlyTheStandaloneNeedsTheAudioDeviceLibrary)
{
    // Captures the library name between the brackets of each NEEDED line that readelf prints.
    const std::string neededPattern = "\\(NEEDED\\)\\s+Shared library: \\[([^\\]]+)\\]";
    for (const auto& module : Modules)
        for (const auto& library :
             Matches(Output(std::string("readelf -d '") + module.path + "'"), neededPattern))
            EXPECT_EQ(library.find("libasound"), std::string::npos) << module.format << " needs " << library;
    const auto standalone =
        Matches(Output(std::string("readelf -d '") + PLAYER_STANDALONE + "'"), neededPattern);
    // rfind at position 0 tests for a prefix, so any versioned file name that starts with
    // libasound is accepted.
    EXPECT_TRUE(std::any_of(standalone.begin(), standalone.end(),
                            [](const std::string& library) { return library.rfind("libasound", 0) == 0; }));
}

TEST(PlayerModules, Lv2DescriptionHasFiveNamedParametersALicenceAndAMailAddress)
{
    // As an LV2 host reads the bundle: lv2info writes the plug-in's statements.
    const support::TempFolder temp;
    // The module sits inside its bundle folder, and LV2_PATH is set to the bundle's parent, the
    // folder that lv2info searches for bundles.
    const fs::path bundle = fs::path(PLAYER_LV2_MODULE).parent_path();
    const std::string statements = temp.File("plugin.ttl");
    const std::string lv2Path = "LV2_PATH='" + bundle.parent_path().string() + "' ";
    // This first run only writes the statements file; its output is discarded, but Output still
    // checks its exit status.
    Output(lv2Path + "lv2info -p '" + statements + "' " + PluginUri);
    const std::string summary = Output(lv2Path + "lv2info " + PluginUri);
    EXPECT_NE(summary.find("Author Email:      mailto:support@quenlabs.example\n"), std::string::npos);
    std::stringstream read;
    read << std::ifstream(statements).rdbuf();
    const std::string text = read.str();

    const std::set<std::string> keys = {"attack", "decay", "sustain", "release", "filterCutoff"};
    std::string writable;
    // Joins every writable list into one string, so the check below sees all writable subjects
    // together.
    for (const auto& list : Matches(text, "patch#writable>((?:\\s*<[^>]*>\\s*,?)*)"))
        writable += list;
    // Each key is the part after the plug-in URI and a colon, and exactly the five parameter keys
    // must be writable.
    EXPECT_EQ(Matches(writable, "<" + PluginUri + ":(\\w+)>"), keys);
    // Either prefix form may appear, and exactly one licence statement must be present.
    EXPECT_EQ(Matches(text, "(?:doap:|doap#)license>? <([^>]+)>").size(), 1u);

    // Each parameter's own entry: its name and its range 0..1.
    std::stringstream description;
    // Reads the bundle's dsp.ttl as text rather than through lv2info, so these checks depend on
    // its formatting.
    description << std::ifstream(bundle / "dsp.ttl").rdbuf();
    const std::pair<const char*, const char*> names[] = {{"attack", "Attack"},
                                                         {"decay", "Decay"},
                                                         {"sustain", "Sustain"},
                                                         {"release", "Release"},
                                                         {"filterCutoff", "Filter Cutoff Frequency"}};
    for (const auto& [key, name] : names)
    {
        std::smatch entry;
        const std::string turtle = description.str();
        // The entry's lines follow its subject, each indented by a tab.
        const std::regex subject(std::string("\nplug:") + key + "\n((?:\t[^\n]*\n)+)");
        ASSERT_TRUE(std::regex_search(turtle, entry, subject)) << key;
        const std::string body = entry[1];
        EXPECT_NE(body.find("a lv2:Parameter ;"), std::string::npos) << key;
        EXPECT_NE(body.find(std::string("rdfs:label \"") + name + "\" ;"), std::string::npos) << key;
        EXPECT_NE(body.find("lv2:minimum 0.0 ;"), std::string::npos) << key;
        // There is no trailing " ;" here, because maximum may be the entry's last statement, which
        // Turtle ends with a full stop.
        EXPECT_NE(body.find("lv2:maximum 1.0"), std::string::npos) << key;
    }
}
