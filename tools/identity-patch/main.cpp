// valdor-identity: shows or rewrites the identity block (unique ID, name,
// vendor) of a player module, as the editor's export does for a copied player.
//
//   valdor-identity show MODULE
//   valdor-identity set MODULE --id ABCD --name NAME --vendor VENDOR [--output COPY]
#include "identity/IdentityBlock.h"
#include "identity/IdentityMarker.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{

// The marker bytes come from a shared macro, so this tool searches for the same bytes that the
// module carries.
const uint8_t Marker[valdor::identity::MarkerSize] = {VALDOR_IDENTITY_MARKER_BYTES};

int Usage()
{
    std::fprintf(stderr,
                 "usage: valdor-identity show MODULE\n"
                 "       valdor-identity set MODULE --id ABCD --name NAME --vendor VENDOR [--output COPY]\n");
    return 2;
}

int Fail(const std::string& message)
{
    std::fprintf(stderr, "valdor-identity: %s\n", message.c_str());
    return 1;
}

// The temporary file sits beside the target, so the rename stays within one folder; when the
// target's status can be read, its permissions are copied to the replacement.
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    // Write beside the target, then replace it, so that a failure leaves the old file.
    const std::string temporary = path + ".identity-tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) return false;
    }
    std::error_code error;
    const auto permissions = std::filesystem::status(path, error).permissions();
    if (!error) std::filesystem::permissions(temporary, permissions, error);
    // The rename reuses error, so the result reflects the rename alone; on success the old file is
    // replaced in one step.
    std::filesystem::rename(temporary, path, error);
    return !error;
}

} // namespace

int main(int argc, char** argv)
{
    using namespace valdor::identity;
    if (argc < 3) return Usage();
    const std::string command = argv[1];
    const std::string module = argv[2];

    // The module is read whole before the command is checked, so an unreadable module fails even
    // for an unknown command.
    auto image = ReadFileBytes(module);
    if (!image) return Fail("cannot read '" + module + "'");

    if (command == "show")
    {
        const auto markers = FindMarkers(image->data(), image->size(), Marker);
        // Exactly one marker is required; with none or several, which block to read or change
        // would be ambiguous.
        if (markers.size() != 1)
            return Fail("'" + module + "' holds " + std::to_string(markers.size()) + " identity blocks");
        // The block starts immediately after the marker, and its parser gets only the bytes that
        // remain.
        const size_t at = markers.front() + MarkerSize;
        const auto identity = ParseBlock(image->data() + at, image->size() - at);
        std::printf("id: %s\nname: %s\nvendor: %s\nvst3 processor: %s\nvst3 controller: %s\n",
                    FourCharText(identity.uniqueId).c_str(), identity.name.c_str(), identity.vendor.c_str(),
                    HexText(Vst3ClassId(false, identity.uniqueId, identity.name)).c_str(),
                    HexText(Vst3ClassId(true, identity.uniqueId, identity.name)).c_str());
        return 0;
    }
    if (command != "set") return Usage();

    // output defaults to the module itself, so without --output the module is patched in place.
    std::string id, name, vendor, output = module;
    bool haveId = false, haveName = false, haveVendor = false;
    // Options come in pairs, and a repeated option keeps its last value. With argc 10 the loop
    // reads pairs at 3, 5 and 7 and leaves argv[9] unread, which the odd-count check below
    // rejects.
    for (int i = 3; i + 1 < argc; i += 2)
    {
        const std::string option = argv[i];
        const std::string value = argv[i + 1];
        if (option == "--id")
            id = value, haveId = true;
        else if (option == "--name")
            name = value, haveName = true;
        else if (option == "--vendor")
            vendor = value, haveVendor = true;
        else if (option == "--output")
            output = value;
        else
            return Usage();
    }
    if ((argc - 3) % 2 != 0 || !haveId || !haveName || !haveVendor) return Usage();
    if (id.empty() || id.size() > 4) return Fail("the unique ID takes 1 to 4 characters");
    // Sizes are counted in bytes, so a multibyte UTF-8 name reaches the limit sooner than its
    // character count suggests.
    if (name.size() > TextFieldSize || vendor.size() > TextFieldSize)
        return Fail("name and vendor take at most 16 bytes each");

    // PatchImage changes the image in memory and returns an empty string on success; the file on
    // disk is written only after that.
    const std::string error = PatchImage(*image, Marker, id, name, vendor);
    if (!error.empty()) return Fail("'" + module + "': " + error);
    if (!WriteFile(output, *image)) return Fail("cannot write '" + output + "'");
    return 0;
}
