// The identity image compiled into every player module: the marker, then the
// block (ID "VdSP", name "Valdor Player", vendor "Quenlabs", blank-padded).
// The export and tools/identity-patch rewrite the block in copies of the module.
#include "identity/IdentityBlock.h"
#include "identity/IdentityMarker.h"

// clang-format off
extern "C" __attribute__((used, visibility("hidden")))
const unsigned char valdorIdentityImage[valdor::identity::MarkerSize + valdor::identity::BlockSize] = {
    VALDOR_IDENTITY_MARKER_BYTES,
    'V', 'd', 'S', 'P',                                                             // unique ID
    'V', 'a', 'l', 'd', 'o', 'r', ' ', 'P', 'l', 'a', 'y', 'e', 'r', ' ', ' ', ' ', // name
    ' ',
    'Q', 'u', 'e', 'n', 'l', 'a', 'b', 's', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', // vendor
    ' ',
};
// clang-format on
