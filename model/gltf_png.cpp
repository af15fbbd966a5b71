/*
 * Encodes pictures as PNG in memory with libpng's simplified API. An Image is decoded to four-byte
 * pixels and scanned for translucency, and the result of the scan decides whether EncodePng keeps
 * the alpha channel. Failures come back as an empty vector.
 */
#include "model/gltf_png.h"

#include "image/image.h"

#include <png.h>

#include <cstring>
#include <memory>

namespace {

constexpr uint32_t ARGB_ALPHA_BYTE = 3;
constexpr uint8_t OPAQUE_ALPHA = 255;

bool HasTranslucentPixel(const uint8_t* pixels, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        if (pixels[4 * i + ARGB_ALPHA_BYTE] != OPAQUE_ALPHA)
            return true;
    }
    return false;
}

} // namespace

std::vector<uint8_t> EncodePng(const uint8_t* pixels, uint32_t width, uint32_t height, bool keepAlpha)
{
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_BGRA;
    std::vector<uint8_t> bgr;
    const void* rows = pixels;
    if (!keepAlpha) {
        // Without alpha the rows are packed as three bytes a pixel.
        bgr.resize(static_cast<size_t>(width) * height * 3);
        // Drops every fourth byte: pixel 2 is read from bytes 8 to 10 and written to bytes 6 to 8,
        // leaving out the alpha at byte 11.
        for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i)
            std::memcpy(&bgr[3 * i], pixels + 4 * i, 3);
        image.format = PNG_FORMAT_BGR;
        rows = bgr.data();
    }
    // Without a buffer the first call only reports the size needed; the second one writes. A row
    // stride of 0 tells libpng that the rows are packed.
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, rows, 0, nullptr))
        return {};
    std::vector<uint8_t> file(size);
    if (!png_image_write_to_memory(&image, file.data(), &size, 0, rows, 0, nullptr))
        return {};
    // The second call sets size to the bytes it wrote, so the vector is cut to exactly the file.
    file.resize(size);
    return file;
}

std::vector<uint8_t> EncodeImagePng(Image& image)
{
    uint32_t width = 0;
    uint32_t height = 0;
    std::unique_ptr<uint8_t[]> pixels = image.DecodeToArgb(0, width, height);
    if (!pixels || width == 0 || height == 0)
        return {};
    bool translucent = HasTranslucentPixel(pixels.get(), static_cast<size_t>(width) * height);
    return EncodePng(pixels.get(), width, height, translucent);
}
