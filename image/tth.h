#pragma once

#include "foundation/bounded_string.h"
#include "image/image_reader.h"

#include <cstdint>
#include <functional>
#include <memory>

// The bytes of a TTH file's companion as whoever reads it found them: found but null when the
// companion is there and cannot be read.
struct TthCompanion {
    bool found = false;
    std::unique_ptr<uint8_t[]> bytes;
    uint32_t size = 0;
};
// Reads the companion of that name.
using TthCompanionReader = std::function<TthCompanion(const char* companionName)>;

// Reads a TTH header with its TTZ companion (read through the context's FileSystem) or a plain
// VTF file named "tth"; the checker texture stands in when the companion is missing.
Decoded DecodeTth(const LoadContext& context, const char* name, const uint8_t* bytes, uint32_t size, Image& image,
                  LoadError& error);
// As DecodeTth, the companion read by readCompanion, which is asked only for a TTH container.
Decoded DecodeTthWith(const LoadContext& context, const char* name, const uint8_t* bytes, uint32_t size,
                      const TthCompanionReader& readCompanion, Image& image, LoadError& error);
// The companion of a TTH name: the name up to its last dot, then ".ttz".
void TthCompanionName(const char* name, char (&companion)[PATH_CAPACITY]);
