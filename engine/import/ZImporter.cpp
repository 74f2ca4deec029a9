// ZImporter: recognises a foreign instrument file by its content and hands it
// to the importer of its format.
#include "ZUL/ZImport.h"

#include "ZUL/ZInstrument.h"
#include "ZUL/ZULUtil.h"
#include "import/ZImportFiles.h"
#include "import/ZImporters.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <string_view>

namespace
{

// Only this many leading bytes are examined, so a marker that first appears later in the file is
// not seen; an SFZ file with a longer opening comment then relies on the extension check.
constexpr size_t SniffBytes = 4096;

// Compares the path's last extension without regard to case, so the expected extension must be
// given in lower case with its dot: "Piano.SFZ" yields ".sfz" and matches.
bool HasExtension(const std::string& path, std::string_view extension)
{
    std::string actual = std::filesystem::path(path).extension().string();
    std::transform(actual.begin(), actual.end(), actual.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return actual == extension;
}

} // namespace

// The checks run in a fixed order and the first match wins: the SF2 RIFF signature, then the EXS24
// header bytes, then the DecentSampler tag, then the SFZ headers, and last the .sfz extension. A
// missing or non-regular file is always Unknown.
ZUL_ImportFormat ZImporter::DetectFormat(const std::string& path)
{
    if (!foreign::IsRegularFile(path)) return ZUL_ImportUnknown;
    FILE* stream = ZULUtil::OpenFile(path, false);
    if (!stream) return ZUL_ImportUnknown;
    // A short file leaves read below the buffer size, and text spans only the bytes read, so each
    // binary check first requires enough bytes for its offsets; a 10-byte file skips both.
    std::array<char, SniffBytes> head{};
    const size_t read = fread(head.data(), 1, head.size(), stream);
    fclose(stream);
    const std::string_view text(head.data(), read);

    if (read >= 12 && text.substr(0, 4) == "RIFF" && text.substr(8, 4) == "sfbk") return ZUL_ImportSF2;
    // The EXS24 header chunk's byte-order mark, in either byte order.
    if (read >= 20 && (text.substr(16, 4) == "SOBT" || text.substr(16, 4) == "TBOS" ||
                       text.substr(17, 3) == "BOS" || text.substr(16, 3) == "SOB"))
        return ZUL_ImportEXS;
    // Tested before the SFZ headers, so a DecentSampler file that also contains "<group>" is still
    // taken as DecentSampler.
    if (text.find("<DecentSampler") != std::string_view::npos) return ZUL_ImportDecentSampler;
    for (const char* header :
         {"<region>", "<group>", "<control>", "<global>", "<master>", "#include", "#define"})
        if (text.find(header) != std::string_view::npos) return ZUL_ImportSFZ;
    // An SFZ file may begin with long comments; its name tells it then.
    if (HasExtension(path, ".sfz") && text.find('\0') == std::string_view::npos) return ZUL_ImportSFZ;
    return ZUL_ImportUnknown;
}

// Every value outside the four known formats, Unknown included, gives "unknown".
const char* ZImporter::FormatName(ZUL_ImportFormat format)
{
    switch (format)
    {
    case ZUL_ImportEXS:
        return "EXS24";
    case ZUL_ImportSFZ:
        return "SFZ";
    case ZUL_ImportSF2:
        return "SF2";
    case ZUL_ImportDecentSampler:
        return "DecentSampler";
    default:
        return "unknown";
    }
}

// Warnings and error are reset first so they describe only this call. The format is detected again
// from the path rather than taken from the request.
bool ZImporter::Import(ZInstrument& instrument, const ZImportRequest& request)
{
    warnings.clear();
    error.clear();
    const ZUL_ImportFormat format = DetectFormat(request.path);
    bool imported = false;
    switch (format)
    {
    case ZUL_ImportEXS:
        imported = instrument.LoadEXS(request.path);
        // The instrument loads EXS24 files itself, so on failure its own last file error becomes
        // the message.
        if (!imported) error = instrument.GetLastFileError();
        break;
    case ZUL_ImportSFZ:
        imported = foreign::ImportSfz(instrument, request.path, warnings, error);
        break;
    case ZUL_ImportSF2:
        imported = foreign::ImportSf2(instrument, request, warnings, error);
        break;
    case ZUL_ImportDecentSampler:
        imported = foreign::ImportDecentSampler(instrument, request.path, warnings, error);
        break;
    default:
        // Separates a readable file of no known format from a path that is missing or is not a
        // regular file.
        error = foreign::IsRegularFile(request.path)
                    ? "This is neither an SFZ, SF2, DecentSampler nor EXS24 instrument file."
                    : "The file cannot be opened.";
        break;
    }
    // A failed import always leaves a non-empty error, even when an importer returned false
    // without setting one.
    if (!imported && error.empty()) error = "The file cannot be read.";
    return imported;
}

// Only SF2 files have presets. The list and error are cleared first, so a failure leaves an empty
// list; warnings are not touched.
bool ZImporter::ListPresets(const std::string& path, std::vector<ZImportPreset>& presets)
{
    error.clear();
    presets.clear();
    if (DetectFormat(path) != ZUL_ImportSF2)
    {
        error = "This is not an SF2 SoundFont file.";
        return false;
    }
    return foreign::ListSf2Presets(path, presets, error);
}
