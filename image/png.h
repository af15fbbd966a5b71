#pragma once

#include "image/image_reader.h"

#include <cstdint>

namespace platform {
class RealFile;
}

// True when the file starts with the 8-byte PNG signature.
bool IsPng(const uint8_t* bytes, uint32_t size);
// IsPng, saying in error what does not fit.
bool RecognisePng(const uint8_t* bytes, uint32_t size, LoadError& error);
// The format and size DecodePng gives the file, from the chunks before its pixels.
bool ReadPngHeader(const uint8_t* bytes, uint32_t size, PictureHeader& header, LoadError& error);
// A PNG of any colour type and bit depth as PF_ARGB8888 pixels in its true colours, opaque
// unless it carries alpha or a transparency chunk; libpng's complaint is the reason of a refusal.
// With a drawn side in the context, a plain (not interlaced) picture is halved with the box
// filter as its rows are read while its longer side stays at least that.
Decoded DecodePng(const LoadContext& context, const char* name, const uint8_t* bytes, uint32_t size, Image& image,
                  LoadError& error);
// DecodePng of a file that libpng reads as it decodes, a buffer at a time, instead of whole
// before it begins.
Decoded DecodePngFile(const LoadContext& context, const char* name, const platform::RealFile& file, Image& image,
                      LoadError& error);
