// The 16 bytes that precede the identity block in a player module. The module
// holds them exactly once (in its identity image), so the bytes are given as a
// macro: code that searches for them must not add a second copy to the module.
#pragma once

#define VALDOR_IDENTITY_MARKER_BYTES                                                                         \
    0x9c, 0x51, 0x56, 0x61, 0x6c, 0x64, 0x6f, 0x72, 0x2d, 0x49, 0x44, 0x2d, 0xa7, 0x3e, 0x01, 0xe4
