/*
 * Shared helpers of the commands, plus the new, save and import-exs commands. Loading in
 * LoadInstrument and RunImportExs attaches a SampleLocator as the instrument's UI delegate and
 * sets bypass around the load, then undoes both before looking at the result, and afterwards
 * prints the samples the locator skipped. Before any save, OutputIsNoInput compares the output
 * with the files the instrument still reads and gives exit status 2 on a match. Every failure
 * prints one line through Fail, with the engine's reason added by WithEngineReason.
 */
#include "Commands.h"

#include "SampleLocator.h"

#include <cstdio>
#include <filesystem>

namespace valdor
{
std::string WithEngineReason(std::string message, const std::string& reason)
{
    // "x" with reason "no such file" gives "x (no such file)"; an empty reason or one equal to the
    // message adds nothing.
    if (!reason.empty() && reason != message) message += " (" + reason + ")";
    return message;
}

std::string Quoted(const std::string& path)
{
    return "'" + path + "'";
}

int Fail(const std::string& message)
{
    std::fprintf(stderr, "valdor: %s\n", message.c_str());
    return 1;
}

std::string EnginePath(const std::string& path)
{
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    // If absolute fails, the path is kept as typed. lexically_normal works on the text alone, so
    // "/a/b/../c" becomes "/a/c" without following links.
    return error ? path : absolute.lexically_normal().string();
}

bool LoadInstrument(ZInstrument& instrument, const std::string& path, const Arguments& arguments,
                    size_t* skipped)
{
    const std::string enginePath = EnginePath(path);
    // The locator is a local, so the delegate pointer is cleared below before the locator goes out
    // of scope.
    SampleLocator locator(instrument, arguments.samples, enginePath);
    instrument.SetUIDelegate(&locator);
    // Bypass is set off again before loaded is checked, so it is restored on failure as well.
    instrument.SetBypass(true);
    const bool loaded = instrument.Load(enginePath, true);
    instrument.SetBypass(false);
    instrument.SetUIDelegate(nullptr);

    if (!loaded)
    {
        std::string reason = instrument.GetLastFileError();
        std::error_code error;
        // The error_code form of exists does not throw; the fallback reason is used only when the
        // engine gave none.
        if (reason.empty() && !std::filesystem::exists(enginePath, error)) reason = "no such file";
        Fail(WithEngineReason("cannot load instrument " + Quoted(path) + ": Unable to load this instrument.",
                              reason));
        return false;
    }
    const std::vector<std::string> missing = locator.SkippedSamples();
    for (const std::string& sample : missing)
        std::fprintf(stderr, "valdor: missing sample: %s\n",
                     sample.empty() ? "(embedded data)" : sample.c_str());
    // skipped is optional; a null pointer only skips the count.
    if (skipped) *skipped = missing.size();
    return true;
}

std::vector<InputFile> SampleFiles(const ZInstrument& instrument)
{
    std::vector<InputFile> files;
    for (int g = 0; g < instrument.GetGroupCount(); ++g)
    {
        const ZGroup* group = instrument.GetGroup(g);
        for (int s = 0; s < group->GetSampleCount(); ++s)
        {
            ZSoundFile* source = group->GetSample(s)->GetSoundFile();
            // Embedded samples are read from the instrument file itself.
            if (source && !dynamic_cast<ZEmbeddedSoundFile*>(source))
                files.push_back({"sample file", source->GetFilename()});
        }
    }
    return files;
}

bool OutputIsNoInput(const std::string& output, const std::vector<InputFile>& inputs)
{
    for (const InputFile& input : inputs)
    {
        std::error_code error; // a file that does not exist is nobody's input
        // A missing file, such as an output not yet written, sets error and is skipped, so it can
        // never clash.
        if (!std::filesystem::equivalent(output, input.path, error) || error) continue;
        std::fprintf(stderr, "valdor: cannot write %s: it is the %s %s; name another output file\n",
                     Quoted(output).c_str(), input.role.c_str(), Quoted(input.path).c_str());
        return false;
    }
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

    std::vector<InputFile> inputs = SampleFiles(instrument);
    inputs.push_back({"EXS24 file", in});
    // ExitUsage is 2: nothing has been written yet.
    if (!OutputIsNoInput(out, inputs)) return ExitUsage;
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
    // A new instrument is saved as it is, as a project file rather than an export.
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
    size_t missing = 0;
    // LoadInstrument has already printed the reason, so only the status is returned.
    if (!LoadInstrument(instrument, in, arguments, &missing)) return 1;
    // Saving onto the instrument itself is allowed: the file is replaced only when complete.
    if (!OutputIsNoInput(out, SampleFiles(instrument))) return ExitUsage;
    // Any missing sample stops the save unless --drop-missing is given, and the output stays
    // untouched.
    if (missing > 0 && !arguments.dropMissing)
        return Fail("nothing was written to " + Quoted(out) + ": " + std::to_string(missing) +
                    (missing == 1 ? " sample is" : " samples are") +
                    " missing; --samples DIR relinks them, --drop-missing saves without them");
    // exported is also on when the output ends in .zul, set while parsing.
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
