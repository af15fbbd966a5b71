/*
 * Encodes the pixels in memory and hands the finished file to the writer; an empty encoding writes
 * nothing and returns false.
 */
#include "cli/png_output.h"

#include "model/gltf_png.h"

#include <vector>

bool WritePngFile(platform::FileWriter& files, const std::string& path, const uint32_t* pixels, uint32_t width, uint32_t height)
{
    std::vector<uint8_t> file = EncodePng(reinterpret_cast<const uint8_t*>(pixels), width, height, false);
    return !file.empty() && files.WriteWhole(path, file.data(), file.size());
}
