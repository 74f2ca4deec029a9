// libFuzzer driver for the EXS24 importer: each input is written as an EXS
// file into a private folder of this process, beside one small WAV file named
// "a.wav" (so that zones naming it reach the sample mapping), and imported into
// a fresh instrument whose delegate answers no question.
#include "FuzzTempPath.h"

#include <ZUL/ZUL.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace
{

struct Silent : ZULDelegate
{
    void WhereIsSample(std::string&, char*) override {}
};

void WriteFile(const std::string& path, const void* data, size_t size)
{
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) std::abort();
    if (size > 0) std::fwrite(data, 1, size, out);
    std::fclose(out);
}

// A 16-frame mono 16-bit WAV file.
void WriteSmallWave(const std::string& path)
{
    std::vector<uint8_t> file = {'R', 'I', 'F', 'F', 68, 0, 0,   0,   'W', 'A',  'V',  'E', 'f', 'm',  't',
                                 ' ', 16,  0,   0,   0,  1, 0,   1,   0,   0x44, 0xAC, 0,   0,   0x88, 0x58,
                                 1,   0,   2,   0,   16, 0, 'd', 'a', 't', 'a',  32,   0,   0,   0};
    for (int i = 0; i < 16; ++i)
    {
        file.push_back(static_cast<uint8_t>(i * 1000));
        file.push_back(static_cast<uint8_t>((i * 1000) >> 8));
    }
    WriteFile(path, file.data(), file.size());
}

std::string folder;

void RemoveFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

const std::string& InputPath()
{
    static const std::string path = []
    {
        std::string name = FuzzTempPath("exs_XXXXXX");
        if (!mkdtemp(name.data())) std::abort();
        folder = name;
        std::atexit(RemoveFolder);
        WriteSmallWave(folder + "/a.wav");
        return folder + "/input.exs";
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static ZInstrument keeper; // keeps the engine worker alive between inputs
    static Silent silent;
    const std::string& path = InputPath();
    WriteFile(path, data, size);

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
