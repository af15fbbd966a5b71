#pragma once

#include "image/image_reader.h"

#include <cstdint>
#include <string_view>

class TextureMaterials;

// The image file types, recognised by extension and confirmed by content.
enum ImageType : int32_t {
    IMAGE_NONE = 0,
    IMAGE_BMP = 2,
    IMAGE_DDS = 3,
    IMAGE_JPEG = 4,
    IMAGE_PNG = 5,
    IMAGE_TGA = 6,
    IMAGE_TTH = 7,
    IMAGE_VTF = 8,
    IMAGE_G3 = 9,
    IMAGE_MIPTEX = 10,
    IMAGE_DOOM_PICTURE = 11,
    IMAGE_DOOM_FLAT = 12,
};

// The browser's texture material: the material index (-1 while there is none), the pixel
// shader it gets (255 while there is none) and the renderer's material table.
struct PreviewMaterial {
    int32_t materialIndex = -1;
    uint8_t shader = 255;
    TextureMaterials* materials = nullptr;
};

// The type an extension (with its dot) names, without looking at the content.
ImageType ImageTypeOfExtension(std::string_view extension);
// The extension of a name: from the last dot among its first 260 characters; empty without one.
std::string_view ImageExtensionOf(std::string_view name);
// Whether a file name has one of the image extensions.
bool HasImageExtension(std::string_view name);
// The type by extension, IMAGE_NONE when the content check of that type fails; error says why.
ImageType DetectImageType(std::string_view extension, const uint8_t* bytes, uint32_t size, LoadError& error);
ImageType DetectImageType(std::string_view extension, const uint8_t* bytes, uint32_t size);
// The reader of a type's header checks alone; null for a type that only decoding describes.
ImageHeaderReader HeaderReaderOf(ImageType type);
// Short name of a type for people ("DDS", "Gothic 3"), "" for IMAGE_NONE.
const char* ImageTypeName(ImageType type);

// The reader of the name's type, decoding into the caller's Image.
Decoded DecodeTexture(const LoadContext& context, const char* name, const uint8_t* bytes, uint32_t size,
                      Image& image, LoadError& error);
// DecodeTexture into the context's cache: a texture handle, 0 for the checker texture, or -1.
int32_t LoadTexture(const LoadContext& context, const char* name, const uint8_t* bytes, uint32_t size,
                    LoadError& error);
// The cached picture of the name, or the file read through the FileSystem, as the stage-0
// texture of a material: the handle put there, -1 when the file is no picture (the material
// keeps its texture), or 0 when the file cannot be read.
int32_t LoadTextureIntoMaterial(const LoadContext& context, const PreviewMaterial& preview, int32_t materialIndex,
                                const char* name, LoadError& error);
// With reuse the preview material takes the picture and, uploaded, is ready to draw; without,
// a new material does. The material index, or -1.
int32_t LoadPreviewTexture(const LoadContext& context, const PreviewMaterial& preview, const char* name, bool reuse,
                           LoadError& error);
// A cached picture made ready for the preview material's stage 0: uploaded when it is a memory
// picture, and sampled smooth and once (the checker texture, handle 0, sharp and repeated).
void PreparePreviewStage(const PreviewMaterial& preview, int32_t materialIndex, Image& image, int32_t handle);
