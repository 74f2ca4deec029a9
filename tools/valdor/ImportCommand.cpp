// `valdor import`: an SFZ, SF2, DecentSampler or EXS24 instrument imported
// into a new instrument (one "Default Group" before it) and saved as a project
// file; `--list-presets` lists a SoundFont's presets instead.
#include "Commands.h"
#include "SampleLocator.h"

#include <ZUL/ZImport.h>

#include <cstdio>
#include <filesystem>

namespace fs = std::filesystem;

namespace valdor
{
namespace
{

// Prints each preset as "BANK:PROGRAM NAME", one per line on standard output, in the order the
// importer returns them.
int ListPresets(const std::string& path)
{
    ZImporter importer;
    std::vector<ZImportPreset> presets;
    if (!importer.ListPresets(EnginePath(path), presets))
        return Fail(WithEngineReason("cannot list the presets of " + Quoted(path), importer.GetError()));
    for (const ZImportPreset& preset : presets)
        std::printf("%d:%d %s\n", preset.bank, preset.program, preset.name.c_str());
    return 0;
}

// Where a SoundFont's samples go unless --sample-folder says: "NAME Samples" beside the project.
std::string SampleFolder(const Arguments& arguments, const std::string& out)
{
    if (arguments.sampleFolder) return EnginePath(*arguments.sampleFolder);
    const fs::path project = EnginePath(out);
    // For OUT "songs/Piano.qd2" the folder is "songs/Piano Samples".
    return (project.parent_path() / (project.stem().string() + " Samples")).string();
}

} // namespace

int RunImport(const Arguments& arguments)
{
    const std::string& in = arguments.positional[0];
    // Returns before positional[1] is read, so OUT is not needed with --list-presets.
    if (arguments.listPresets) return ListPresets(in);
    const std::string& out = arguments.positional[1];
    const std::string inPath = EnginePath(in);
    const ZUL_ImportFormat format = ZImporter::DetectFormat(inPath);
    // EXS24 files are handled by RunImportExs with the same arguments, so its own rules apply to
    // them.
    if (format == ZUL_ImportEXS) return RunImportExs(arguments);
    // For example, --preset with an SFZ file fails with "... is an SFZ file" (the format's name),
    // and with an unrecognised file it fails with "no instrument file valdor can import".
    if (arguments.preset && format != ZUL_ImportSF2)
        return Fail("--preset chooses a preset of an SF2 file; " + Quoted(in) + " is " +
                    (format == ZUL_ImportUnknown
                         ? std::string("no instrument file valdor can import")
                         : std::string("an ") + ZImporter::FormatName(format) + " file"));
    const std::string role = std::string(ZImporter::FormatName(format)) + " file";
    // Checked before anything is written: an SF2 import writes its samples.
    if (!OutputIsNoInput(out, {{role, in}})) return ExitUsage;

    ZImportRequest request;
    request.path = inPath;
    // Only an SF2 import is given a sample folder.
    if (format == ZUL_ImportSF2) request.sampleFolder = SampleFolder(arguments, out);
    if (arguments.preset) std::tie(request.bank, request.program) = *arguments.preset;

    ZInstrument instrument;
    ZImporter importer;
    // The locator is the instrument's delegate only while the import runs; it is cleared
    // afterwards because the locator is destroyed before the instrument.
    SampleLocator locator(instrument, arguments.samples, inPath);
    instrument.SetUIDelegate(&locator);
    instrument.SetBypass(true);
    const bool imported = importer.Import(instrument, request);
    instrument.SetBypass(false);
    instrument.SetUIDelegate(nullptr);
    if (!imported) return Fail(WithEngineReason("cannot import " + Quoted(in), importer.GetError()));
    for (const std::string& warning : importer.GetWarnings())
        std::fprintf(stderr, "valdor: %s\n", warning.c_str());
    for (const std::string& skipped : locator.SkippedSamples())
        std::fprintf(stderr, "valdor: missing sample: %s\n", skipped.c_str());

    // The second check covers the sample files the import brought in, so OUT cannot replace any of
    // them either.
    std::vector<InputFile> inputs = SampleFiles(instrument);
    inputs.push_back({role, in});
    if (!OutputIsNoInput(out, inputs)) return ExitUsage;
    if (!instrument.Save(EnginePath(out), false))
        return Fail(
            WithEngineReason("cannot save instrument " + Quoted(out) + ": Unable to save project file.",
                             instrument.GetLastFileError()));
    return 0;
}

} // namespace valdor
