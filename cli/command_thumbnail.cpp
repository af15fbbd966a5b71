/*
 * Writes one PNG thumbnail for a texture, model or map, with a strict argument form. A picture is
 * decoded, fitted and encoded here without a renderer, which keeps its alpha. A model or map is
 * handed to RunRender with arguments rebuilt for that command, so its limits, messages and exit
 * status apply. RunThumbnail checks that the input exists and is no folder before it chooses
 * between the two by file name.
 */
#include "cli/command.h"
#include "cli/picture_fit.h"
#include "image/image_dispatch.h"
#include "image/image_reader.h"
#include "image/load_context.h"
#include "model/gltf_png.h"
#include "model/x_export.h"
#include "platform/file_writer.h"
#include "vfs/file_system.h"
#include "vfs/path_kind.h"

#include <charconv>
#include <cstring>
#include <ostream>

int RunRender(CommandContext& context, const std::vector<std::string>& arguments);

namespace {

constexpr char THUMBNAIL_SIZE_OPTION[] = "-s";
// This range has to stay inside the one RunRender accepts, because the size is passed on to it; a
// wider one here would make models fail with the usage line of render.
constexpr uint32_t THUMBNAIL_SMALLEST_SIZE = 16;
constexpr uint32_t THUMBNAIL_LARGEST_SIZE = 2048;

struct ThumbnailRequest {
    // Zero lies below the smallest size, so a text that gives no number cannot pass the range
    // check.
    uint32_t size = 0;
    std::string input;
    std::string output;
};

// Takes exactly four arguments in fixed order, as in -s 128 in.tga out.png. The request may be
// partly filled when the result is false.
bool ParseRequest(const std::vector<std::string>& arguments, ThumbnailRequest& request)
{
    if (arguments.size() != 4 || arguments[0] != THUMBNAIL_SIZE_OPTION)
        return false;
    const std::string& size = arguments[1];
    auto [stop, error] = std::from_chars(size.data(), size.data() + size.size(), request.size);
    request.input = arguments[2];
    request.output = arguments[3];
    // The whole text must be digits: "128x" stores 128 but stops before the x and is refused.
    return error == std::errc() && stop == size.data() + size.size() && request.size >= THUMBNAIL_SMALLEST_SIZE &&
           request.size <= THUMBNAIL_LARGEST_SIZE;
}

// The picture decoded on the processor, with its alpha, as large as it is stored.
bool DecodePicture(CommandContext& context, const std::string& path, ArgbPicture& picture)
{
    LoadContext loads;
    loads.fileSystem = &context.fileSystem;
    uint32_t size = 0;
    std::unique_ptr<uint8_t[]> bytes = context.fileSystem.ReadWholeFile(path, &size);
    if (!bytes) {
        context.err << "vaultpeek-cli: cannot read " << path << "\n";
        return false;
    }
    Image image = PictureFor(loads, path.c_str());
    LoadError error;
    if (DecodeTexture(loads, path.c_str(), bytes.get(), size, image, error) != Decoded::Picture) {
        context.err << "vaultpeek-cli: cannot read the picture " << path << (error.Failed() ? ": " + error.text : "")
                    << "\n";
        return false;
    }
    // Sets the width and height as well, so the pixel buffer can be sized only after this call.
    std::unique_ptr<uint8_t[]> pixels = image.DecodeToArgb(0, picture.width, picture.height);
    if (!pixels)
        return false;
    // Widening to size_t first keeps the product from wrapping at 32 bits. For 64 x 32 this makes
    // 2048 pixels, and the copy below moves 8192 bytes.
    picture.pixels.resize(size_t{picture.width} * picture.height);
    std::memcpy(picture.pixels.data(), pixels.get(), picture.pixels.size() * sizeof(uint32_t));
    return true;
}

int WritePictureThumbnail(CommandContext& context, const ThumbnailRequest& request)
{
    ArgbPicture picture;
    if (!DecodePicture(context, request.input, picture))
        return EXIT_FAILED;
    ArgbPicture fitted = FitPicture(picture, request.size);
    std::vector<uint8_t> png =
        EncodePng(reinterpret_cast<const uint8_t*>(fitted.pixels.data()), fitted.width, fitted.height, true);
    // The thumbnail goes where the file manager names it, as any file would.
    platform::RealFileWriter files;
    // An empty result means that nothing was encoded; testing it first keeps an empty file from
    // being written.
    if (png.empty() || !files.WriteWhole(request.output, png.data(), png.size())) {
        context.err << "vaultpeek-cli: cannot write " << request.output << "\n";
        return EXIT_FAILED;
    }
    return EXIT_OK;
}

} // namespace

int RunThumbnail(CommandContext& context, const std::vector<std::string>& arguments)
{
    ThumbnailRequest request;
    if (!ParseRequest(arguments, request)) {
        ReportUsage(context, CommandNamed("thumbnail"));
        return EXIT_USAGE;
    }
    PathKind kind = ClassifyPath(context.fileSystem, request.input, false);
    if (kind == PathKind::Missing) {
        ReportMissing(context, request.input);
        return EXIT_USAGE;
    }
    // Tested before the file name, so that a folder called something like an image is not taken
    // for one.
    if (kind == PathKind::RealFolder || kind == PathKind::PackFolder) {
        context.err << "vaultpeek-cli: is a folder: " << request.input << "\n";
        return EXIT_FAILED;
    }
    if (HasImageExtension(request.input))
        return WritePictureThumbnail(context, request);
    // For size 128 this runs render with: a.x -o out.png --size 128. Yaw, animation and frame keep
    // that command's defaults.
    if (IsModelFileName(request.input))
        return RunRender(context, {request.input, "-o", request.output, "--size", std::to_string(request.size)});
    context.err << "vaultpeek-cli: not a texture, model or map: " << request.input << "\n";
    return EXIT_FAILED;
}
