#include "image/texture_surfaces.h"

#include "foundation/little_endian.h"
#include "image/dds.h"
#include "image/dds_header.h"
#include "image/four_cc_format.h"
#include "image/image_dispatch.h"
#include "image/vtf.h"
#include "image/vtf_header.h"
#include "platform/message_sink.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

namespace {

constexpr const char* VTF_FACES[] = {"+X", "-X", "+Y", "-Y", "+Z", "-Z", "sphere map"};

// The face bits of a cube map, in the order its faces are stored.
constexpr struct {
    uint32_t bit;
    const char* name;
} DDS_FACES[] = {{0x400, "+X"}, {0x800, "-X"}, {0x1000, "+Y"}, {0x2000, "-Y"}, {0x4000, "+Z"}, {0x8000, "-Z"}};

// Where a file's surfaces lie, and how a file of one surface is made for its reader: the
// header copied with the surface's size and a single level written over its fields.
struct SurfaceLayout {
    TextureSurfaces surfaces;
    bool vtf = false;
    uint32_t headerBytes = 0;
    uint64_t pixelsStart = 0;
    PixelFormat format = PF_NONE;
    // Stored bits a pixel; for block formats the bytes of a 4 x 4 block.
    uint32_t bitsPerPixel = 0;
    uint32_t blockBytes = 0;
    // The smallest side a VTF level keeps (4 for block formats).
    uint32_t minimumSide = 1;
};

uint32_t StoredSide(const SurfaceLayout& layout, uint32_t side, uint32_t mip)
{
    if (layout.vtf) {
        // VTF halves each side while it is above the minimum.
        for (uint32_t level = 0; level < mip && side > layout.minimumSide; ++level)
            side >>= 1;
        return side;
    }
    side = mip < 32 ? std::max(side >> mip, 1u) : 1u;
    return layout.blockBytes != 0 ? (side + 3) / 4 * 4 : side;
}

uint64_t LevelBytes(const SurfaceLayout& layout, uint32_t mip)
{
    uint64_t w = StoredSide(layout, layout.surfaces.width, mip);
    uint64_t h = StoredSide(layout, layout.surfaces.height, mip);
    if (layout.blockBytes != 0 && !layout.vtf)
        return w / 4 * (h / 4) * layout.blockBytes;
    return w * h * layout.bitsPerPixel / 8;
}

// VTF stores the levels smallest first, each level's layers together; DDS stores each face
// with its levels, largest first.
uint64_t SurfaceOffset(const SurfaceLayout& layout, uint32_t mip, uint32_t layer)
{
    const TextureSurfaces& surfaces = layout.surfaces;
    uint64_t offset = 0;
    if (layout.vtf) {
        for (uint32_t level = mip + 1; level < surfaces.mipLevels; ++level)
            offset += surfaces.Layers() * LevelBytes(layout, level);
        return offset + layer * LevelBytes(layout, mip);
    }
    uint64_t chain = 0;
    for (uint32_t level = 0; level < surfaces.mipLevels; ++level) {
        if (level == mip)
            offset = chain;
        chain += LevelBytes(layout, level);
    }
    return layer * chain + offset;
}

// Bits a pixel the file stores, whether the format has a memory or a device layout.
uint32_t StoredBits(PixelFormat format)
{
    const PixelFormatInfo& info = FormatInfo(format);
    return std::max(info.memoryBits, info.textureBits);
}

// The picture the reader makes of the whole file gives the pixel format.
bool TakeFormat(const char* name, const uint8_t* bytes, uint32_t size, SurfaceLayout& layout)
{
    // The preview has said already why a file gives no picture.
    platform::MessagesHeldBack quiet;
    Image first(name);
    LoadError error;
    if (DecodeTexture(LoadContext{}, name, bytes, size, first, error) != Decoded::Picture)
        return false;
    layout.format = first.format;
    layout.bitsPerPixel = StoredBits(first.format);
    layout.blockBytes = IsBlockFormat(first.format) ? BlockBytes(first.format) : 0;
    layout.minimumSide = layout.blockBytes != 0 ? 4 : 1;
    return layout.bitsPerPixel != 0;
}

bool ReadVtfLayout(const uint8_t* bytes, uint32_t size, SurfaceLayout& layout)
{
    VtfSummary summary;
    if (!ReadVtfSummary(bytes, size, summary) || summary.inTth || summary.headerSize < VTF_HEADER_FIELDS ||
        summary.headerSize > size)
        return false;
    uint32_t minor = ReadU32(bytes + VTF_MINOR_OFFSET);
    if (minor >= VTF_DEPTH_FROM_MINOR && summary.headerSize > VTF_DEPTH_OFFSET + 1 &&
        ReadU16(bytes + VTF_DEPTH_OFFSET) > 1)
        return false;
    layout.vtf = true;
    layout.headerBytes = summary.headerSize;
    // The low-resolution picture is taken to be DXT1, as the reader takes it.
    layout.pixelsStart = summary.headerSize;
    if (summary.lowResolutionFormat != VTF_NO_LOW_RESOLUTION)
        layout.pixelsStart += summary.lowResolutionWidth * summary.lowResolutionHeight / 2;
    TextureSurfaces& surfaces = layout.surfaces;
    surfaces.width = summary.width;
    surfaces.height = summary.height;
    surfaces.mipLevels = std::max(summary.mipCount, 1u);
    surfaces.frames = std::max(summary.frames, 1u);
    if (summary.faces > 1)
        surfaces.faces.assign(std::begin(VTF_FACES), std::begin(VTF_FACES) + summary.faces);
    return true;
}

bool ReadDdsLayout(const uint8_t* bytes, uint32_t size, SurfaceLayout& layout)
{
    if (!IsDds(bytes, size) || size < DDS_PIXELS_OFFSET || IsFourCc(bytes + DDS_FOURCC_OFFSET, "DX10"))
        return false;
    uint32_t caps2 = ReadU32(bytes + DDS_CAPS2_OFFSET);
    if ((caps2 & DDS_VOLUME) != 0)
        return false;
    layout.headerBytes = DDS_PIXELS_OFFSET;
    layout.pixelsStart = DDS_PIXELS_OFFSET;
    TextureSurfaces& surfaces = layout.surfaces;
    surfaces.width = ReadU32(bytes + DDS_WIDTH_OFFSET);
    surfaces.height = ReadU32(bytes + DDS_HEIGHT_OFFSET);
    // A chain ends at 1 x 1; the count is used whether or not its flag is set, as writers forget it.
    uint32_t longest = std::max({surfaces.width, surfaces.height, 1u});
    uint32_t chain = static_cast<uint32_t>(std::bit_width(longest));
    uint32_t stated = ReadU32(bytes + DDS_MIP_COUNT_OFFSET);
    bool counted = stated != 0 || (ReadU32(bytes + DDS_FLAGS_OFFSET) & DDS_FLAG_MIP_COUNT) != 0;
    surfaces.mipLevels = counted ? std::clamp(stated, 1u, chain) : 1u;
    if ((caps2 & DDS_CUBE_MAP) != 0) {
        for (const auto& face : DDS_FACES) {
            if ((caps2 & face.bit) != 0)
                surfaces.faces.push_back(face.name);
        }
    }
    // The bits the file stores, which the reader's picture need not keep.
    if (layout.blockBytes == 0)
        layout.bitsPerPixel = ReadU32(bytes + DDS_BIT_COUNT_OFFSET);
    return true;
}

bool ReadLayout(const char* name, const uint8_t* bytes, uint32_t size, SurfaceLayout& layout)
{
    ImageType type = DetectImageType(ImageExtensionOf(name), bytes, size);
    if (type != IMAGE_VTF && type != IMAGE_DDS)
        return false;
    if (!TakeFormat(name, bytes, size, layout))
        return false;
    if (!(type == IMAGE_VTF ? ReadVtfLayout(bytes, size, layout) : ReadDdsLayout(bytes, size, layout)))
        return false;
    // Every surface lies inside the file: the last of the largest level ends the VTF pixels,
    // the last face's smallest level those of a DDS file.
    const TextureSurfaces& surfaces = layout.surfaces;
    uint32_t lastMip = layout.vtf ? 0 : surfaces.mipLevels - 1;
    uint64_t end = layout.pixelsStart + SurfaceOffset(layout, lastMip, surfaces.Layers() - 1) +
                   LevelBytes(layout, lastMip);
    return layout.bitsPerPixel != 0 && end <= size;
}

} // namespace

bool ReadTextureSurfaces(const char* name, const uint8_t* bytes, uint32_t size, TextureSurfaces& surfaces)
{
    SurfaceLayout layout;
    if (name == nullptr || !ReadLayout(name, bytes, size, layout))
        return false;
    surfaces = layout.surfaces;
    return true;
}

Decoded DecodeTextureSurface(const LoadContext& context, const char* name, const uint8_t* bytes, uint32_t size,
                             uint32_t mip, uint32_t layer, Image& image, LoadError& error)
{
    SurfaceLayout layout;
    if (name == nullptr || !ReadLayout(name, bytes, size, layout)) {
        error.Refuse(LOAD_NOT_RECOGNISED, "not a VTF or DDS file whose surfaces lie inside it");
        return Decoded::Refused;
    }
    if (mip >= layout.surfaces.mipLevels || layer >= layout.surfaces.Layers()) {
        error.Refuse(LOAD_NOT_RECOGNISED, "the file has no mip level %u, layer %u", mip, layer);
        return Decoded::Refused;
    }
    uint64_t levelBytes = LevelBytes(layout, mip);
    uint64_t fileSize = layout.headerBytes + levelBytes;
    std::unique_ptr<uint8_t[]> single(new (std::nothrow) uint8_t[fileSize]);
    if (!single) {
        error.Refuse(LOAD_NO_ROOM, "no memory for the %llu bytes of the surface",
                     static_cast<unsigned long long>(levelBytes));
        return Decoded::Refused;
    }
    std::memcpy(single.get(), bytes, layout.headerBytes);
    std::memcpy(single.get() + layout.headerBytes, bytes + layout.pixelsStart + SurfaceOffset(layout, mip, layer),
                levelBytes);
    uint32_t w = StoredSide(layout, layout.surfaces.width, mip);
    uint32_t h = StoredSide(layout, layout.surfaces.height, mip);
    uint8_t* header = single.get();
    if (layout.vtf) {
        WriteU16(header + VTF_WIDTH_OFFSET, w);
        WriteU16(header + VTF_HEIGHT_OFFSET, h);
        WriteU32(header + VTF_FLAGS_OFFSET, ReadU32(header + VTF_FLAGS_OFFSET) & ~VTF_FLAG_ENVIRONMENT_MAP);
        WriteU16(header + VTF_FRAMES_OFFSET, 1);
        header[VTF_MIP_COUNT_OFFSET] = 1;
        WriteU32(header + VTF_LOW_FORMAT_OFFSET, VTF_NO_LOW_RESOLUTION);
    } else {
        WriteU32(header + DDS_WIDTH_OFFSET, w);
        WriteU32(header + DDS_HEIGHT_OFFSET, h);
        WriteU32(header + DDS_MIP_COUNT_OFFSET, 1);
        WriteU32(header + DDS_CAPS2_OFFSET, 0);
    }
    return DecodeTexture(context, name, single.get(), static_cast<uint32_t>(fileSize), image, error);
}
