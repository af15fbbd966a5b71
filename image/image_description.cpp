/*
 * Finds out a picture file's type, size and format and keeps no pixels. Type detection runs first
 * and alone settles the return value; a VTF or TTH summary may follow, and then either the type's
 * header reader or a full decode. A failure after detection still returns true, with decoded left
 * false and the reason in error.
 */
#include "image/image_description.h"

#include "image/picture_budget.h"
#include "image/vtf.h"

namespace {

void DescribeFromHeader(ImageHeaderReader readHeader, const char* name, const uint8_t* bytes, uint32_t size,
                        ImageDescription& description, LoadError& error)
{
    PictureHeader header;
    if (!readHeader(bytes, size, header, error))
        return;
    description.sized = true;
    description.width = header.width;
    description.height = header.height;
    description.format = header.format;
    // The size is stored before the budget check, so a picture over the budget still reports its
    // dimensions, with decoded false.
    description.decoded = PictureFitsBudget(name, header.width, header.height, error);
}

void DescribeByDecoding(const LoadContext& context, const char* name, const uint8_t* bytes, uint32_t size,
                        ImageDescription& description, LoadError& error)
{
    Image image(name);
    // The checker counts as no picture too. Returning here keeps whatever size the VTF summary has
    // already stored.
    if (DecodeTexture(context, name, bytes, size, image, error) != Decoded::Picture)
        return;
    description.decoded = true;
    description.sized = true;
    description.format = image.format;
    description.width = image.width;
    description.height = image.height;
}

} // namespace

bool DescribeImage(const LoadContext& context, const char* name, const uint8_t* bytes, uint32_t size,
                   ImageDescription& description, LoadError& error)
{
    description = ImageDescription{};
    description.type = DetectImageType(ImageExtensionOf(name), bytes, size, error);
    if (description.type == IMAGE_NONE)
        return false;
    VtfSummary summary;
    // A summary that cannot be read refuses nothing: decoding still runs below and, on success,
    // overwrites the summary's width and height with the decoded Image's own.
    if ((description.type == IMAGE_VTF || description.type == IMAGE_TTH) && ReadVtfSummary(bytes, size, summary)) {
        description.hasMipLevels = true;
        description.mipCount = summary.mipCount;
        description.frames = summary.frames;
        description.sized = true;
        description.width = summary.width;
        description.height = summary.height;
    }
    if (ImageHeaderReader readHeader = HeaderReaderOf(description.type))
        DescribeFromHeader(readHeader, name, bytes, size, description, error);
    else
        DescribeByDecoding(context, name, bytes, size, description, error);
    return true;
}

