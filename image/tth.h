#pragma once

#include "foundation/bounded_string.h"
#include "image/image_reader.h"

#include <cstdint>

// Reads a TTH header with its TTZ companion (read through the context's FileSystem) or a plain
// VTF file named "tth"; the checker texture stands in when the companion is missing.
Decoded DecodeTth(const LoadContext& context, const char* name, const uint8_t* bytes, uint32_t size, Image& image,
                  LoadError& error);
// The companion of a TTH name: the name up to its last dot, then ".ttz".
void TthCompanionName(const char* name, char (&companion)[PATH_CAPACITY]);
