// The player export: a copy of a shipped player module (or bundle) under the
// name N of the chosen file, given its own unique ID, name and vendor, with
// the folder in which the copy looks for its instruments. The caller then
// writes the exported instrument file where the outcome says; the editor's
// export dialog and `valdor export` share this.
//
// No JUCE. Runs on whichever thread calls it (the editor's message thread,
// the command line's main thread) and keeps no state.
#pragma once

#include <filesystem>
#include <string>

namespace valdor::playerexport
{

// The player types in the order of the editor's type list; the values are the
// ids stored in the editor's settings.
enum class PlayerType
{
    none = 0, // the instrument file alone
    windows = 1,
    macVst = 2,
    macAudioUnit = 3,
    linuxVst3 = 4,
    linuxLv2 = 5,
    linuxVst2 = 6,
};

// What an unusable template is reported as.
inline constexpr const char* MissingPlayerMessage = "Cannot find Valdor Sampler Player";

// The extension the exported player (or, for none, the instrument file) carries: ".vst3", ".zul", ...
std::string ExtensionOf(PlayerType type);

// The shipped player that type copies, in templateFolder (the folder of the
// editor and of `valdor`). windows64: the 64-bit Windows module, else the 32-bit one.
std::filesystem::path TemplateOf(PlayerType type, const std::filesystem::path& templateFolder,
                                 bool windows64 = true);

// The chosen path with the type's extension appended unless it ends with it in any letter case.
std::filesystem::path CompletedPath(PlayerType type, const std::filesystem::path& chosen);

struct Request
{
    PlayerType type = PlayerType::linuxVst3;
    // Where the shipped players lie; an installed kit's lib/valdor-sampler
    // (beside the running program's bin/) is tried when the player is not there.
    std::filesystem::path templateFolder;
    std::filesystem::path chosen; // completed with CompletedPath
    bool windows64 = true;
    std::string id;     // four printable ASCII characters
    std::string name;   // UTF-8; cut to 16 bytes at a character boundary
    std::string vendor; // the same
};

struct Outcome
{
    std::string error;          // empty on success; nothing is left behind on failure
    bool missingPlayer = false; // the error is MissingPlayerMessage
    std::filesystem::path player;
    std::filesystem::path instrumentFile; // where the exported instrument goes
};

// Builds the personalised player beside the chosen path and swaps it in (an
// existing player of that name is replaced whole, so nothing stale stays in
// it); for PlayerType::none only names the instrument file.
Outcome ExportPlayer(const Request& request);

} // namespace valdor::playerexport
