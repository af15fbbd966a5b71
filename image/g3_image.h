#pragma once

#include <cstdint>

// True when the characters at offset 38 are "g3img" without regard to case.
bool IsG3Image(const uint8_t* bytes, uint32_t size);
// The largest mip level of a DXT-compressed Gothic 3 image: a texture handle or -1.
int32_t LoadG3Image(const char* name, const uint8_t* bytes, uint32_t size);
