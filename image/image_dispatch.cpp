/*
 * Chooses the reader for a picture file and carries its result on to a cached texture and a
 * material. One table drives every choice: the name gives an extension, the extension a type, the
 * type a row, and that row's content check must accept the bytes before its decoder runs. The
 * loading functions build on each other, adding the cache, then the file read, then the material.
 * Their texture handles share one convention: -1 for no picture and 0 for the checker texture.
 */
#include "image/image_dispatch.h"

#include "foundation/bounded_string.h"
#include "image/bmp.h"
#include "image/dds.h"
#include "image/doom_flat.h"
#include "image/doom_picture.h"
#include "image/g3_image.h"
#include "image/jpeg.h"
#include "image/miptex.h"
#include "image/png.h"
#include "image/texture_cache.h"
#include "image/texture_materials.h"
#include "image/tga.h"
#include "image/tth.h"
#include "image/vtf.h"
#include "platform/real_path.h"
#include "vfs/file_system.h"

#include <memory>
#include <utility>

namespace {

// One row for each extension, not for each type, so a type with two spellings has two rows.
struct ImageReader {
    ImageType type;
    const char* extension; // with its dot
    const char* name;
    bool (*recognise)(const uint8_t* bytes, uint32_t size, LoadError& error);
    ImageDecoder decode;
    // Null where only decoding tells the picture's format (VTF and TTH files).
    ImageHeaderReader readHeader;
};

// Lookups by type stop at the first match, so both JPEG rows must agree in everything but the
// extension. TTH and VTF share one content check, which leaves the extension to decide between
// their decoders.
constexpr ImageReader IMAGE_READERS[] = {
    {IMAGE_BMP, ".bmp", "BMP", RecogniseBmp, DecodeBmp, ReadBmpHeader},
    {IMAGE_DDS, ".dds", "DDS", RecogniseDds, DecodeDds, ReadDdsHeader},
    {IMAGE_JPEG, ".jpg", "JPEG", RecogniseJpeg, DecodeJpeg, ReadJpegHeader},
    {IMAGE_JPEG, ".jpeg", "JPEG", RecogniseJpeg, DecodeJpeg, ReadJpegHeader},
    {IMAGE_PNG, ".png", "PNG", RecognisePng, DecodePng, ReadPngHeader},
    {IMAGE_TGA, ".tga", "Targa", RecogniseTga, DecodeTga, ReadTgaHeader},
    {IMAGE_TTH, ".tth", "TTH", RecogniseVtfOrTth, DecodeTth, nullptr},
    {IMAGE_VTF, ".vtf", "VTF", RecogniseVtfOrTth, DecodeVtf, nullptr},
    {IMAGE_G3, ".ximg", "Gothic 3", RecogniseG3Image, DecodeG3Image, ReadG3ImageHeader},
    {IMAGE_MIPTEX, ".mip", "Half-Life miptex", RecogniseMiptex, DecodeMiptex, ReadMiptexHeader},
    {IMAGE_DOOM_PICTURE, ".dpic", "Doom picture", RecogniseDoomPicture, DecodeDoomPicture, ReadDoomPictureHeader},
    {IMAGE_DOOM_FLAT, ".flat", "Doom flat", RecogniseDoomFlat, DecodeDoomFlat, ReadDoomFlatHeader},
};

// IMAGE_NONE has no row, so an unknown extension passed through here comes out as null.
const ImageReader* FindReader(ImageType type)
{
    for (const ImageReader& reader : IMAGE_READERS) {
        if (reader.type == type)
            return &reader;
    }
    return nullptr;
}

} // namespace

ImageType ImageTypeOfExtension(std::string_view extension)
{
    for (const ImageReader& reader : IMAGE_READERS) {
        if (platform::EqualsIgnoreCase(extension, reader.extension))
            return reader.type;
    }
    return IMAGE_NONE;
}

std::string_view ImageExtensionOf(std::string_view name)
{
    // The limit applies to the search for the dot, not to the result, which runs to the end of the
    // full name. Directories are not split off: "wall.old.dds" gives ".dds", but "maps.old/wall"
    // gives ".old/wall", which matches no row.
    std::string_view head = name.substr(0, PATH_CAPACITY);
    size_t dot = head.rfind('.');
    return dot == std::string_view::npos ? std::string_view() : name.substr(dot);
}

bool HasImageExtension(std::string_view name)
{
    return ImageTypeOfExtension(ImageExtensionOf(name)) != IMAGE_NONE;
}

ImageType DetectImageType(std::string_view extension, const uint8_t* bytes, uint32_t size, LoadError& error)
{
    const ImageReader* reader = FindReader(ImageTypeOfExtension(extension));
    if (reader == nullptr) {
        if (extension.empty())
            error.Refuse(LOAD_NOT_RECOGNISED, "the name has no extension that names a picture type");
        else
            error.Refuse(LOAD_NOT_RECOGNISED, "\"%.*s\" names no picture type", static_cast<int>(extension.size()),
                         extension.data());
        return IMAGE_NONE;
    }
    // Only the check belonging to the extension is tried. A PNG file named "a.jpg" fails the JPEG
    // check for FF D8 and is refused, not passed on to the PNG reader.
    return reader->recognise(bytes, size, error) ? reader->type : IMAGE_NONE;
}

ImageType DetectImageType(std::string_view extension, const uint8_t* bytes, uint32_t size)
{
    LoadError error;
    return DetectImageType(extension, bytes, size, error);
}

ImageHeaderReader HeaderReaderOf(ImageType type)
{
    const ImageReader* reader = FindReader(type);
    // Null has two causes: the type has no row, or its row has no header reader.
    return reader == nullptr ? nullptr : reader->readHeader;
}

const char* ImageTypeName(ImageType type)
{
    const ImageReader* reader = FindReader(type);
    return reader == nullptr ? "" : reader->name;
}

Decoded DecodeTexture(const LoadContext& context, const char* name, const uint8_t* bytes, uint32_t size,
                      Image& image, LoadError& error)
{
    // When this finds no reader, DetectImageType has already put the reason in error, so Refused
    // needs no further message.
    const ImageReader* reader = FindReader(DetectImageType(ImageExtensionOf(name), bytes, size, error));
    return reader == nullptr ? Decoded::Refused : reader->decode(context, name, bytes, size, image, error);
}

int32_t LoadTexture(const LoadContext& context, const char* name, const uint8_t* bytes, uint32_t size,
                    LoadError& error)
{
    // The Image is made before decoding so that it already carries the renderer of the cache it
    // will be moved into.
    Image image = PictureFor(context, name);
    Decoded decoded = DecodeTexture(context, name, bytes, size, image, error);
    return CacheDecoded(context, name, decoded, std::move(image), error);
}


int32_t LoadTextureIntoMaterial(const LoadContext& context, const PreviewMaterial& preview, int32_t materialIndex,
                                const char* name, LoadError& error)
{
    TextureCache* cache = context.textures;
    if (cache == nullptr || context.fileSystem == nullptr) {
        error.Refuse(LOAD_MISSING, "no file system and texture cache to read the picture with");
        return 0;
    }
    // The handle comes from the name alone, so a picture cached under this name is found without
    // reading the file.
    int32_t handle = cache->HashName(name);
    if (cache->Find(handle) == nullptr) {
        uint32_t size = 0;
        std::unique_ptr<uint8_t[]> bytes = context.fileSystem->ReadWholeFile(name, &size);
        if (!bytes) {
            error.Refuse(LOAD_MISSING, "the file cannot be read");
            // This 0 leaves before the material is touched. A 0 from LoadTexture, where the reader
            // chose the checker, goes on and is set as the stage texture.
            return 0;
        }
        // Replaces the handle computed from the name, since loading may end in 0 or -1. The file's
        // bytes are freed after this call.
        handle = LoadTexture(context, name, bytes.get(), size, error);
    }
    if (handle != -1 && preview.materials != nullptr) {
        preview.materials->SetShader(materialIndex, preview.shader);
        preview.materials->SetStageTexture(materialIndex, 0, handle);
    }
    return handle;
}


int32_t LoadPreviewTexture(const LoadContext& context, const PreviewMaterial& preview, const char* name, bool reuse,
                           LoadError& error)
{
    TextureCache* cache = context.textures;
    if (preview.materials == nullptr || cache == nullptr) {
        error.Refuse(LOAD_NO_ROOM, "no material table and texture cache to show the picture with");
        return -1;
    }
    int32_t materialIndex = preview.materialIndex;
    if (!reuse) {
        materialIndex = preview.materials->Append(preview.shader);
        // The new material starts on the checker texture, so it has a defined stage 0 even if the
        // load below gives -1 and sets nothing.
        if (materialIndex != -1)
            preview.materials->SetStageTexture(materialIndex, 0, 0);
    }
    // Reached with -1 from a failed Append, or from a preview that has no material yet when reuse
    // is asked for.
    if (materialIndex == -1) {
        error.Refuse(LOAD_NO_ROOM, "the material table is full");
        return -1;
    }
    int32_t handle = LoadTextureIntoMaterial(context, preview, materialIndex, name, error);
    Image* image = cache->Find(handle);
    // Upload, filters and addressing are done for the reused preview material only; a newly
    // appended one gets just its shader and texture here.
    if (image != nullptr && reuse)
        PreparePreviewStage(preview, materialIndex, *image, handle);
    // The index is returned even when the picture did not load, so callers learn of that failure
    // from error.
    return materialIndex;
}

void PreparePreviewStage(const PreviewMaterial& preview, int32_t materialIndex, Image& image, int32_t handle)
{
    // Comes before the table check, so a memory picture is uploaded even when there is no material
    // to set up.
    if (image.storage == STORAGE_MEMORY)
        image.Upload();
    if (preview.materials == nullptr)
        return;
    // The checker texture shows its cells sharp and repeated, any other picture smooth and once.
    if (handle != 0) {
        preview.materials->SetStageFilters(materialIndex, 0, TEXF_LINEAR, TEXF_LINEAR, TEXF_NONE);
        preview.materials->SetStageAddressing(materialIndex, 0, TADDRESS_CLAMP, TADDRESS_CLAMP);
    } else {
        preview.materials->SetStageFilters(materialIndex, 0, TEXF_POINT, TEXF_POINT, TEXF_NONE);
        preview.materials->SetStageAddressing(materialIndex, 0, TADDRESS_WRAP, TADDRESS_WRAP);
    }
}

