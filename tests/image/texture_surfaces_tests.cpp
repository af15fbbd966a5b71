/*
 * Checks how a VTF or DDS file is listed as surfaces, each a mip level and a layer, where a layer
 * is a frame or a cube face, and how one such surface is decoded alone. The fixtures fill each
 * surface with a pixel value derived from its level and layer, so a wrong offset shows up as a
 * wrong colour. ReadTextureSurfaces gives the counts, and DecodeTextureSurface is then called with
 * indices inside them, or just past them to see a refusal. The last test repeats both steps on
 * damaged files.
 */
#include "image/texture_surfaces.h"
#include "tests/support/mutation.h"
#include "tools/fixtures/dds_writer.h"
#include "tools/fixtures/vtf_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr uint32_t VTF_ENVIRONMENT_MAP = 0x4000;
// In the DDS header 0x200 marks a cube map and the six bits of 0xFC00, from 0x400 to 0x8000, say
// which faces are present.
constexpr uint32_t DDS_ALL_FACES = 0x200 | 0xFC00;

// Every pixel of a 32-bit picture, or an empty list when the picture is of another format.
std::vector<uint32_t> Pixels(const Image& image)
{
    std::vector<uint32_t> pixels;
    if (image.format != PF_ARGB8888)
        return pixels;
    std::span<const uint8_t> bytes = image.LevelBytes(0);
    pixels.resize(size_t{image.width} * image.height);
    // The bytes B, G, R, A become words by a plain copy, so the values read as A8R8G8B8 on a
    // little-endian machine. Level 0 is right for each mip asked for, because the decoded surface
    // is an image of its own.
    std::memcpy(pixels.data(), bytes.data(), pixels.size() * 4);
    return pixels;
}

// The result starts as a refusal, so a test sees a picture only when the decoder reports one.
struct SurfaceDecode {
    Decoded decoded = Decoded::Refused;
    Image image;
};

SurfaceDecode Decode(const char* name, const std::vector<uint8_t>& file, uint32_t mip, uint32_t layer)
{
    SurfaceDecode result;
    LoadError error;
    // The empty context shows that a surface decodes without a texture cache. The error text is
    // dropped, since the tests look at the outcome alone.
    result.decoded = DecodeTextureSurface(LoadContext{}, name, file.data(), static_cast<uint32_t>(file.size()), mip,
                                          layer, result.image, error);
    return result;
}

std::vector<uint8_t> LevelsVtf(uint32_t frames, uint32_t flags = 0, uint32_t minorVersion = 2, uint16_t firstFrame = 0,
                               uint32_t layers = 0)
{
    // The levels are 16 x 8, 8 x 4, 4 x 2, 2 x 1 and 1 x 1. A cube map stores several faces per
    // frame, so layers gives the number of surfaces per level to write; 0 means one per frame.
    VtfFixture vtf;
    vtf.width = 16;
    vtf.height = 8;
    vtf.mipCount = 5;
    vtf.frames = static_cast<uint16_t>(frames);
    vtf.flags = flags;
    vtf.minorVersion = minorVersion;
    vtf.firstFrame = firstFrame;
    vtf.payload = VtfFixtureSurfaces(16, 8, 5, layers != 0 ? layers : frames);
    return WriteVtf(vtf);
}

// A cube map of 32-bit pixels whose faces each hold their levels, largest first; each surface
// is filled with the VTF fixtures' pixel of its level and face.
std::vector<uint8_t> CubeDds(uint32_t side, uint32_t mipCount)
{
    DdsFixture dds = UncompressedDdsFixture(side, side, 32, {});
    dds.mipCount = mipCount;
    dds.caps2 = DDS_ALL_FACES;
    for (uint32_t face = 0; face < 6; ++face) {
        // The face is the outer loop because a DDS keeps a face together with its whole chain. A
        // side of 8 with 4 levels gives 64 + 16 + 4 + 1 = 85 pixels, or 340 bytes, per face. The
        // side must not shift down to zero, or that level would add no pixels.
        for (uint32_t mip = 0; mip < mipCount; ++mip) {
            uint32_t pixel = VtfFixtureSurfacePixel(mip, face);
            for (uint32_t i = 0; i < (side >> mip) * (side >> mip); ++i) {
                for (int shift = 0; shift < 32; shift += 8)
                    dds.pixels.push_back(static_cast<uint8_t>(pixel >> shift));
            }
        }
    }
    return WriteDds(dds);
}

} // namespace

TEST(TextureSurfaces, AVtfListsItsLevelsAndFramesAndEachDecodesToItsOwnPixels)
{
    std::vector<uint8_t> file = LevelsVtf(3);
    TextureSurfaces surfaces;
    ASSERT_TRUE(ReadTextureSurfaces("levels.vtf", file.data(), static_cast<uint32_t>(file.size()), surfaces));
    EXPECT_EQ(surfaces.mipLevels, 5u);
    EXPECT_EQ(surfaces.frames, 3u);
    EXPECT_TRUE(surfaces.faces.empty());
    EXPECT_EQ(surfaces.Layers(), 3u);
    // The sides are halved per level: 16 >> 4 is 1, and 8 >> 3 is 1 one level earlier, after which
    // the height cannot shrink further.
    EXPECT_EQ(surfaces.MipWidth(4), 1u);
    EXPECT_EQ(surfaces.MipHeight(3), 1u);
    for (uint32_t mip = 0; mip < 5; ++mip) {
        for (uint32_t frame = 0; frame < 3; ++frame) {
            SCOPED_TRACE(std::to_string(mip) + "," + std::to_string(frame));
            SurfaceDecode result = Decode("levels.vtf", file, mip, frame);
            ASSERT_EQ(result.decoded, Decoded::Picture);
            EXPECT_EQ(result.image.width, surfaces.MipWidth(mip));
            EXPECT_EQ(result.image.height, surfaces.MipHeight(mip));
            EXPECT_EQ(Pixels(result.image),
                      std::vector<uint32_t>(size_t{result.image.width} * result.image.height,
                                            VtfFixtureSurfacePixel(mip, frame)));
        }
    }
    // Levels run from 0 to 4 and frames from 0 to 2, so these are the first indices past each end.
    EXPECT_EQ(Decode("levels.vtf", file, 5, 0).decoded, Decoded::Refused);
    EXPECT_EQ(Decode("levels.vtf", file, 0, 3).decoded, Decoded::Refused);
}

TEST(TextureSurfaces, AVtfCubeMapHasSixFacesAndBeforeMinorVersionFiveASphereMap)
{
    struct Case {
        uint32_t minorVersion;
        uint16_t firstFrame;
        std::vector<std::string> faces;
    };
    const std::vector<std::string> six = {"+X", "-X", "+Y", "-Y", "+Z", "-Z"};
    std::vector<std::string> seven = six;
    seven.push_back("sphere map");
    // Minor version 5 has no sphere map. Version 2 has one as a seventh face unless the first
    // frame is 0xFFFF, which leaves six.
    const Case cases[] = {{5, 0, six}, {2, 0, seven}, {2, 0xFFFF, six}};
    for (const Case& c : cases) {
        // The two values share one number without overlap, since a first frame stays below 100000:
        // version 2 with 0xFFFF reads as 265535.
        SCOPED_TRACE(c.minorVersion * 100000 + c.firstFrame);
        std::vector<uint8_t> file = LevelsVtf(1, VTF_ENVIRONMENT_MAP, c.minorVersion, c.firstFrame,
                                              static_cast<uint32_t>(c.faces.size()));
        TextureSurfaces surfaces;
        ASSERT_TRUE(ReadTextureSurfaces("sky.vtf", file.data(), static_cast<uint32_t>(file.size()), surfaces));
        EXPECT_EQ(std::vector<std::string>(surfaces.faces.begin(), surfaces.faces.end()), c.faces);
        EXPECT_EQ(surfaces.Layers(), c.faces.size());
        // VTF stores the smaller levels first, so a wrong face count would move the start of level
        // 1 and give another surface's pixel. Level 1 of 16 x 8 has 8 x 4 pixels, and layer 4 is
        // the face +Z.
        SurfaceDecode result = Decode("sky.vtf", file, 1, 4);
        ASSERT_EQ(result.decoded, Decoded::Picture);
        EXPECT_EQ(Pixels(result.image), std::vector<uint32_t>(8 * 4, VtfFixtureSurfacePixel(1, 4)));
    }
}

TEST(TextureSurfaces, ADdsCubeMapKeepsEachFaceWithItsLevels)
{
    std::vector<uint8_t> file = CubeDds(8, 4);
    TextureSurfaces surfaces;
    ASSERT_TRUE(ReadTextureSurfaces("sky.dds", file.data(), static_cast<uint32_t>(file.size()), surfaces));
    EXPECT_EQ(surfaces.mipLevels, 4u);
    EXPECT_EQ(surfaces.frames, 1u);
    EXPECT_EQ(surfaces.Layers(), 6u);
    EXPECT_STREQ(surfaces.faces[3], "-Y");
    for (uint32_t mip = 0; mip < 4; ++mip) {
        for (uint32_t face = 0; face < 6; ++face) {
            SCOPED_TRACE(std::to_string(mip) + "," + std::to_string(face));
            // Finding a surface means skipping whole faces and then the larger levels of its own
            // face; were the file read level by level, nearly all these colours would differ.
            SurfaceDecode result = Decode("sky.dds", file, mip, face);
            ASSERT_EQ(result.decoded, Decoded::Picture);
            EXPECT_EQ(result.image.width, 8u >> mip);
            EXPECT_EQ(Pixels(result.image),
                      std::vector<uint32_t>((8u >> mip) * (8u >> mip), VtfFixtureSurfacePixel(mip, face)));
        }
    }
}

TEST(TextureSurfaces, ADdsChainEndsAtOnePixelAndSmallBlockLevelsDecodeAsOneBlock)
{
    // A DXT1 picture of 8 x 8: levels of 32, 8 and 8 bytes (the 2 x 2 and 1 x 1 levels are one
    // block each), the stated count of 200 cut to the chain of 4.
    DdsFixture dds;
    dds.width = 8;
    dds.height = 8;
    dds.mipCount = 200;
    dds.pixels.assign(32 + 8 + 8 + 8, 0);
    // Byte 40 begins level 2, after 32 bytes for level 0 and 8 for level 1. Finding 0xFF as the
    // first decoded byte shows that the offset was right.
    dds.pixels[32 + 8] = 0xFF; // the first colour of the 2 x 2 level: blue
    dds.pixels[32 + 9] = 0x00;
    std::vector<uint8_t> file = WriteDds(dds);
    TextureSurfaces surfaces;
    ASSERT_TRUE(ReadTextureSurfaces("small.dds", file.data(), static_cast<uint32_t>(file.size()), surfaces));
    EXPECT_EQ(surfaces.mipLevels, 4u);
    EXPECT_EQ(surfaces.Layers(), 1u);
    SurfaceDecode result = Decode("small.dds", file, 2, 0);
    ASSERT_EQ(result.decoded, Decoded::Picture);
    EXPECT_EQ(result.image.format, PF_DXT1);
    // The 2 x 2 level comes back 4 pixels wide, because a compressed block cannot be divided.
    EXPECT_EQ(result.image.width, 4u);
    EXPECT_EQ(result.image.LevelBytes(0)[0], 0xFF);
    // One byte short, and the last level lies outside the file.
    file.pop_back();
    EXPECT_FALSE(ReadTextureSurfaces("small.dds", file.data(), static_cast<uint32_t>(file.size()), surfaces));
}

TEST(TextureSurfaces, OnlyVtfAndDdsFilesWithTheirSurfacesInsideHaveThem)
{
    std::vector<uint8_t> vtf = LevelsVtf(2);
    std::vector<uint8_t> shortVtf(vtf.begin(), vtf.end() - 1);
    DdsFixture volume = UncompressedDdsFixture(2, 2, 32, std::vector<uint8_t>(16, 0));
    volume.caps2 = 0x200000;
    std::vector<uint8_t> volumeFile = WriteDds(volume);
    struct Case {
        const char* name;
        const std::vector<uint8_t>& file;
    };
    // The first case holds good VTF bytes under another extension, so the name alone refuses it.
    // The second lacks its final byte, and the third is marked as a volume by 0x200000.
    const Case cases[] = {{"levels.png", vtf}, {"short.vtf", shortVtf}, {"volume.dds", volumeFile}};
    for (const Case& c : cases) {
        TextureSurfaces surfaces;
        EXPECT_FALSE(ReadTextureSurfaces(c.name, c.file.data(), static_cast<uint32_t>(c.file.size()), surfaces))
            << c.name;
        // The first surface of the shortened VTF still lies within its bytes, yet it is refused
        // too: a file counts as a whole or not at all.
        EXPECT_EQ(Decode(c.name, c.file, 0, 0).decoded, Decoded::Refused) << c.name;
    }
}

TEST(TextureSurfaces, MutatedFilesNeverReadOutside)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
    };
    // The VTF has 2 frames of 7 faces, the sphere map included, which makes the 14 surfaces per
    // level.
    const Case cases[] = {{"levels.vtf", LevelsVtf(2, VTF_ENVIRONMENT_MAP, 2, 0, 14)}, {"sky.dds", CubeDds(4, 3)}};
    for (const Case& c : cases) {
        uint32_t decoded = 0;
        ForEachMutation(c.file, 2000, 0x5EED, [&](const std::vector<uint8_t>& damaged) {
            TextureSurfaces surfaces;
            if (!ReadTextureSurfaces(c.name, damaged.data(), static_cast<uint32_t>(damaged.size()), surfaces))
                return;
            // The subtraction relies on a successful read giving at least one layer and one level.
            // Taking the last of both tests the far corner of what the damaged header claims.
            uint32_t last = surfaces.Layers() - 1;
            decoded += Decode(c.name, damaged, surfaces.mipLevels - 1, last).decoded == Decoded::Picture ? 1 : 0;
        });
        // Without this the test would also pass if each damaged file were refused before any pixel
        // was decoded.
        EXPECT_GT(decoded, 0u) << c.name;
    }
}
