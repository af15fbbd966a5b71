#pragma once

#include <cstdint>
#include <vector>

class Image;

// A8R8G8B8 pixels (bytes blue, green, red, alpha; rows top first, no gaps) as PNG bytes:
// with their alpha channel when keepAlpha is set, otherwise opaque RGB. Empty on failure.
std::vector<uint8_t> EncodePng(const uint8_t* pixels, uint32_t width, uint32_t height, bool keepAlpha);

// Level 0 of an Image as PNG bytes, with an alpha channel only when some pixel is not opaque.
// Empty when the picture cannot be decoded.
std::vector<uint8_t> EncodeImagePng(Image& image);
