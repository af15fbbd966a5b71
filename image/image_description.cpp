/*
 * Settles the type from name and content, then fills the description in two passes: the summary of
 * a VTF or TTH header first, the decoded picture second. The second pass overwrites width and
 * height, so a picture that decodes reports its own size.
 */
#include "image/image_description.h"

#include "image/vtf.h"

bool DescribeImage(const LoadContext& context, const char* name, const uint8_t* bytes, uint32_t size,
                   ImageDescription& description, LoadError& error)
{
    description = ImageDescription{};
    description.type = DetectImageType(ImageExtensionOf(name), bytes, size, error);
    if (description.type == IMAGE_NONE)
        return false;
    VtfSummary summary;
    // A summary that cannot be read is not fatal: hasMipLevels stays false and decoding is still
    // tried.
    if ((description.type == IMAGE_VTF || description.type == IMAGE_TTH) && ReadVtfSummary(bytes, size, summary)) {
        description.hasMipLevels = true;
        description.mipCount = summary.mipCount;
        description.frames = summary.frames;
        description.width = summary.width;
        description.height = summary.height;
    }
    Image image(name);
    // Without a picture the result is still true, with decoded false and any summary size kept.
    if (DecodeTexture(context, name, bytes, size, image, error) == Decoded::Picture) {
        description.decoded = true;
        description.format = image.format;
        description.width = image.width;
        description.height = image.height;
    }
    return true;
}

bool DescribeImage(const char* name, const uint8_t* bytes, uint32_t size, ImageDescription& description)
{
    LoadError error;
    return Noted(name, DescribeImage(CurrentImageContext(), name, bytes, size, description, error), error);
}
