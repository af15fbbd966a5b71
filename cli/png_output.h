#pragma once

#include "platform/file_writer.h"

#include <cstdint>
#include <string>

// Writes A8R8G8B8 pixels (rows top first, no gaps) as an opaque 8-bit RGB PNG file through
// the writer.
bool WritePngFile(platform::FileWriter& files, const std::string& path, const uint32_t* pixels, uint32_t width, uint32_t height);
