#pragma once

#include "image/image_reader.h"
#include "platform/file_writer.h"

#include <cstdint>

class Image;
class TextureCache;

// True for a true-colour, grey or colour-mapped Targa header, plain or run-length.
bool IsTga(const uint8_t* bytes, uint32_t size);
// IsTga, saying in error what does not fit.
bool RecogniseTga(const uint8_t* bytes, uint32_t size, LoadError& error);
// The format and size DecodeTga gives the file, from its header and colour map.
bool ReadTgaHeader(const uint8_t* bytes, uint32_t size, PictureHeader& header, LoadError& error);
// Places the rows by the descriptor's origin bits.
Decoded DecodeTga(const LoadContext& context, const char* name, const uint8_t* bytes, uint32_t size, Image& image,
                  LoadError& error);
// Writes a level as an uncompressed 32-bit Targa file at a real path through the writer.
bool SaveTga(platform::FileWriter& files, Image* image, const char* path, uint32_t level);
// SaveTga of the Image a handle names in the cache; false for a handle without one.
bool SaveTgaByHandle(platform::FileWriter& files, TextureCache& cache, int32_t handle, const char* path,
                     uint32_t level);
