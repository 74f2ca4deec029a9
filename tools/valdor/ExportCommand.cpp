// `valdor export`: the editor's export from the command line. A player of the
// chosen format is copied from the shipped players beside this program,
// personalised, and given the exported instrument file; --format zul writes
// the instrument file alone.
#include "Commands.h"

#include "identity/ExportText.h"
#include "identity/PlayerExport.h"
#include "platform/Platform.h"

#include <cstdio>
#include <filesystem>
#include <random>

namespace valdor
{
namespace
{

namespace fs = std::filesystem;
using playerexport::PlayerType;

PlayerType TypeOf(const std::string& format)
{
    if (format == "vst3") return PlayerType::linuxVst3;
    if (format == "lv2") return PlayerType::linuxLv2;
    if (format == "vst2") return PlayerType::linuxVst2;
    return PlayerType::none;
}

// Four characters from "A" to "z", like the editor's export dialog draws.
std::string RandomId()
{
    std::random_device device;
    std::uniform_int_distribution<int> draw(0, 57);
    std::string id;
    for (int i = 0; i < 4; ++i)
        id += static_cast<char>(65 + draw(device));
    return id;
}

} // namespace

int RunExport(const Arguments& arguments)
{
    const std::string& in = arguments.positional[0];
    const fs::path outFolder = EnginePath(arguments.positional[1]);
    const PlayerType type = TypeOf(arguments.format);
    const std::string id = arguments.id.value_or(RandomId());
    if (type != PlayerType::none)
        if (const std::string problem = playerexport::UniqueIdProblem(id); !problem.empty())
            return Fail("--id: " + problem);

    ZInstrument instrument;
    if (!LoadInstrument(instrument, in, arguments)) return 1;
    std::error_code error;
    fs::create_directories(outFolder, error);
    if (error)
        return Fail("cannot create the folder '" + outFolder.string() + "' (" + error.message() +
                    "); name a folder that can be written");

    // The shipped players lie beside this program.
    const fs::path program = platform::ModuleFileOf(reinterpret_cast<const void*>(&RunExport));
    const playerexport::Request request{type,
                                        program.parent_path(),
                                        outFolder / playerexport::FileNameFor(arguments.name),
                                        true,
                                        id,
                                        arguments.name,
                                        arguments.vendor};
    const playerexport::Outcome outcome = playerexport::ExportPlayer(request);
    if (!outcome.error.empty())
        return Fail(outcome.missingPlayer ? outcome.error + " beside '" + program.string() +
                                                "'; build or install the player with valdor"
                                          : outcome.error);

    const std::string instrumentFile = outcome.instrumentFile.string();
    if (!OutputIsNoInput(instrumentFile, SampleFiles(instrument))) return ExitUsage;
    if (!instrument.Save(instrumentFile, true))
    {
        // A player without its instrument is of no use: it goes too.
        if (!outcome.player.empty()) fs::remove_all(outcome.player, error);
        std::string reason = instrument.GetLastFileError();
        return Fail("cannot write the instrument file '" + instrumentFile +
                    "': Unable to export this instrument." + (reason.empty() ? "" : " (" + reason + ")"));
    }
    if (outcome.player.empty())
        std::printf("%s\n", instrumentFile.c_str());
    else
        std::printf("%s (ID %s)\n", outcome.player.string().c_str(), id.c_str());
    return 0;
}

} // namespace valdor
