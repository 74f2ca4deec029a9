#include "Commands.h"

#include "SampleLocator.h"

#include <cstdio>
#include <filesystem>

namespace valdor
{
namespace
{

// The engine's own reason, when it says more than the generic message.
std::string WithEngineReason(std::string message, const std::string& reason)
{
    if (!reason.empty() && reason != message) message += " (" + reason + ")";
    return message;
}

std::string Quoted(const std::string& path)
{
    return "'" + path + "'";
}

} // namespace

int Fail(const std::string& message)
{
    std::fprintf(stderr, "valdor: %s\n", message.c_str());
    return 1;
}

std::string EnginePath(const std::string& path)
{
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.lexically_normal().string();
}

bool LoadInstrument(ZInstrument& instrument, const std::string& path, const Arguments& arguments)
{
    const std::string enginePath = EnginePath(path);
    SampleLocator locator(instrument, arguments.samples, enginePath);
    instrument.SetUIDelegate(&locator);
    instrument.SetBypass(true);
    const bool loaded = instrument.Load(enginePath, true);
    instrument.SetBypass(false);
    instrument.SetUIDelegate(nullptr);

    if (!loaded)
    {
        std::string reason = instrument.GetLastFileError();
        std::error_code error;
        if (reason.empty() && !std::filesystem::exists(enginePath, error)) reason = "no such file";
        Fail(WithEngineReason("cannot load instrument " + Quoted(path) + ": Unable to load this instrument.",
                              reason));
        return false;
    }
    for (const std::string& skipped : locator.SkippedSamples())
        std::fprintf(stderr, "valdor: missing sample: %s\n",
                     skipped.empty() ? "(embedded data)" : skipped.c_str());
    return true;
}

// A new instrument (one "Default Group") with the EXS24 file appended, saved as a project file.
int RunImportExs(const Arguments& arguments)
{
    const std::string& in = arguments.positional[0];
    const std::string& out = arguments.positional[1];
    const std::string exsPath = EnginePath(in);
    ZInstrument instrument;
    SampleLocator locator(instrument, arguments.samples, exsPath);
    instrument.SetUIDelegate(&locator);
    instrument.SetBypass(true);
    const bool imported = instrument.LoadEXS(exsPath);
    instrument.SetBypass(false);
    instrument.SetUIDelegate(nullptr);
    if (!imported)
        return Fail(WithEngineReason("cannot import EXS24 file " + Quoted(in) +
                                         ": Unable to load this EXS24 sampler file.",
                                     instrument.GetLastFileError()));
    // The engine reports each zone before it loads it, so the locator tells which
    // zones were left out, each by the path last asked for.
    for (const std::string& skipped : locator.SkippedSamples())
        std::fprintf(stderr, "valdor: missing sample: %s\n", skipped.c_str());

    if (!instrument.Save(EnginePath(out), false))
        return Fail(
            WithEngineReason("cannot save instrument " + Quoted(out) + ": Unable to save project file.",
                             instrument.GetLastFileError()));
    return 0;
}

int RunNew(const Arguments& arguments)
{
    const std::string& out = arguments.positional[0];
    ZInstrument instrument;
    if (!instrument.Save(EnginePath(out), false))
        return Fail(
            WithEngineReason("cannot save instrument " + Quoted(out) + ": Unable to save project file.",
                             instrument.GetLastFileError()));
    return 0;
}

int RunSave(const Arguments& arguments)
{
    const std::string& in = arguments.positional[0];
    const std::string& out = arguments.positional[1];
    ZInstrument instrument;
    if (!LoadInstrument(instrument, in, arguments)) return 1;
    if (!instrument.Save(EnginePath(out), arguments.exported))
    {
        const char* what =
            arguments.exported ? "Unable to export this instrument." : "Unable to save project file.";
        return Fail(WithEngineReason("cannot save instrument " + Quoted(out) + ": " + what,
                                     instrument.GetLastFileError()));
    }
    return 0;
}

} // namespace valdor
