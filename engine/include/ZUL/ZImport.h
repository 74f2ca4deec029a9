// Importing instruments of other samplers: EXS24, SFZ, SF2 SoundFonts and
// DecentSampler presets. Each import appends groups and samples to an
// instrument through the model's interface; what the model cannot express is
// listed as warnings instead of being dropped silently.
#pragma once

#include "ZULTypes.h"

#include <string>
#include <vector>

class ZInstrument;

#ifndef ZUL_PLAYER_BUILD

enum ZUL_ImportFormat : int32_t
{
    ZUL_ImportUnknown = 0,
    ZUL_ImportEXS = 1,
    ZUL_ImportSFZ = 2,
    ZUL_ImportSF2 = 3,
    ZUL_ImportDecentSampler = 4,
};

// What to import and where the sample data of a SoundFont goes.
struct ZImportRequest
{
    std::string path;
    // SF2: the folder the samples are written into as WAV files (made when missing).
    std::string sampleFolder;
    // SF2: the preset to import; a negative bank takes the file's first preset.
    int bank = -1;
    int program = 0;
};

struct ZImportPreset
{
    int bank = 0;
    int program = 0;
    std::string name;
};

// Control thread, instrument bypassed by the caller. The instrument's delegate
// sees one LoadingProgress per sample before it is loaded, and is asked
// (WhereIsSample) for sample files that are not where the file says.
class ZUL_API ZImporter
{
public:
    // The format by the file's content; the extension only tells SFZ text apart
    // from other text when the content has no header at all.
    static ZUL_ImportFormat DetectFormat(const std::string& path);
    static const char* FormatName(ZUL_ImportFormat format);

    // Appends the file's groups and samples. False, with error set and the
    // instrument unchanged, when the file cannot be read.
    bool Import(ZInstrument& instrument, const ZImportRequest& request);
    // The presets of an SF2 file, in file order.
    bool ListPresets(const std::string& path, std::vector<ZImportPreset>& presets);

    // After Import: what was not imported or imported only approximately, one line each.
    const std::vector<std::string>& GetWarnings() const { return warnings; }
    const std::string& GetError() const { return error; }

private:
    std::vector<std::string> warnings;
    std::string error;
};

#endif
