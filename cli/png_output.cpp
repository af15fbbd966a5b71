#include "cli/png_output.h"

#include "platform/real_file.h"

#include <png.h>

#include <cstring>
#include <vector>

bool WritePngFile(const std::string& path, const uint32_t* pixels, uint32_t width, uint32_t height)
{
    std::vector<uint8_t> bgr(static_cast<size_t>(width) * height * 3);
    for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) {
        bgr[3 * i] = static_cast<uint8_t>(pixels[i]);
        bgr[3 * i + 1] = static_cast<uint8_t>(pixels[i] >> 8);
        bgr[3 * i + 2] = static_cast<uint8_t>(pixels[i] >> 16);
    }
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_BGR;
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, bgr.data(), 0, nullptr))
        return false;
    std::vector<uint8_t> file(size);
    if (!png_image_write_to_memory(&image, file.data(), &size, 0, bgr.data(), 0, nullptr))
        return false;
    return platform::WriteRealFile(path, file.data(), size);
}
