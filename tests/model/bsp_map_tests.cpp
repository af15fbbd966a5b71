/*
 * Checks how .bsp maps turn into scene meshes, materials and placed instances, from header
 * detection up to the command-line program. Most tests describe a small map as a BspMapContent,
 * let the writers lay it out as bytes, load it from a temporary folder and compare the scene
 * tables with counts worked out by hand. EditedMap and the mutation runs damage such bytes, to
 * show that a bad reference costs faces and leaves the indices inside their mesh. The
 * SampleMapTest cases share one generated game folder, made before the first of them and dropped
 * after the last. Scene exports are read back by a small .x reader, so that written text can be
 * compared with the loaded meshes.
 */
#include "image/texture_cache.h"
#include "model/bsp_map.h"
#include "model/load_model_file.h"
#include "model/map_roots.h"
#include "model/x_writer.h"
#include "platform/file_writer.h"
#include "platform/real_file.h"
#include "tests/model/map_test_support.h"
#include "tests/support/mutation.h"
#include "tools/fixtures/bsp_writer.h"
#include "tools/fixtures/vpk_writer.h"
#include "tools/fixtures/zip_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The writers write at any real path the test names.
platform::RealFileWriter realFiles;

// A square parallel to the xy plane at height z. The corner order matters: it runs along +y first,
// and with this winding the face tests expect a loaded normal of (0, 1, 0).
BspMapFace Quad(float x, float y, float z, float side, const std::string& material, int32_t flags = 0)
{
    BspMapFace face;
    face.corners = {{x, y, z}, {x, y + side, z}, {x + side, y + side, z}, {x + side, y, z}};
    face.material = material;
    face.flags = flags;
    return face;
}

// Three corners instead of four, so a test can tell from vertex totals which faces were kept: a
// quad adds 4 vertices and 2 triangles, this adds 3 and 1.
BspMapFace Triangle(const std::string& material)
{
    BspMapFace face;
    face.corners = {{0, 0, 8}, {0, 8, 8}, {8, 0, 8}};
    face.material = material;
    return face;
}

// Sums what the subsets claim to draw, which is independent of the mesh's own index count.
uint32_t TriangleCount(const SceneMesh& mesh)
{
    uint32_t triangles = 0;
    for (const Subset& subset : mesh.Subsets())
        triangles += subset.triangleCount;
    return triangles;
}

// Overwrites four bytes in place. The offset is in bytes, need not be aligned, and must leave room
// for the value inside the buffer, since nothing is checked here.
void PutI32(std::vector<uint8_t>& bytes, size_t at, int32_t value)
{
    std::memcpy(bytes.data() + at, &value, 4);
}

// The two-byte counterpart, for fields such as a face's edge count; the neighbouring bytes keep
// their values.
void PutU16(std::vector<uint8_t>& bytes, size_t at, uint16_t value)
{
    std::memcpy(bytes.data() + at, &value, 2);
}

// The map's lumps with one of them changed by edit, written as a .bsp.
template <typename Edit>
std::vector<uint8_t> EditedMap(const BspMapContent& content, size_t lump, Edit edit)
{
    // Only the bytes of one lump change. The writer lays the file out after the edit, so an edit
    // may also resize or empty a lump.
    BspWriter writer;
    writer.SetVersion(content.version);
    // The binding copies each pair, so edit works on its own bytes and the same content can serve
    // for many damaged maps.
    for (auto [index, data] : BspMapLumps(content)) {
        if (index == lump)
            edit(data);
        writer.SetLump(index, data);
    }
    return writer.Bytes();
}

// Adds the version number as a parameter to the map fixture, so one test body runs for each
// supported layout.
class BspVersionTest : public MapTest, public ::testing::WithParamInterface<int32_t> {};

TEST(BspMapHeader, AcceptsVersions17And20And20Point4Only)
{
    // The size is what the detector is told, not what the buffer holds, so a short header can be
    // tried on readable memory.
    struct HeaderCase {
        const char* magic;
        uint16_t low;
        uint16_t high;
        uint32_t size;
        BspVersion expected;
    };
    const HeaderCase cases[] = {
        {"VBSP", 17, 0, 8, BspVersion::V17},    {"VBSP", 20, 0, 1036, BspVersion::V20},
        {"VBSP", 20, 4, 8, BspVersion::V20_4},  {"VBSP", 19, 0, 8, BspVersion::Unknown},
        {"VBSP", 17, 4, 8, BspVersion::Unknown}, {"VBSP", 20, 1, 8, BspVersion::Unknown},
        {"VBSX", 20, 0, 8, BspVersion::Unknown}, {"VBSP", 20, 0, 7, BspVersion::Unknown},
    };
    for (const HeaderCase& c : cases) {
        // The buffer stays 1036 bytes long in each case. Eight bytes are enough for a verdict:
        // four of magic and two 16-bit halves of the version. A size of 7 cuts the upper half
        // short and must give Unknown.
        std::vector<uint8_t> header(1036, 0);
        std::memcpy(header.data(), c.magic, 4);
        // The version is split in two halves, which lets 20.4 be told from 20: low 20 with high 4
        // is accepted, while 20 with high 1 and 17 with high 4 are not.
        PutU16(header, 4, c.low);
        PutU16(header, 6, c.high);
        EXPECT_EQ(DetectBspVersion(header.data(), c.size), c.expected) << c.magic << " " << c.low << "." << c.high;
    }
    EXPECT_STREQ(BspVersionName(BspVersion::V20_4), "20.4");
}

TEST_F(MapTest, HeaderOfAnotherVersionLoadsNothing)
{
    // The face is sound, so only the version can be the reason for the refusal. The untouched
    // nextIndex shows that no model slot was used up.
    BspMapContent content;
    content.version = 19;
    content.faces = {Quad(0, 0, 0, 64, "a")};
    EXPECT_EQ(LoadMap(WriteMap("a/other.bsp", content)), -1);
    EXPECT_EQ(Stores().models.nextIndex, 0u);
}

TEST_P(BspVersionTest, FacesBecomeFansWithSwappedAxesAndScaledTextureCoordinates)
{
    BspMapContent content;
    content.version = GetParam();
    BspMapFace quad = Quad(0, 0, 0, 64, "floor");
    // Each group of four is a direction and an offset, in texels. For the corner (64, 64) this
    // gives u = (64 + 8) / 64 = 1.125 and v = (64 + 16) / 32 = 2.5.
    quad.textureVectors = {1, 0, 0, 8, 0, 1, 0, 16};
    quad.width = 64;
    quad.height = 32;
    // Both faces share a material, so they must end up in one subset, with the triangle's vertices
    // after the quad's four.
    content.faces = {quad, Triangle("floor")};
    int32_t model = LoadMap(WriteMap("a/room.bsp", content));
    ASSERT_EQ(model, 0);
    EXPECT_STREQ(Stores().models.Get(model)->name, "room");
    std::vector<const SceneMesh*> meshes = MeshesOf(model);
    ASSERT_EQ(meshes.size(), 1u);
    const SceneMesh& mesh = *meshes[0];
    ASSERT_EQ(mesh.vertexCount, 7u);
    // A face becomes a fan around its first corner: the quad gives 0 1 2 and 0 2 3. The triangle's
    // indices start at 4, because the vertices of both faces share one buffer.
    std::span<const uint16_t> indices = mesh.Indices();
    EXPECT_EQ(std::vector<uint16_t>(indices.begin(), indices.end()),
              (std::vector<uint16_t>{0, 1, 2, 0, 2, 3, 4, 5, 6}));
    std::vector<LoadedVertex> vertices = LoadedVertices(mesh);
    for (size_t i = 0; i < 4; ++i) {
        const auto& corner = quad.corners[i];
        // The map's z is up and the scene's y is up, so the last two coordinates change places;
        // the texture coordinates are still worked out from the map's own x and y.
        ExpectVector(vertices[i].position, {corner[0], corner[2], corner[1]});
        ExpectVector(vertices[i].normal, {0, 1, 0});
        EXPECT_FLOAT_EQ(vertices[i].u, (corner[0] + 8) / 64);
        EXPECT_FLOAT_EQ(vertices[i].v, (corner[1] + 16) / 32);
    }
    ASSERT_EQ(mesh.Subsets().size(), 1u);
    const Subset& subset = mesh.Subsets()[0];
    EXPECT_EQ(subset.firstVertex, 0u);
    EXPECT_EQ(subset.vertexCount, 7u);
    EXPECT_EQ(subset.firstIndex, 0u);
    EXPECT_EQ(subset.triangleCount, 3u);
}

// Builds the suffix of the test name. GoogleTest allows no dot there, hence "Point4": a value with
// 20 in its low half and 4 in its high half becomes "Version20Point4".
std::string VersionName(const ::testing::TestParamInfo<int32_t>& info)
{
    return "Version" + std::to_string(info.param & 0xFFFF) + (info.param >> 16 != 0 ? "Point4" : "");
}

INSTANTIATE_TEST_SUITE_P(Versions, BspVersionTest,
                         ::testing::Values(BSP_MAP_VERSION_17, BSP_MAP_VERSION_20, BSP_MAP_VERSION_20_4), VersionName);

// The wall is drawn in each case, so 4 vertices mean that the flagged second quad was dropped and
// 8 that it was kept. The last two flags are the counterexamples, which guard against dropping
// every face that has some flag.
TEST_F(MapTest, SurfacesThatAreNotDrawnGiveNoVertices)
{
    struct FlagCase {
        int32_t flags;
        uint32_t vertices;
    };
    const FlagCase cases[] = {{0x4, 4}, {0x80, 4}, {0x100, 4}, {0x200, 4}, {0x8000, 4}, {0x1, 8}, {0x400, 8}};
    for (const FlagCase& c : cases) {
        BspMapContent content;
        content.faces = {Quad(0, 0, 0, 64, "wall"), Quad(0, 0, 64, 64, "sky", c.flags)};
        // Each case gets its own file name, so no load can see the map of an earlier case.
        int32_t model = LoadMap(WriteMap("flags/" + std::to_string(c.flags) + ".bsp", content));
        std::vector<const SceneMesh*> meshes = MeshesOf(model);
        ASSERT_EQ(meshes.size(), 1u) << c.flags;
        EXPECT_EQ(meshes[0]->vertexCount, c.vertices) << c.flags;
        // Both faces are quads, with 4 vertices for 2 triangles, so the triangles are half the
        // vertices.
        EXPECT_EQ(TriangleCount(*meshes[0]), c.vertices / 2) << c.flags;
    }
}

// Material b is named first by the faces and so comes first, although a sorts before it. The two b
// quads are gathered although a's triangle lies between them in the lump, and the material without
// faces gets no subset.
TEST_F(MapTest, OneSubsetPerUsedMaterialInMaterialOrder)
{
    BspMapContent content;
    content.faces = {Quad(0, 0, 0, 8, "b"), Triangle("a"), Quad(16, 0, 0, 8, "b")};
    content.extraMaterials = {"unused"};
    std::vector<const SceneMesh*> meshes = MeshesOf(LoadMap(WriteMap("a/order.bsp", content)));
    ASSERT_EQ(meshes.size(), 1u);
    std::span<const Subset> subsets = meshes[0]->Subsets();
    ASSERT_EQ(subsets.size(), 2u);
    EXPECT_EQ(subsets[0].firstVertex, 0u);
    EXPECT_EQ(subsets[0].vertexCount, 8u);
    EXPECT_EQ(subsets[0].firstIndex, 0u);
    EXPECT_EQ(subsets[0].triangleCount, 4u);
    EXPECT_EQ(subsets[1].firstVertex, 8u);
    EXPECT_EQ(subsets[1].vertexCount, 3u);
    // The four triangles of the first subset take 3 indices each, so the second starts at 12.
    EXPECT_EQ(subsets[1].firstIndex, 12u);
    EXPECT_EQ(subsets[1].triangleCount, 1u);
    // The faces of material b come first, in lump order: the second quad starts at x = 16.
    EXPECT_FLOAT_EQ(LoadedVertices(*meshes[0])[4].position.x, 16.0f);
}

// Adds a game folder with two sources of materials to the map fixture: the pak lump inside the map
// and the VPK beside the maps folder. The tests tell the sources apart by the texture names that
// end up in the materials.
class MapMaterialTest : public MapTest {
protected:
    // A game folder whose map keeps the VMT "walls/a" in its pak lump and whose pack001.vpk has
    // "walls/a" (shadowed by the map's), "walls/b" and every texture: VMTs of both roots take
    // their textures from the game's VPK.
    std::string WriteGame()
    {
        TthFiles red = OneColourTth(0, 0, 255);
        TthFiles green = OneColourTth(0, 255, 0);
        TthFiles blue = OneColourTth(255, 0, 0);
        VpkWriter vpk;
        // The two versions of walls/a name different textures, vpk_a here and pak_a in the map's
        // pak, so the texture name reveals which VMT was used.
        vpk.Add("materials/walls/a.vmt", SurfaceVmt("walls/vpk_a"));
        vpk.Add("materials/walls/vpk_a.tth", green.tth);
        vpk.Add("materials/walls/vpk_a.ttz", green.ttz);
        vpk.Add("materials/walls/b.vmt", SurfaceVmt("walls/b"));
        vpk.Add("materials/walls/b.tth", blue.tth);
        vpk.Add("materials/walls/b.ttz", blue.ttz);
        vpk.Add("materials/walls/pak_a.tth", red.tth);
        vpk.Add("materials/walls/pak_a.ttz", red.ttz);
        folder.Write("game/pack001.vpk", vpk.Bytes());
        ZipWriter pak;
        pak.AddFile("materials/walls/a.vmt", SurfaceVmt("walls/pak_a"));
        // No archive has a VMT for walls/none, which makes it the case for the default material.
        return WriteMapWithPak({"walls/a", "walls/b", "walls/none"}, pak);
    }

    // game/Maps/room.bsp with a quad for each material and the pak lump.
    std::string WriteMapWithPak(const std::vector<std::string>& materials, ZipWriter& pak)
    {
        BspMapContent content;
        // The quads are stacked 8 units apart. As subsets follow the order in which materials are
        // first used, subset i belongs to materials[i], provided the names are distinct and each
        // face is drawn.
        for (size_t i = 0; i < materials.size(); ++i)
            content.faces.push_back(Quad(0, 0, 8.0f * static_cast<float>(i), 8, materials[i]));
        // The map is assembled by hand here, because the pak lump is added to those that
        // BspMapLumps makes from the content.
        BspWriter writer;
        writer.SetVersion(content.version);
        for (const auto& [index, data] : BspMapLumps(content))
            writer.SetLump(index, data);
        writer.SetLump(BSP_LUMP_PACKFILE, pak.Bytes());
        return WriteMap("game/Maps/room.bsp", writer.Bytes());
    }

    // The name of the texture in stage 0 of a subset's material.
    std::string TextureName(const Subset& subset)
    {
        // Goes from the subset to its material handle, to the texture handle in stage 0 and on to
        // the image. A handle without an image gives an empty name, which tests can compare like
        // any other result.
        int32_t handle = Stores().materials.StageTexture(subset.material, 0);
        Image* image = Stores().textures.Find(handle);
        return image == nullptr ? std::string() : std::string(image->name);
    }
};

TEST_F(MapMaterialTest, MaterialsComeFromThePakLumpBeforeTheGameVpk)
{
    std::string blm = WriteGame();
    std::vector<const SceneMesh*> meshes = MeshesOf(LoadMap(blm));
    ASSERT_EQ(meshes.size(), 1u);
    std::span<const Subset> subsets = meshes[0]->Subsets();
    // One subset for each of the three materials: the undefined one still has its face drawn and
    // is not dropped.
    ASSERT_EQ(subsets.size(), 3u);
    // The VPK's own walls/a would have given vpk_a, so pak_a proves that the map's VMT won. The
    // second subset shows the fall back to the VPK when the pak has no such VMT.
    EXPECT_NE(TextureName(subsets[0]).find("pak_a"), std::string::npos) << TextureName(subsets[0]);
    EXPECT_NE(TextureName(subsets[1]).find("b.tth"), std::string::npos) << TextureName(subsets[1]);
    EXPECT_EQ(subsets[2].material, 0);

    // A load leaves its roots in mapRoots. The pak is addressed as a member below the map's own
    // path, the VPK as a file of the game folder.
    std::string map = folder / "game/Maps/room.bsp";
    EXPECT_EQ(std::string(mapRoots.mapPakRoot), map + "/packfile.zip");
    EXPECT_EQ(std::string(mapRoots.gameVpkRoot), folder / "game/pack001.vpk");
}

TEST_F(MapMaterialTest, TexturesOfThePaksMaterialsComeFromThePakBeforeTheGameVpk)
{
    TthFiles red = OneColourTth(0, 0, 255);
    TthFiles green = OneColourTth(0, 255, 0);
    VpkWriter vpk;
    // This VMT lives in the VPK and names a texture that both archives have. It checks the other
    // direction: a material from the VPK takes its texture from the VPK, even though the pak has
    // one of the same name.
    vpk.Add("materials/walls/vpk.vmt", SurfaceVmt("walls/both"));
    for (const char* texture : {"materials/walls/both", "materials/walls/vpk_only"}) {
        vpk.Add(std::string(texture) + ".tth", green.tth);
        vpk.Add(std::string(texture) + ".ttz", green.ttz);
    }
    folder.Write("game/pack001.vpk", vpk.Bytes());
    // Stored: the driver takes a deflated member whose size does not shrink for a stored one.
    ZipWriter pak;
    // One VMT for each way a texture can be found: in the pak alone, in both archives, in the VPK
    // alone, or nowhere.
    pak.AddFile("materials/walls/own.vmt", SurfaceVmt("walls/pak_only"), ZipMethod::Stored);
    pak.AddFile("materials/walls/shadowing.vmt", SurfaceVmt("walls/both"), ZipMethod::Stored);
    pak.AddFile("materials/walls/borrowing.vmt", SurfaceVmt("walls/vpk_only"), ZipMethod::Stored);
    pak.AddFile("materials/walls/lost.vmt", SurfaceVmt("walls/nowhere"), ZipMethod::Stored);
    for (const char* texture : {"materials/walls/pak_only", "materials/walls/both"}) {
        pak.AddFile(std::string(texture) + ".tth", red.tth);
        pak.AddFile(std::string(texture) + ".ttz", red.ttz);
    }
    // The order of this list is the order of the subsets, and so of the expected names below.
    std::string blm = WriteMapWithPak({"walls/own", "walls/shadowing", "walls/borrowing", "walls/vpk", "walls/lost"}, pak);
    std::vector<const SceneMesh*> meshes = MeshesOf(LoadMap(blm));
    ASSERT_EQ(meshes.size(), 1u);
    std::span<const Subset> subsets = meshes[0]->Subsets();
    ASSERT_EQ(subsets.size(), 5u);
    std::string pakRoot = std::string(mapRoots.mapPakRoot) + "/materials/walls/";
    std::string vpkRoot = std::string(mapRoots.gameVpkRoot) + "/materials/walls/";
    // Full paths are compared and not just file names, because both.tth exists under both roots
    // and only the root tells the two apart.
    const std::string expected[] = {pakRoot + "pak_only.tth", pakRoot + "both.tth", vpkRoot + "vpk_only.tth",
                                    vpkRoot + "both.tth", ""};
    for (size_t s = 0; s < subsets.size(); ++s)
        EXPECT_EQ(TextureName(subsets[s]), expected[s]) << s;
    EXPECT_NE(subsets[4].material, 0) << "a texture found nowhere gives the checker texture, not the default material";
    // The failed texture shows as handle 0 in the stage, which is also why its expected name above
    // is empty.
    EXPECT_EQ(Stores().materials.StageTexture(subsets[4].material, 0), 0);
}

TEST_F(MapMaterialTest, MapOutsideAMapsFolderKeepsThePreviousRootsAndDefaultMaterials)
{
    // This first load is needed to set the roots; without it the comparison at the end would only
    // compare the starting values.
    LoadMap(WriteGame());
    MapRoots before = mapRoots;
    BspMapContent content;
    // Both names have a VMT in the game folder loaded before. Getting material 0 for them shows
    // that the kept roots are not used to look up materials for a map outside a maps folder.
    content.faces = {Quad(0, 0, 0, 8, "walls/a"), Quad(0, 0, 8, 8, "walls/b")};
    // "mapsets" is no maps folder.
    std::vector<const SceneMesh*> meshes = MeshesOf(LoadMap(WriteMap("mapsets/loose.bsp", content)));
    ASSERT_EQ(meshes.size(), 1u);
    for (const Subset& subset : meshes[0]->Subsets())
        EXPECT_EQ(subset.material, 0);
    EXPECT_STREQ(mapRoots.mapPakRoot, before.mapPakRoot);
    EXPECT_STREQ(mapRoots.gameVpkRoot, before.gameVpkRoot);
}

// Walks through the lumps a mesh needs, emptying one at a time. The load must report -1 and use no
// model slot, yet a version 17 map still has both its props placed, while a version 20 map places
// none.
TEST_F(MapTest, MissingGeometryLumpLoadsNoModelButPlacesBloodlinesProps)
{
    const size_t geometry[] = {BSP_LUMP_VERTICES,      BSP_LUMP_EDGES,          BSP_LUMP_SURFACE_EDGES,
                               BSP_LUMP_FACES,         BSP_LUMP_TEXTURE_INFO,   BSP_LUMP_TEXTURE_DATA,
                               BSP_LUMP_TEXTURE_STRING_TABLE, BSP_LUMP_TEXTURE_STRINGS, BSP_LUMP_MODELS};
    for (int32_t version : {BSP_MAP_VERSION_17, BSP_MAP_VERSION_20}) {
        for (size_t lump : geometry) {
            BspMapContent content;
            content.version = version;
            content.faces = {Quad(0, 0, 0, 8, "a")};
            // The model does not exist either, so the two expected instances also show that a prop
            // is recorded without its model. The exact count would fail if instances of an earlier
            // load were left in the table.
            content.propModels = {"models/missing.mdl"};
            content.props = {{{1, 2, 3}, {0, 90, 0}, 0}, {{4, 5, 6}, {0, 0, 0}, 0}};
            // The maps lie side by side: a lump one lacks is not taken from another.
            std::string name = "missing/" + std::to_string(version) + "_" + std::to_string(lump) + ".bsp";
            EXPECT_EQ(LoadMap(WriteMap(name, EditedMap(content, lump, [](std::vector<uint8_t>& d) { d.clear(); }))),
                      -1) << name;
            EXPECT_EQ(Stores().models.nextIndex, 0u) << name;
            EXPECT_EQ(Stores().instances.Statics().size(), version == BSP_MAP_VERSION_17 ? 2u : 0u) << name;
        }
    }
}

// The indices force the split: 12,000 quads need 6 each, which is 72,000 against the 65,535 a mesh
// may have, while their 48,000 vertices would still fit 16-bit indices.
TEST_F(MapTest, LargeWorldContinuesInFurtherMeshes)
{
    // 12 000 quads: 48 000 vertices and 72 000 indices, more than one mesh holds.
    BspMapContent content;
    // Lays the quads out as a grid, 100 to a row and 120 rows. Every third uses material a, so
    // both materials have faces all over the lump and must be gathered before the split.
    for (int i = 0; i < 12000; ++i)
        content.faces.push_back(Quad(static_cast<float>(i % 100) * 8, static_cast<float>(i / 100) * 8, 0, 8,
                                     i % 3 == 0 ? "a" : "b"));
    std::vector<const SceneMesh*> meshes = MeshesOf(LoadMap(WriteMap("a/large.bsp", content)));
    ASSERT_EQ(meshes.size(), 2u);
    uint32_t triangles = 0;
    uint32_t vertices = 0;
    for (const SceneMesh* mesh : meshes) {
        EXPECT_LE(mesh->indexCount, 65535u);
        triangles += TriangleCount(*mesh);
        vertices += mesh->vertexCount;
        // Indices count from the start of their own mesh, so those of the second mesh must also
        // stay below its own vertex count.
        for (uint16_t index : mesh->Indices())
            ASSERT_LT(index, mesh->vertexCount);
        for (const Subset& subset : mesh->Subsets())
            EXPECT_LE(subset.firstIndex + 3 * subset.triangleCount, mesh->indexCount);
    }
    // The totals must match the input exactly; a face lost or doubled where one mesh ends and the
    // next begins would show here.
    EXPECT_EQ(triangles, 24000u);
    EXPECT_EQ(vertices, 48000u);
}

// The geometry is tiny, 300 triangles, so only the number of subsets can cause the split: 255 in
// the first mesh and the other 45 in the second.
TEST_F(MapTest, MaterialsBeyondTheSubsetLimitContinueInAFurtherMesh)
{
    BspMapContent content;
    for (int i = 0; i < 300; ++i)
        content.faces.push_back(Triangle("m" + std::to_string(i)));
    std::vector<const SceneMesh*> meshes = MeshesOf(LoadMap(WriteMap("a/many.bsp", content)));
    ASSERT_EQ(meshes.size(), 2u);
    EXPECT_EQ(meshes[0]->Subsets().size(), 255u);
    EXPECT_EQ(meshes[1]->Subsets().size(), 45u);
}

TEST_F(MapTest, FacesWithReferencesOutsideTheirLumpsAreSkipped)
{
    // Version 20 records: face 56 bytes (first edge 4, edge count 8, texture info 10), texture
    // info 72 (data index 68), texture data 32 (name index 12), surface edges 4, edges 4.
    struct DamageCase {
        const char* what;
        size_t lump;
        void (*edit)(std::vector<uint8_t>& data);
    };
    // Each edit aims at the middle quad: record 1 of the faces, texture infos and texture data, or
    // entry 5 of the edge lists. Some need a sum to be caught: first edge 10 with 4 edges ends at
    // 14, past the 12 surface edges. An edge count of 2 is too small for a polygon, and INT_MIN
    // has no positive counterpart in 32 bits, so negating it to find the edge would overflow.
    const DamageCase cases[] = {
        {"texture info index", BSP_LUMP_FACES, [](std::vector<uint8_t>& d) { PutU16(d, 56 + 10, 999); }},
        {"texture data index", BSP_LUMP_TEXTURE_INFO, [](std::vector<uint8_t>& d) { PutI32(d, 72 + 68, 77); }},
        {"negative texture data", BSP_LUMP_TEXTURE_INFO, [](std::vector<uint8_t>& d) { PutI32(d, 72 + 68, -1); }},
        {"name index", BSP_LUMP_TEXTURE_DATA, [](std::vector<uint8_t>& d) { PutI32(d, 32 + 12, 9); }},
        {"negative name index", BSP_LUMP_TEXTURE_DATA, [](std::vector<uint8_t>& d) { PutI32(d, 32 + 12, -5); }},
        {"first edge", BSP_LUMP_FACES, [](std::vector<uint8_t>& d) { PutI32(d, 56 + 4, 10); }},
        {"negative first edge", BSP_LUMP_FACES, [](std::vector<uint8_t>& d) { PutI32(d, 56 + 4, -4); }},
        {"edge count", BSP_LUMP_FACES, [](std::vector<uint8_t>& d) { PutU16(d, 56 + 8, 2); }},
        {"edge reference", BSP_LUMP_SURFACE_EDGES, [](std::vector<uint8_t>& d) { PutI32(d, 4 * 5, 40); }},
        {"lowest edge reference", BSP_LUMP_SURFACE_EDGES, [](std::vector<uint8_t>& d) { PutI32(d, 4 * 5, INT_MIN); }},
        {"vertex index", BSP_LUMP_EDGES, [](std::vector<uint8_t>& d) { PutU16(d, 4 * 5, 500); }},
    };
    BspMapContent content;
    // The outer quads share material a and the middle one alone uses b. Damage to b's texture
    // records therefore leaves the outer two whole, and each case must come out at 8 vertices and
    // 4 triangles.
    content.faces = {Quad(0, 0, 0, 8, "a"), Quad(0, 0, 8, 8, "b"), Quad(0, 0, 16, 8, "a")};
    for (const DamageCase& c : cases) {
        std::string name = std::string("damaged/") + c.what + ".bsp";
        std::vector<const SceneMesh*> meshes = MeshesOf(LoadMap(WriteMap(name, EditedMap(content, c.lump, c.edit))));
        ASSERT_EQ(meshes.size(), 1u) << c.what;
        EXPECT_EQ(meshes[0]->vertexCount, 8u) << c.what;
        EXPECT_EQ(TriangleCount(*meshes[0]), 4u) << c.what;
    }
}

TEST_F(MapTest, OnlyTheFacesOfModelZeroAreDrawn)
{
    struct RangeCase {
        int32_t first;
        int32_t count;
        uint32_t vertices;
    };
    // The faces have 4, 3 and 4 vertices, so each total names the faces drawn. From face 1, a
    // count of 100 is cut to the two that exist, 3 + 4 = 7. A negative first face draws nothing,
    // even where the range would reach face 0, and a first face of 3 is just past the end.
    const RangeCase cases[] = {{1, 1, 3}, {1, 100, 7}, {0, 0, 0}, {-1, 2, 0}, {3, 1, 0}, {0, INT_MAX, 11}};
    for (const RangeCase& c : cases) {
        BspMapContent content;
        content.faces = {Quad(0, 0, 0, 8, "a"), Triangle("a"), Quad(0, 0, 16, 8, "a")};
        content.modelFirstFace = c.first;
        content.modelFaceCount = c.count;
        std::string name = "range/" + std::to_string(c.first) + "_" + std::to_string(c.count) + ".bsp";
        int32_t model = LoadMap(WriteMap(name, content));
        // A map with nothing to draw is still a loaded model; it is the damaged or missing lumps
        // that make a load fail.
        ASSERT_EQ(model, 0) << name;
        std::vector<const SceneMesh*> meshes = MeshesOf(model);
        // An empty range may leave the model without any mesh, so the first one is read only if it
        // exists.
        uint32_t vertices = meshes.empty() ? 0 : meshes[0]->vertexCount;
        EXPECT_EQ(vertices, c.vertices) << name;
    }
}

TEST_F(MapTest, LoadModelFileTakesTheHeaderMember)
{
    BspMapContent content;
    content.faces = {Quad(0, 0, 0, 8, "a")};
    std::string blm = WriteMap("a/dispatch.bsp", content);
    // No bytes are handed over, so the kind has to follow from the path alone.
    EXPECT_EQ(DetectModelKind(blm.c_str(), nullptr, 0), MODEL_KIND_BSP_MAP);
    // The tables are emptied so that the generic loader's model gets index 0 again.
    ClearModelTables(Stores());
    EXPECT_EQ(Loaded(LoadModelFile, Context(), blm.c_str()), 0);
    EXPECT_EQ(MeshesOf(0).size(), 1u);
}

TEST_F(MapTest, SummaryCountsFacesMaterialsPropsAndEntities)
{
    BspMapContent content;
    content.version = BSP_MAP_VERSION_17;
    content.faces = {Quad(0, 0, 0, 8, "a"), Quad(0, 0, 8, 8, "b", BSP_SURFACE_SKY), Triangle("a")};
    content.extraMaterials = {"c"};
    content.entities = "{\n\"classname\" \"worldspawn\"\n}\n{\n\"classname\" \"light\"\n}\n";
    content.propModels = {"models/a.mdl"};
    content.props = {{}, {}, {}};
    std::string blm = WriteMap("a/summary.bsp", content);
    std::string bsp = folder / "a/summary.bsp";
    for (const std::string& path : {blm, bsp}) {
        BspMapSummary summary;
        ASSERT_TRUE(Loaded(ReadBspMapSummary, Context(), path, summary)) << path;
        EXPECT_EQ(summary.version, BspVersion::V17);
        // The sky face is left out of the three, but its material still counts: a, b and the
        // unused c make 3. The entities are the two brace blocks of the text.
        EXPECT_EQ(summary.faces, 2u);
        EXPECT_EQ(summary.materials, 3u);
        EXPECT_EQ(summary.props, 3u);
        EXPECT_EQ(summary.entities, 2u);
    }
    // Another member inside the map is not the map itself, so its path must be refused.
    BspMapSummary summary;
    EXPECT_FALSE(Loaded(ReadBspMapSummary, Context(), folder / "a/summary.bsp/Entities.txt", summary));
}

// Lumps of a damaged .bsp as the lump driver reads them: each cut to the file.
BspLumps LumpsOfFile(const std::vector<uint8_t>& file, BspVersion version, std::vector<std::vector<uint8_t>>& store)
{
    auto lump = [&](size_t index) {
        std::vector<uint8_t> data;
        // The lump directory starts after 8 bytes, with 16 bytes to a record; offset and length
        // are its first two fields. Lump 3, for example, has its record at byte 56.
        size_t record = 8 + 16 * index;
        // A mutation may have cut the file inside the directory, in which case the lump is left
        // empty.
        if (file.size() >= record + 8) {
            uint32_t offset = 0;
            uint32_t length = 0;
            std::memcpy(&offset, file.data() + record, 4);
            std::memcpy(&length, file.data() + record + 4, 4);
            // The length is compared with what remains after the offset, and the two are not
            // added, as a damaged pair could wrap around 32 bits. In a file of 1200 bytes, offset
            // 1000 with a huge length gives 200 bytes.
            size_t available = offset < file.size() ? std::min<size_t>(length, file.size() - offset) : 0;
            if (available > 0)
                data.assign(file.begin() + offset, file.begin() + offset + available);
        }
        store.push_back(std::move(data));
        return std::span<const uint8_t>(store.back());
    };
    // One place for each of the nine calls below, so store does not reallocate. The returned lumps
    // are views into its vectors, which means the caller must keep store alive and unchanged while
    // using them.
    store.reserve(9);
    BspLumps lumps;
    lumps.version = version;
    lumps.vertices = lump(BSP_LUMP_VERTICES);
    lumps.edges = lump(BSP_LUMP_EDGES);
    lumps.surfaceEdges = lump(BSP_LUMP_SURFACE_EDGES);
    lumps.faces = lump(BSP_LUMP_FACES);
    lumps.textureInfo = lump(BSP_LUMP_TEXTURE_INFO);
    lumps.textureData = lump(BSP_LUMP_TEXTURE_DATA);
    lumps.textureStringTable = lump(BSP_LUMP_TEXTURE_STRING_TABLE);
    lumps.textureStrings = lump(BSP_LUMP_TEXTURE_STRINGS);
    lumps.models = lump(BSP_LUMP_MODELS);
    return lumps;
}

// Feeds damaged lumps straight to the mesh builder, without files, which makes thousands of rounds
// affordable. A damaged map may build anything from no faces to all of them, but an index must not
// point past its mesh's vertices.
TEST_F(MapTest, DamagedMapsBuildFewerFacesAndNeverReadOutside)
{
    BspMapContent content;
    content.version = BSP_MAP_VERSION_17;
    content.faces = BspRoomFaces({0, 0, 0}, {256, 192, 128}, {"floor", "ceiling", "wall", "wall", "trim", "trim"});
    content.faces.push_back(Triangle("floor"));
    std::vector<uint8_t> original = WriteBspMap(content);
    uint32_t built = 0;
    ForEachMutation(original, 3000, 17, [&](const std::vector<uint8_t>& damaged) {
        BspVersion version = DetectBspVersion(damaged.data(), static_cast<uint32_t>(damaged.size()));
        std::vector<std::vector<uint8_t>> store;
        // A mutation that hits the version would end the round early. Reading such a file as
        // version 17, the layout it was written in, still puts its other damage before the
        // builder.
        BspLumps lumps = LumpsOfFile(damaged, version == BspVersion::Unknown ? BspVersion::V17 : version, store);
        ClearModelTables(Stores());
        // The builder adds meshes to an existing model, so the model is claimed and set up here by
        // hand. The tables are cleared first, to keep one round's meshes out of the next.
        int32_t model = Stores().models.Claim();
        Stores().models.Get(model)->Init("damaged", 16, 1, -1);
        ++Stores().models.nextIndex;
        // One handle for each 4-byte entry of the string table, counted from the damaged lump, so
        // that the list fits the number of names the builder finds there.
        std::vector<int32_t> materials(lumps.textureStringTable.size() / 4, 0);
        built += BuildMapMesh(Stores(), lumps, model, materials);
        for (const SceneMesh* mesh : MeshesOf(model)) {
            for (uint16_t index : mesh->Indices())
                ASSERT_LT(index, mesh->vertexCount);
        }
    });
    // Without this the test would also pass if the builder turned every map away.
    EXPECT_GT(built, 0u);
}

// The same idea through the whole path: the file is written, found, its lumps are read through the
// file system, and its props and entities are loaded as well. Fewer rounds are run, since each
// writes a file.
TEST_F(MapTest, DamagedMapFilesLoadThroughTheFileSystemWithoutReadingOutside)
{
    BspMapContent content;
    content.version = BSP_MAP_VERSION_17;
    content.faces = {Quad(0, 0, 0, 8, "a"), Triangle("b")};
    content.entities = "{\n\"classname\" \"prop_static\"\n\"origin\" \"1 2 3\"\n\"model\" \"models/a.mdl\"\n}\n";
    content.propModels = {"models/a.mdl"};
    content.props = {{{1, 2, 3}, {0, 90, 0}, 0}};
    uint32_t number = 0;
    uint32_t loaded = 0;
    ForEachMutation(WriteBspMap(content), 400, 23, [&](const std::vector<uint8_t>& damaged) {
        // Each round has a folder of its own, so a lump lost to damage cannot be supplied by the
        // map of another round.
        std::string blm = WriteMap("mutated/" + std::to_string(number++) + "/m.bsp", damaged);
        BspMapSummary summary;
        // The result is ignored on purpose: a damaged map may be refused or summed up, and the
        // call just has to return.
        Loaded(ReadBspMapSummary, Context(), blm, summary);
        if (LoadMap(blm) == 0)
            ++loaded;
        for (const SceneMesh* mesh : MeshesOf(0)) {
            for (uint16_t index : mesh->Indices())
                ASSERT_LT(index, mesh->vertexCount);
        }
    });
    EXPECT_GT(loaded, 0u);
}

// The complete map is written first into the same folder, as a tempting neighbour. The bare one
// must load its face and still have no instances, which would appear if the neighbour's entities
// or props were picked up.
TEST_F(MapTest, LumpsMissingFromAMapAreNotTakenFromTheMapsBesideIt)
{
    BspMapContent full;
    full.version = BSP_MAP_VERSION_17;
    full.faces = {Quad(0, 0, 0, 8, "a")};
    full.entities = "{\n\"classname\" \"prop_static\"\n\"model\" \"models/a.mdl\"\n}\n";
    full.propModels = {"models/a.mdl"};
    full.props = {{}, {}};
    WriteMap("side/full.bsp", full);
    BspMapContent bare = full;
    bare.entities.clear();
    bare.propModels.clear();
    bare.props.clear();
    ASSERT_EQ(LoadMap(WriteMap("side/bare.bsp", bare)), 0);
    EXPECT_TRUE(Stores().instances.Statics().empty());
    EXPECT_TRUE(Stores().instances.Dynamics().empty());
}

// The sample game folder of make-sample-data, written once for these tests.
class SampleMapTest : public MapTest {
protected:
    // GoogleTest calls this once before the first test of the suite. The sample tool runs through
    // the shell, and its exit status must be 0, or the folder cannot be relied on.
    static void SetUpTestSuite()
    {
        game = new TempFolder();
        std::string command = std::string(VAULTPEEK_SAMPLE_TOOL) + " " + game->Path() + " >/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }

    static void TearDownTestSuite()
    {
        delete game;
        game = nullptr;
    }

    // The map file itself; tests append the header member where a load needs it. It is valid only
    // between the suite's set-up and tear-down, while game points to a folder.
    static std::string MapPath() { return game->Path() + "/maps/room.bsp"; }

    // Static, because GoogleTest makes a new fixture object for each test and the folder has to
    // outlast them.
    static TempFolder* game;
};

TempFolder* SampleMapTest::game = nullptr;

TEST_F(SampleMapTest, RoomIsTexturedAndFurnished)
{
    int32_t model = LoadMap(MapPath() + "/room.blm");
    ASSERT_EQ(model, 0);
    std::vector<const SceneMesh*> meshes = MeshesOf(model);
    ASSERT_EQ(meshes.size(), 1u);
    // Six faces of four corners each. They use four materials between them, hence the four
    // subsets.
    EXPECT_EQ(meshes[0]->vertexCount, 24u);
    ASSERT_EQ(meshes[0]->Subsets().size(), 4u);
    for (const Subset& subset : meshes[0]->Subsets()) {
        // Material 0 is the default, so each surface must have found its own VMT, and the check on
        // stage 0 adds that its texture was found too.
        EXPECT_NE(subset.material, 0);
        EXPECT_GT(Stores().materials.StageTexture(subset.material, 0), 0);
    }
    ASSERT_EQ(Stores().instances.Statics().size(), 5u);
    ASSERT_EQ(Stores().instances.Dynamics().size(), 2u);
    // Index 0 is the room, loaded first, so the model of a prop or entity that was really loaded
    // has a higher index.
    for (const SceneInstance& instance : Stores().instances.Statics())
        EXPECT_GT(instance.modelIndex, 0);
    for (const SceneInstance& instance : Stores().instances.Dynamics())
        EXPECT_GT(instance.modelIndex, 0);
    // The guard stands at (-160, 100, 0), the first dynamic instance.
    ExpectVector(Stores().instances.Dynamics()[0].matrix.Translation(), {-160, 0, 100});
}

TEST_F(SampleMapTest, InfoTellsTheMapsVersionAndContent)
{
    // The map's own path and that of its header member must give the same listing.
    for (std::string path : {MapPath(), MapPath() + "/room.blm"}) {
        std::string listing = folder / "info.txt";
        std::string command = std::string(VAULTPEEK_CLI) + " info " + path + " > " + listing;
        ASSERT_EQ(std::system(command.c_str()), 0) << path;
        std::vector<uint8_t> bytes = ReadBytes(listing);
        std::string text(bytes.begin(), bytes.end());
        // The lines are searched for as one block, so their order and their neighbours are checked
        // along with the values.
        EXPECT_NE(text.find("type: map\nformat: Source BSP map\nversion: 17\nfaces: 6\nmaterials: 6\nprops: 5\n"
                            "entities: 7\n"),
                  std::string::npos)
            << text;
    }
}

// The tokens of .x text: words, numbers and quoted strings; separators and braces dropped.
std::vector<std::string> XTokens(const std::string& text)
{
    std::vector<std::string> tokens;
    for (size_t i = 0; i < text.size();) {
        char c = text[i];
        if (c == '"') {
            size_t end = text.find('"', i + 1);
            // The quotes stay on the token, which keeps a file name apart from a keyword or number
            // of the same spelling.
            tokens.push_back(text.substr(i, end + 1 - i));
            i = end + 1;
        } else if (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_') {
            size_t end = i;
            // The minus and the dot keep numbers in one piece, and the underscore does the same
            // for names such as SCENE_ROOT.
            while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '-' ||
                                         text[end] == '.' || text[end] == '_'))
                ++end;
            tokens.push_back(text.substr(i, end - i));
            i = end;
        } else {
            ++i;
        }
    }
    return tokens;
}

// One Mesh block read back: positions, triangles, the material of each triangle and the
// texture file of each material.
struct XMesh {
    std::vector<Vector3> positions;
    std::vector<uint16_t> indices;
    std::vector<uint32_t> faceMaterials;
    std::vector<std::string> textures;
};

// The meshes of the file's frames; the templates before them are not read.
std::vector<XMesh> ParseXMeshes(const std::string& text)
{
    size_t frames = text.find("Frame SCENE_ROOT");
    // Without the scene frame there are no tokens and so no meshes, which the callers notice by
    // their count.
    std::vector<std::string> tokens = XTokens(frames == std::string::npos ? std::string() : text.substr(frames));
    std::vector<XMesh> meshes;
    size_t at = 0;
    // Past the last token this gives an empty string, on which stof and stoul throw. A file cut
    // short therefore fails the test instead of passing with made-up values.
    auto next = [&]() { return at < tokens.size() ? tokens[at++] : std::string(); };
    auto number = [&]() { return std::stof(next()); };
    auto count = [&]() { return static_cast<uint32_t>(std::stoul(next())); };
    while (at < tokens.size()) {
        // Tokens are compared whole, so MeshMaterialList is not mistaken for Mesh. Tokens of
        // blocks that are not wanted pass through this loop one by one.
        std::string token = next();
        if (token == "Mesh") {
            // Skips the mesh's name, which stands before the vertex count.
            next();
            XMesh mesh;
            uint32_t vertices = count();
            // The three reads happen in the order x, y, z, because the elements of a braced list
            // are evaluated from left to right.
            for (uint32_t i = 0; i < vertices; ++i)
                mesh.positions.push_back({number(), number(), number()});
            uint32_t faces = count();
            for (uint32_t i = 0; i < faces; ++i) {
                // Each face starts with its own corner count, which must be read to reach the
                // indices. Only triangles are expected, so a flat list of indices is enough to
                // hold them.
                EXPECT_EQ(count(), 3u);
                for (int k = 0; k < 3; ++k)
                    mesh.indices.push_back(static_cast<uint16_t>(count()));
            }
            meshes.push_back(mesh);
        } else if (token == "MeshMaterialList" && !meshes.empty()) {
            // The first number is the count of materials, which is not needed; the second says how
            // many face entries follow.
            count();
            uint32_t faces = count();
            for (uint32_t i = 0; i < faces; ++i)
                meshes.back().faceMaterials.push_back(count());
        } else if (token == "TextureFilename" && !meshes.empty()) {
            // Takes the quotes off again. The names are kept in file order, so entry i belongs to
            // material i as long as each material has a texture.
            std::string name = next();
            meshes.back().textures.push_back(name.substr(1, name.size() - 2));
        }
    }
    return meshes;
}

std::string ReadText(const std::string& path)
{
    std::vector<uint8_t> bytes = ReadBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// Loads the room, exports it and reads the export back, so that the written text is compared with
// the tables it came from and not with a stored sample.
TEST_F(SampleMapTest, SceneExportParsesBackIntoTheSameMeshesAndMaterials)
{
    ASSERT_EQ(LoadMap(MapPath() + "/room.blm"), 0);
    std::string out = folder / "export";
    ASSERT_TRUE(platform::CreateFolderTree(out));
    EXPECT_TRUE(ExportScene(realFiles, Stores(), out, "room.blm"));

    std::vector<XMesh> parsed = ParseXMeshes(ReadText(out + "/room/room.x"));
    std::vector<const SceneMesh*> meshes = MeshesOf(0);
    ASSERT_EQ(parsed.size(), meshes.size());
    const SceneMesh& mesh = *meshes[0];
    std::vector<LoadedVertex> vertices = LoadedVertices(mesh);
    ASSERT_EQ(parsed[0].positions.size(), vertices.size());
    // The positions went through decimal text, so they are compared with a tolerance, while
    // indices must come back exactly.
    for (size_t i = 0; i < vertices.size(); ++i)
        ExpectVector(parsed[0].positions[i], vertices[i].position, 1e-4f);
    std::span<const uint16_t> indices = mesh.Indices();
    EXPECT_EQ(parsed[0].indices, std::vector<uint16_t>(indices.begin(), indices.end()));
    // The file has one material number for each triangle, while the mesh has one range for each
    // subset. Repeating the subset's number closes the gap: subsets of 2 and 4 triangles would
    // give 0 0 1 1 1 1.
    std::vector<uint32_t> faceMaterials;
    for (uint32_t s = 0; s < mesh.Subsets().size(); ++s)
        faceMaterials.insert(faceMaterials.end(), mesh.Subsets()[s].triangleCount, s);
    EXPECT_EQ(parsed[0].faceMaterials, faceMaterials);
    EXPECT_EQ(parsed[0].textures, (std::vector<std::string>{"floor.tga", "ceiling.tga", "wall.tga", "brick.tga"}));
    for (const std::string& texture : parsed[0].textures)
        EXPECT_TRUE(platform::IsFile(out + "/room/" + texture)) << texture;

    std::string scene = ReadText(out + "/room.scene");
    // The search starts at the scene frame, so words in the text before it are not counted.
    std::vector<std::string> tokens = XTokens(scene.substr(scene.find("Frame SCENE_ROOT")));
    // The counts match the loaded scene: 5 static instances and 2 dynamic ones. Four of the
    // records name the same crate, yet its model is one file that they share.
    EXPECT_EQ(std::count(tokens.begin(), tokens.end(), "ModelInstance"), 5);
    EXPECT_EQ(std::count(tokens.begin(), tokens.end(), "PlacedEntity"), 2);
    EXPECT_EQ(std::count(tokens.begin(), tokens.end(), "\"crate.x\""), 4);
    for (const char* model : {"crate.x", "barrel.x", "guard.x"})
        EXPECT_FALSE(ParseXMeshes(ReadText(out + "/" + model)).empty()) << model;
}

// Converts a map with one model present and two absent. The missing ones must not fail the run or
// lose their places in the scene; they are reported in the messages instead.
TEST_F(MapTest, ModelsThatAreMissingKeepTheirRecordsAndTheRunNamesThem)
{
    VpkWriter vpk;
    AddBoxModel(vpk, "models/props/box.mdl", 8);
    folder.Write("game/pack001.vpk", vpk.Bytes());
    BspMapContent content;
    content.version = BSP_MAP_VERSION_17;
    content.faces = {Quad(0, 0, 0, 8, "walls/a")};
    content.propModels = {"models/props/box.mdl", "models/props/Gone.mdl"};
    // The last number picks from propModels, so the first prop is the box and the other two both
    // use the absent Gone.mdl.
    content.props = {{{1, 2, 3}, {0, 0, 0}, 0}, {{4, 5, 6}, {0, 0, 0}, 1}, {{7, 8, 9}, {0, 0, 0}, 1}};
    content.entities = "{\n\"classname\" \"prop_physics\"\n\"origin\" \"1 1 1\"\n\"model\" \"models/lost.mdl\"\n}\n";
    WriteMap("game/maps/room.bsp", content);
    std::string out = folder / "out";
    // Output and messages go to separate files, because the result line is compared as a whole and
    // the warnings would spoil it. The quotes protect the paths from the shell.
    std::string command = std::string(VAULTPEEK_CLI) + " convert '" + (folder / "game/maps/room.bsp") + "' -o '" +
                          out + "' --to x >'" + (folder / "run.txt") + "' 2>'" + (folder / "messages.txt") + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(ReadText(folder / "run.txt"), "1 written, 0 failed\n") << "the scene and the world count as written";
    std::string messages = ReadText(folder / "messages.txt");
    // The member names of a listing are spelled as the pack file stores them.
    EXPECT_NE(messages.find("room.scene names models that could not be loaded: models/lost.mdl models/props/Gone.mdl"),
              std::string::npos)
        << messages;
    EXPECT_TRUE(platform::IsFile(out + "/room/room.x"));
    EXPECT_TRUE(platform::IsFile(out + "/box.x"));

    std::string scene = ReadText(out + "/room.scene");
    ASSERT_NE(scene.find("Frame SCENE_ROOT"), std::string::npos);
    std::vector<std::string> tokens = XTokens(scene.substr(scene.find("Frame SCENE_ROOT")));
    std::vector<std::string> records;
    for (size_t i = 0; i + 1 < tokens.size(); ++i) {
        // The name follows the keyword, then come twelve numbers, the first three rows of the
        // matrix; the position opens its last row, at i + 14.
        if (tokens[i] == "ModelInstance" || tokens[i] == "PlacedEntity")
            records.push_back(tokens[i] + " " + tokens[i + 1] + " at " + tokens[i + 14] + " " + tokens[i + 15] + " " +
                              tokens[i + 16]);
    }
    // Positions have y and z swapped, so the prop at (1, 2, 3) is written as 1 3 2. The loaded box
    // is named by its file alone, while a missing model keeps its folders, so the record still
    // tells which model belongs there.
    EXPECT_EQ(records, (std::vector<std::string>{
                           "ModelInstance \"box.x\" at 1.000000 3.000000 2.000000",
                           "ModelInstance \"models\\props\\Gone.x\" at 4.000000 6.000000 5.000000",
                           "ModelInstance \"models\\props\\Gone.x\" at 7.000000 9.000000 8.000000",
                           "PlacedEntity \"models\\lost.x\" at 1.000000 1.000000 1.000000",
                       }));
}

// Judges the picture by rough shares of colour, as an exact comparison would break with small
// differences in shading.
TEST_F(SampleMapTest, RenderShowsTheTexturedRoomAndItsProps)
{
    std::vector<uint32_t> pixels = RenderWithCli(MapPath(), folder / "room.png", 128);
    ASSERT_EQ(pixels.size(), 128u * 128u);
    // Background, and the hues of the sample's surfaces: the brown floor, the red brick walls
    // and crates, the blue plaster walls and guard, the green barrels.
    size_t background = 0;
    size_t brown = 0;
    size_t red = 0;
    size_t blue = 0;
    size_t green = 0;
    for (uint32_t pixel : pixels) {
        // The shift binds tighter than the mask, so this takes bits 16 to 23; green and blue lie
        // below them.
        int r = pixel >> 16 & 0xFF;
        int g = pixel >> 8 & 0xFF;
        int b = pixel & 0xFF;
        // The order of the tests decides pixels that fit two hues: (130, 80, 40) meets both the
        // brown and the red rule and counts as brown, while (150, 60, 55) fails the brown one and
        // counts as red.
        if (IsRenderBackground(pixel))
            ++background;
        else if (r > g + 10 && g > b + 10)
            ++brown;
        else if (r > g + 40 && r > b + 40)
            ++red;
        else if (b > r + 20 && b > g)
            ++blue;
        else if (g > r + 40 && g > b + 40)
            ++green;
    }
    // Of the 16,384 pixels, fewer than 10,922 may be background, and brown, red and blue need more
    // than 819 each. Five green pixels are enough, as the barrels cover little of the view.
    EXPECT_LT(background, pixels.size() * 2 / 3);
    EXPECT_GT(brown, pixels.size() / 20);
    EXPECT_GT(red, pixels.size() / 20);
    EXPECT_GT(blue, pixels.size() / 20);
    EXPECT_GT(green, 4u);
}

} // namespace
