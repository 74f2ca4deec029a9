// libFuzzer driver for the instrument file reader: each input is written to
// one file per process, probed, and loaded both as the editor and as the player
// loads it. A refused file must leave no groups and say why; an accepted one,
// saved in its own form and loaded again, must give the same names and records.
#include "FuzzTempPath.h"

#include <ZUL/ZUL.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

void Require(bool holds, const char* what, const std::string& detail = {})
{
    if (holds) return;
    std::fprintf(stderr, "fuzz_load: %s %s\n", what, detail.c_str());
    std::abort();
}

void Append(std::vector<uint8_t>& to, const void* data, size_t size)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    to.insert(to.end(), bytes, bytes + size);
}

void Append(std::vector<uint8_t>& to, const std::string& text)
{
    Append(to, text.c_str(), text.size() + 1);
}

// Everything the file carries, in file order, as bytes.
std::vector<uint8_t> Content(const ZInstrument& instrument)
{
    std::vector<uint8_t> bytes;
    Append(bytes, instrument.name);
    Append(bytes, instrument.vendor);
    Append(bytes, &instrument.record, sizeof instrument.record);
    Append(bytes, instrument.playerSkinName);
    if (instrument.playerSkin) Append(bytes, instrument.playerSkin.get(), instrument.playerSkinSize);
    Append(bytes, instrument.playerLayoutXML);
    for (int j = 0; j < instrument.GetGroupCount(); ++j)
    {
        const ZGroup* group = instrument.GetGroup(j);
        Append(bytes, group->name);
        Append(bytes, &group->record, sizeof group->record);
        for (int k = 0; k < group->GetSampleCount(); ++k)
            Append(bytes, &group->GetSample(k)->record, sizeof(tagZUL_SampleRecord));
    }
    return bytes;
}

ZInstrument* Created()
{
    auto* created = new ZInstrument(); // one per role (and one worker) for the whole run
    created->SetBypass(true);
    return created;
}

void LoadSaveLoad(ZInstrument& instrument, ZInstrument& again, const std::string& path,
                  const std::string& copy, bool exported)
{
    if (!instrument.Load(path, exported))
    {
        Require(instrument.GetGroupCount() == 0, "a refused file left groups behind");
        Require(!instrument.GetLastFileError().empty(), "a refused file gave no reason");
        return;
    }
    // A project keeps its sample paths, so its copy lies beside it.
    if (!instrument.Save(copy, exported))
    {
        Require(!instrument.GetLastFileError().empty(), "a failed save gave no reason");
        return;
    }
    Require(again.Load(copy, exported), "a saved file did not load again:", again.GetLastFileError());
    Require(Content(again) == Content(instrument), "a saved file loaded different records");
    again.ClearInstrument();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = FuzzTempPath("load.zul");
    static const std::string copy = FuzzTempPath("load-saved.zul");
    static ZInstrument* instrument = Created();
    static ZInstrument* again = Created();
    FILE* out = fopen(path.c_str(), "wb");
    if (!out) return 0;
    fwrite(data, 1, size, out);
    fclose(out);

    std::string text;
    ZInstrument::IsOurInstrument(path, text, true);
    for (bool exported : {false, true})
    {
        LoadSaveLoad(*instrument, *again, path, copy, exported);
        instrument->ClearInstrument(); // closes an exported file's stream before the file goes
    }
    unlink(path.c_str());
    unlink(copy.c_str());
    return 0;
}
