#pragma once

#include <cstdint>
#include <string>
#include <vector>

// ImageMagick's convert and Python's Pillow as decoders (and writers) that share no code
// with the readers under test. Pictures go in and out as raw RGBA bytes, rows top first.
struct RawPicture {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgba;
};

bool HaveImageMagick();
bool HavePillow();

// A deterministic picture with every channel varying, alpha too when withAlpha is set.
RawPicture PatternPicture(uint32_t width, uint32_t height, bool withAlpha);

// Writes the picture with ImageMagick's convert to output (its extension, or a "FORMAT:"
// prefix, chooses the format), with extra options before the output name.
bool MagickWrite(const RawPicture& picture, const std::string& options, const std::string& output);
// The file as ImageMagick decodes it to 8-bit RGBA, with extra options (such as -auto-orient)
// applied after reading it.
bool MagickRead(const std::string& path, uint32_t width, uint32_t height, RawPicture& picture,
                const std::string& options = "");

// Writes the picture with Pillow: mode is the Pillow mode the picture is converted to first
// ("RGB", "RGBA", "L", "P"), arguments are extra keyword arguments of Image.save.
bool PillowWrite(const RawPicture& picture, const std::string& mode, const std::string& arguments,
                 const std::string& output);
// The file as Pillow decodes it to RGBA (16-bit grey cut to its high byte); with indices, the
// raw palette indices instead (one byte a pixel).
bool PillowRead(const std::string& path, RawPicture& picture, bool indices = false);

// The A8R8G8B8 words of a decoded level as RGBA bytes.
std::vector<uint8_t> ArgbToRgba(const uint8_t* argb, size_t pixelCount);
