#pragma once

#include <cstdint>

// True for a file of more than 14 bytes that starts with "BM" and holds at least the bytes
// its file-size field names.
bool IsBmp(const uint8_t* bytes, uint32_t size);
// Palettized 4- and 8-bit, plain 16-, 24- and 32-bit and masked 16- and 32-bit bitmaps,
// opaque unless a masked 32-bit one has an alpha mask: a texture handle or -1.
int32_t LoadBmp(const char* name, const uint8_t* bytes, uint32_t size);
