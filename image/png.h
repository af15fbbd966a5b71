#pragma once

#include <cstdint>

// True when the file starts with the 8-byte PNG signature.
bool IsPng(const uint8_t* bytes, uint32_t size);
// An 8-bit grey or palette, RGB or RGBA PNG as 32-bit pixels: a texture handle or -1.
int32_t LoadPng(const char* name, const uint8_t* bytes, uint32_t size);
