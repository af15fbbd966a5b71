/*
 * Decodes an image file into a fresh Image and saves its level 0 as a Targa file. DecodeSource
 * picks how the source is read, the size is checked, and SaveTga writes the result; a step that
 * fails ends the export. TargaConversion wraps the same call for the paste code.
 */
#include "image/targa_export.h"

#include "image/image_dispatch.h"
#include "image/png.h"
#include "image/tga.h"
#include "platform/real_file.h"
#include "vfs/file_system.h"

namespace {

// The header holds 16-bit sides.
constexpr uint32_t TARGA_LARGEST_SIDE = 0xFFFF;

bool HasImageName(const std::string& name)
{
    return HasImageExtension(name);
}

// The picture of the source: a PNG file outside pack files fed to libpng as it decodes, since
// its bytes need never be held whole; any other file read whole first.
Decoded DecodeSource(const LoadContext& context, const std::string& source, Image& image, LoadError& error)
{
    platform::RealFile file;
    // Open comes last, so it is tried only for a PNG name that no pack entry answers; when it
    // fails, the whole-file read below still gets its turn.
    if (ImageTypeOfExtension(ImageExtensionOf(source)) == IMAGE_PNG &&
        context.fileSystem->ResolveEntry(source) == nullptr && file.Open(source))
        return DecodePngFile(context, source.c_str(), file, image, error);
    uint32_t size = 0;
    std::unique_ptr<uint8_t[]> bytes = context.fileSystem->ReadWholeFile(source, &size);
    if (!bytes) {
        error.Refuse(LOAD_MISSING, "the file cannot be read");
        return Decoded::Refused;
    }
    return DecodeTexture(context, source.c_str(), bytes.get(), size, image, error);
}

} // namespace

bool ExportImageAsTarga(platform::FileWriter& files, const LoadContext& context, const std::string& source,
                        const std::string& output, LoadError& error)
{
    // DecodeSource uses the file system without a test of its own.
    if (context.fileSystem == nullptr) {
        error.Refuse(LOAD_MISSING, "no file system to read the picture through");
        return false;
    }
    Image image = PictureFor(context, source.c_str());
    if (DecodeSource(context, source, image, error) != Decoded::Picture)
        return false;
    // SaveTga turns such sizes down too but gives no reason. A side of 65535 passes, 65536 does
    // not.
    if (image.width > TARGA_LARGEST_SIDE || image.height > TARGA_LARGEST_SIDE) {
        error.Refuse(LOAD_TOO_LARGE, "a Targa file holds at most %u x %u pixels, and the picture is %u x %u",
                     TARGA_LARGEST_SIDE, TARGA_LARGEST_SIDE, image.width, image.height);
        return false;
    }
    if (!SaveTga(files, &image, output.c_str(), 0)) {
        error.Refuse(LOAD_MISSING, "the Targa file %s cannot be written", output.c_str());
        return false;
    }
    return true;
}

PasteConversion TargaConversion(const LoadContext& context)
{
    // The context is captured by copy, so the conversion can run after the caller's reference has
    // gone.
    return {"Save Texture", ".tga", HasImageName,
            [context](platform::FileWriter& files, const std::string& source, const std::string& output,
                      LoadError& error) { return ExportImageAsTarga(files, context, source, output, error); }};
}
