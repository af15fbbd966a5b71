#pragma once

#include <cstdint>

// True when the file starts with the 8-byte PNG signature.
bool IsPng(const uint8_t* bytes, uint32_t size);
// A PNG of any colour type and bit depth as PF_ARGB8888 pixels in its true colours, opaque
// unless it carries alpha or a transparency chunk: a texture handle or -1.
int32_t LoadPng(const char* name, const uint8_t* bytes, uint32_t size);
