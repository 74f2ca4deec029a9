// libFuzzer driver for the EXS24 importer: each input is written as an EXS
// file into a private folder of this process, beside one small WAV file named
// "a.wav" (so that zones naming it reach the sample mapping), and imported into
// a fresh instrument whose delegate answers no question.
#include "FuzzFiles.h"

#include <ZUL/ZUL.h>

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static ZInstrument keeper; // keeps the engine worker alive between inputs
    static SilentDelegate silent;
    static const std::string path = FuzzFolder("exs") + "/input.exs";
    WriteFuzzFile(path, data, size);

    ZInstrument instrument;
    instrument.SetBypass(true);
    instrument.record.diskStreaming = 0; // memory mode: no head buffer per zone
    instrument.SetUIDelegate(&silent);
    const bool imported = instrument.LoadEXS(path);
    // A refused file changes nothing.
    if (!imported && (instrument.GetGroupCount() != 1 || instrument.GetTotalSampleCount() != 0)) std::abort();
    if (!imported && instrument.GetLastFileError().empty()) std::abort();
    instrument.SetUIDelegate(nullptr);
    return 0;
}
