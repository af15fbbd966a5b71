#pragma once

#include <cstdint>

// True when the file starts with the bytes 0xFF, 0xD8.
bool IsJpeg(const uint8_t* bytes, uint32_t size);
// A colour or grey JPEG as opaque PF_XRGB8888 pixels (the fourth byte 255): a texture handle
// or -1.
int32_t LoadJpeg(const char* name, const uint8_t* bytes, uint32_t size);
