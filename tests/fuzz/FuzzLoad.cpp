// libFuzzer driver for the instrument file reader: each input is written to
// one file per process, probed, and loaded both as the editor and as the player
// loads it.
#include "platform/Platform.h"

#include <ZUL/ZUL.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = "/tmp/valdor_fuzz_load_" + std::to_string(platform::ProcessId()) + ".zul";
    static ZInstrument* instrument = []
    {
        auto* created = new ZInstrument(); // one instrument (and worker) for the whole run
        created->SetBypass(true);
        return created;
    }();
    FILE* out = fopen(path.c_str(), "wb");
    if (!out) return 0;
    fwrite(data, 1, size, out);
    fclose(out);

    std::string text;
    ZInstrument::IsOurInstrument(path, text, true);
    instrument->Load(path, false);
    instrument->Load(path, true);
    instrument->ClearInstrument(); // closes an exported file's stream before the file goes
    unlink(path.c_str());
    return 0;
}
