// libFuzzer driver for the SFZ, SF2 and DecentSampler importers, built once
// per format (FUZZ_INPUT_NAME names the input file, so the format's own
// extension is used): each input is written into a private folder of this
// process, beside one small WAV file named "a.wav", and imported into a fresh
// instrument whose delegate answers no question. A refused file must change
// nothing, say why, and leave no sample file written.
#include "FuzzFiles.h"

#include <ZUL/ZImport.h>
#include <ZUL/ZUL.h>

#include <cstdint>
#include <filesystem>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static ZInstrument keeper; // keeps the engine worker alive between inputs
    static SilentDelegate silent;
    static const std::string folder = FuzzFolder("import");
    static const std::string path = folder + "/" FUZZ_INPUT_NAME;
    static const std::string samples = folder + "/samples";
    WriteFuzzFile(path, data, size);
    std::error_code ignored;
    std::filesystem::remove_all(samples, ignored);

    ZInstrument instrument;
    instrument.SetBypass(true);
    instrument.record.diskStreaming = 0; // memory mode: no head buffer per sample
    instrument.SetUIDelegate(&silent);
    ZImporter importer;
    ZImportRequest request;
    request.path = path;
    request.sampleFolder = samples;
    const bool imported = importer.Import(instrument, request);
    if (!imported && (instrument.GetGroupCount() != 1 || instrument.GetTotalSampleCount() != 0)) std::abort();
    if (!imported && importer.GetError().empty()) std::abort();
    if (!imported && std::filesystem::exists(samples, ignored)) std::abort();
    instrument.SetUIDelegate(nullptr);
    return 0;
}
