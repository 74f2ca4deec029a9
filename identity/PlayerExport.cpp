/*
 * Makes a personalised copy of a shipped player for a chosen path. ExportPlayer checks the request
 * and finds the template, first in the request's folder and then in the installed kit's. Build
 * assembles the copy in a hidden ".<name>.export-new" beside the target, and Swap moves it into
 * place. Mac bundles get their resource file and property list patched. Every other type gets the
 * identity block in its module rewritten and read back, and LV2 bundles get their Turtle files
 * rewritten as well. Each step returns an error text that is empty on success, and any failure
 * removes the staged copy.
 */
#include "identity/PlayerExport.h"

#include "identity/ExportText.h"
#include "identity/IdentityBlock.h"
#include "identity/IdentityMarker.h"
#include "identity/PlayerBundle.h"
#include "platform/Platform.h"

#include <algorithm>
#include <fstream>

namespace valdor::playerexport
{
namespace fs = std::filesystem;

namespace
{

// The byte sequence that precedes the identity block in a player module; PatchModule requires
// exactly one occurrence of it.
const uint8_t Marker[identity::MarkerSize] = {VALDOR_IDENTITY_MARKER_BYTES};

// Module file name of the Linux templates (bundled or not).
constexpr const char* LinuxModule = "TAV64.so";

// Bundle types are folders, copied with CopyBundle; the Windows and Linux VST2 players are single
// module files.
bool IsBundle(PlayerType type)
{
    return type == PlayerType::linuxVst3 || type == PlayerType::linuxLv2 || type == PlayerType::macVst ||
           type == PlayerType::macAudioUnit;
}

bool IsMac(PlayerType type)
{
    return type == PlayerType::macVst || type == PlayerType::macAudioUnit;
}

// Where a bundle keeps its module, relative to the bundle; the player looks
// for its instruments beside its module.
fs::path ModuleFolder(PlayerType type)
{
    // Only the VST3 bundle keeps its module in a subfolder; an LV2 bundle keeps it at its root, so
    // the empty path leaves the module directly under the bundle.
    if (type == PlayerType::linuxVst3) return fs::path("Contents") / "x86_64-linux";
    return {};
}

std::string ModuleExtension(PlayerType type)
{
    // Every non-Windows player that reaches the module patch is a Linux one, so ".so" covers all
    // of them.
    return type == PlayerType::windows ? ".dll" : ".so";
}

bool WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes)
{
    // Truncating the existing file keeps its permissions (the execute bits).
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // The stream's state after the write tells whether both the open and the write succeeded.
    return static_cast<bool>(out);
}

// Rewrites the identity block of the copied module and reads the file back:
// a copy that still shows the stock identity would be a second plug-in with
// the stock player's ID. stock receives the identity the template carried.
std::string PatchModule(const fs::path& module, const Request& request, const std::string& name,
                        const std::string& vendor, identity::PluginIdentity& stock)
{
    // The module is patched in memory as a whole image and written back in one go.
    auto image = identity::ReadFileBytes(module.string());
    if (!image) return "cannot read the copied module";
    const auto markers = identity::FindMarkers(image->data(), image->size(), Marker);
    // The template's identity is parsed only when the marker is unique and at least one byte
    // follows it; otherwise stock keeps its default value.
    if (markers.size() == 1 && markers[0] + identity::MarkerSize < image->size())
        stock = identity::ParseBlock(image->data() + markers[0] + identity::MarkerSize,
                                     image->size() - markers[0] - identity::MarkerSize);
    // PatchImage reports a non-empty problem for a module it cannot personalise, for example one
    // without a usable marker.
    const std::string problem = identity::PatchImage(*image, Marker, request.id, name, vendor);
    if (!problem.empty()) return "the module is not a player that can be personalised (" + problem + ")";
    if (!WriteBytes(module, *image)) return "cannot write the copied module";

    // The check reads the file again instead of trusting the in-memory image, so a write that left
    // the stock bytes on disk is caught.
    const auto written = identity::ReadFileBytes(module.string());
    const auto block = identity::FormatBlock(request.id, name, vendor);
    const auto found =
        written ? identity::FindMarkers(written->data(), written->size(), Marker) : std::vector<size_t>{};
    // Passes only when the file has exactly one marker and the bytes right after it equal the
    // newly formatted block.
    const bool readBack =
        found.size() == 1 && found[0] + identity::MarkerSize + block.size() <= written->size() &&
        std::equal(block.begin(), block.end(),
                   written->begin() + static_cast<std::ptrdiff_t>(found[0] + identity::MarkerSize));
    return readBack ? std::string() : "the copied module cannot be read back with its new identity";
}

// Copies a bundle folder, leaving out instrument folders (the stock player's
// instruments are not the exported player's).
bool CopyBundle(const fs::path& from, const fs::path& to, std::error_code& error)
{
    // The parent of to must already exist; an error here stops the copy before any file is
    // written.
    fs::create_directory(to, error);
    if (error) return false;
    // Recurses into subfolders, so a folder with the ".instruments" extension is left out at any
    // depth.
    for (const auto& entry : fs::directory_iterator(from, error))
    {
        const fs::path target = to / entry.path().filename();
        if (entry.is_directory(error))
        {
            if (entry.path().extension() == ".instruments") continue;
            if (!CopyBundle(entry.path(), target, error)) return false;
        }
        else if (!fs::copy_file(entry.path(), target, error))
            return false;
    }
    // The iterator reports its own failures through error, so a listing that stopped early also
    // counts as a failed copy.
    return !error;
}

bool IsSameOrInside(const fs::path& target, const fs::path& source)
{
    std::error_code error;
    // The source must exist to be canonical; any error makes the function answer false.
    const fs::path sourceReal = fs::canonical(source, error);
    if (error) return false;
    // The target may not exist yet, so only its existing leading part is resolved.
    const fs::path targetReal = fs::weakly_canonical(target, error);
    if (error) return false;
    // Compares path components, not characters. For example, a source of /a/b matches a target of
    // /a/b/c, but not a target of /a/bc.
    auto [sourceEnd, targetAt] =
        std::mismatch(sourceReal.begin(), sourceReal.end(), targetReal.begin(), targetReal.end());
    return sourceEnd == sourceReal.end();
}

// Puts staged in the place of target. An existing target is moved aside
// first and removed once the new one is in place (restored if that fails).
std::string Swap(const fs::path& staged, const fs::path& target)
{
    std::error_code error;
    // The old copy is kept under a hidden name in the same folder, so both renames stay inside one
    // directory.
    const fs::path aside = target.parent_path() / ("." + target.filename().string() + ".export-old");
    // Clears a leftover from an earlier export, so the rename aside does not collide with it.
    fs::remove_all(aside, error);
    // symlink_status counts a dangling symbolic link as an existing entry, so it too is moved
    // aside.
    const bool existed = fs::symlink_status(target, error).type() != fs::file_type::not_found;
    if (existed)
    {
        fs::rename(target, aside, error);
        if (error) return "cannot replace '" + target.string() + "' (" + error.message() + ")";
    }
    // The staged copy was built in the target's folder, so this rename puts the whole new player
    // in place in one step.
    fs::rename(staged, target, error);
    if (error)
    {
        const std::string reason = error.message();
        // Puts the old player back so that a failed move leaves the target as it was.
        if (existed) fs::rename(aside, target, error);
        return "cannot move the new player to '" + target.string() + "' (" + reason + ")";
    }
    // The old player is removed only after the new one is in place.
    if (existed) fs::remove_all(aside, error);
    return {};
}

// Copies the template into staged and personalises it; fills outcome's
// instrument folder relative to the bundle (or beside the file).
std::string Build(const Request& request, const fs::path& source, const fs::path& staged,
                  const std::string& stem)
{
    // Name and vendor are cut at a UTF-8 character boundary to the identity block's field size;
    // the same cut texts go into the module and into the LV2 and Mac files.
    const std::string name = CutUtf8(request.name, identity::TextFieldSize);
    const std::string vendor = CutUtf8(request.vendor, identity::TextFieldSize);
    std::error_code error;
    // Mac bundles are personalised through their resource file and property list only; their
    // module is not patched here.
    if (IsMac(request.type))
    {
        if (!CopyBundle(source, staged, error)) return "cannot copy the player (" + error.message() + ")";
        return PatchMacBundle(staged, stem, request.id, name, vendor);
    }

    fs::path module = staged;
    if (IsBundle(request.type))
    {
        if (!CopyBundle(source, staged, error)) return "cannot copy the player (" + error.message() + ")";
        // The module takes the name of the chosen file. For example, a target "Piano.vst3" gets
        // the module Contents/x86_64-linux/Piano.so.
        module = staged / ModuleFolder(request.type) / (stem + ModuleExtension(request.type));
        // Every Linux bundle template ships its module as LinuxModule, so that is the file
        // renamed.
        fs::rename(staged / ModuleFolder(request.type) / LinuxModule, module, error);
        if (error) return "cannot rename the player's module (" + error.message() + ")";
        // The empty instrument folder sits beside the module, where the player looks for its
        // instruments; the template's own ones were left out by CopyBundle.
        fs::create_directory(module.parent_path() / (stem + ".instruments"), error);
        if (error) return "cannot create the instrument folder (" + error.message() + ")";
    }
    else if (!fs::copy_file(source, staged, error))
        return "cannot copy the player (" + error.message() + ")";

    // PatchModule fills stock from the template's block, and RewriteLv2Bundle needs it to find the
    // old URIs and names in the Turtle files.
    identity::PluginIdentity stock;
    if (std::string problem = PatchModule(module, request, name, vendor, stock); !problem.empty())
        return problem;
    if (request.type != PlayerType::linuxLv2) return {};
    // The copy's identity is produced by formatting and parsing the block, so it matches the bytes
    // written into the module exactly.
    const auto block = identity::FormatBlock(request.id, name, vendor);
    return RewriteLv2Bundle(staged, module.filename().string(), stock,
                            identity::ParseBlock(block.data(), block.size()));
}

// An installed kit keeps its shipped players in its own library folder
// (VALDOR_INSTALL_PRIVATE_DIR under the prefix), not beside the programs in bin/.
fs::path InstalledTemplateFolder()
{
    // Locates the file that holds this code, that is, the running editor or command-line program.
    const fs::path program = platform::ModuleFileOf(reinterpret_cast<const void*>(&InstalledTemplateFolder));
    // Goes two levels up, from the program to bin/ to the prefix. For example, /usr/bin/valdor
    // leads to /usr/ followed by the private folder.
    return program.parent_path().parent_path() / VALDOR_INSTALL_PRIVATE_DIR;
}

} // namespace

std::string ExtensionOf(PlayerType type)
{
    switch (type)
    {
    case PlayerType::windows:
        return ".dll";
    case PlayerType::macVst:
        return ".vst";
    case PlayerType::macAudioUnit:
        return ".component";
    case PlayerType::linuxVst3:
        return ".vst3";
    case PlayerType::linuxLv2:
        return ".lv2";
    case PlayerType::linuxVst2:
        return ".so";
    case PlayerType::none:
    default:
        return ".zul";
    }
}

fs::path TemplateOf(PlayerType type, const fs::path& templateFolder, bool windows64)
{
    switch (type)
    {
    case PlayerType::windows:
        // windows64 affects only the Windows template; every other type ignores it.
        return templateFolder / (windows64 ? "TAV64.dll" : "TAV.dll");
    case PlayerType::macVst:
    case PlayerType::macAudioUnit:
        return templateFolder / "TAV.component";
    case PlayerType::linuxVst3:
        return templateFolder / "TAV64.vst3";
    case PlayerType::linuxLv2:
        return templateFolder / "TAV64.lv2";
    case PlayerType::linuxVst2:
        return templateFolder / LinuxModule;
    case PlayerType::none:
    default:
        return {};
    }
}

fs::path CompletedPath(PlayerType type, const fs::path& chosen)
{
    // The extension is appended unless the chosen path already ends with it in any letter case.
    return WithExtension(chosen.string(), ExtensionOf(type));
}

Outcome ExportPlayer(const Request& request)
{
    Outcome outcome;
    const fs::path target = CompletedPath(request.type, request.chosen);
    // Without a player, nothing is checked or copied; the instrument file simply goes to the
    // completed path.
    if (request.type == PlayerType::none)
    {
        outcome.instrumentFile = target;
        return outcome;
    }
    const fs::path folder = target.parent_path();
    const std::string stem = target.stem().string();
    fs::path source = TemplateOf(request.type, request.templateFolder, request.windows64);
    // Returns a copy of outcome with the error set, so every failure message names the target and
    // ends with a full stop.
    auto fail = [&](const std::string& reason)
    {
        outcome.error = "Cannot export the player '" + target.string() + "': " + reason + ".";
        return outcome;
    };

    if (const std::string problem = UniqueIdProblem(request.id); !problem.empty()) return fail(problem);
    // A name that is empty, or only spaces after the cut, is refused.
    if (CutUtf8(request.name, identity::TextFieldSize).find_first_not_of(' ') == std::string::npos)
        return fail("the plug-in name is empty; enter a name");
    std::error_code error;
    // Bundles must be folders and file players regular files; for example, a folder with a ".dll"
    // name is not used as a Windows template.
    auto usable = [&](const fs::path& path)
    { return IsBundle(request.type) ? fs::is_directory(path, error) : fs::is_regular_file(path, error); };
    // The installed kit's folder is tried only when the request's folder holds no usable template.
    if (!usable(source)) source = TemplateOf(request.type, InstalledTemplateFolder(), request.windows64);
    if (!usable(source))
    {
        outcome.error = MissingPlayerMessage;
        outcome.missingPlayer = true;
        return outcome;
    }
    // Both directions are checked, so the export can neither overwrite the template nor place the
    // copy inside it, and the target cannot be a folder that contains the template.
    if (IsSameOrInside(target, source) || IsSameOrInside(source, target))
        return fail("that is the player the export copies; choose another name or folder");
    if (!fs::is_directory(folder, error)) return fail("the folder does not exist; choose an existing folder");

    // The staged copy is hidden and lies beside the target, on the same file system, so that Swap
    // can rename it into place.
    const fs::path staged = folder / ("." + target.filename().string() + ".export-new");
    // Removes a staged copy left by an interrupted export, since the bundle copy needs to create
    // its folder anew.
    fs::remove_all(staged, error);
    if (std::string problem = Build(request, source, staged, stem); !problem.empty())
    {
        fs::remove_all(staged, error);
        return fail(problem);
    }
    if (std::string problem = Swap(staged, target); !problem.empty())
    {
        fs::remove_all(staged, error);
        return fail(problem);
    }

    outcome.player = target;
    // Each bundle kind keeps its instruments where its player looks for them: inside Resources for
    // Mac, and in the folder created by Build beside the module for Linux.
    if (IsMac(request.type))
        outcome.instrumentFile = target / "Contents" / "Resources" / (stem + ".zul");
    else if (IsBundle(request.type))
        outcome.instrumentFile =
            target / ModuleFolder(request.type) / (stem + ".instruments") / (stem + ".zul");
    else
    {
        // File players look beside themselves, so the folder is created next to the exported file,
        // and an existing folder is kept.
        const fs::path instruments = folder / (stem + ".instruments");
        fs::create_directories(instruments, error);
        if (error) return fail("cannot create the instrument folder '" + instruments.string() + "'");
        outcome.instrumentFile = instruments / (stem + ".zul");
    }
    return outcome;
}

} // namespace valdor::playerexport
