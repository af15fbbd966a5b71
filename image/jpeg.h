#pragma once

#include "image/image_reader.h"

#include <cstdint>

// True when the file starts with the bytes 0xFF, 0xD8.
bool IsJpeg(const uint8_t* bytes, uint32_t size);
// IsJpeg, saying in error what does not fit.
bool RecogniseJpeg(const uint8_t* bytes, uint32_t size, LoadError& error);
// The format and size DecodeJpeg gives the file, from the header libjpeg reads.
bool ReadJpegHeader(const uint8_t* bytes, uint32_t size, PictureHeader& header, LoadError& error);
// A colour or grey JPEG as opaque PF_XRGB8888 pixels (the fourth byte 255), at the reduced
// scale the context's drawn side allows; libjpeg's complaint is the reason of a refusal.
Decoded DecodeJpeg(const LoadContext& context, const char* name, const uint8_t* bytes, uint32_t size, Image& image,
                   LoadError& error);
