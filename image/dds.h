#pragma once

#include <cstdint>

// True for a file of more than 4 bytes that starts with "DDS ".
bool IsDds(const uint8_t* bytes, uint32_t size);
// The first surface of a DDS file in its own pixel format: a texture handle or -1.
int32_t LoadDds(const char* name, const uint8_t* bytes, uint32_t size);
