/*
 * Builds NOD models, NAM descriptions, Targa pictures and pack files in a temp folder, loads them
 * through the model loader and checks the meshes and materials that end up in the renderer stores.
 * Small helpers make a fixture, NodTest writes and loads it, and each test then follows the model
 * handle to its mesh, subsets and materials. Geometry tests compare indices and weights worked out
 * by hand, and damage tests cut or alter the written bytes. Material tests depend on the current
 * folder and on which pack file was loaded last, so the order of their loads matters.
 */
#include "image/texture_cache.h"
#include "model/map_roots.h"
#include "model/nod_model.h"
#include "tests/model/skinned_test_support.h"
#include "tests/support/mutation.h"
#include "tools/fixtures/nam_writer.h"
#include "tools/fixtures/nod_writer.h"
#include "tools/fixtures/tga_writer.h"
#include "tools/fixtures/zip_writer.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Position is given in the file's own axes, not the renderer's. The defaults tie the vertex wholly
// to bone 0, so tests about triangles or materials need not mention bones.
NodVertexFixture Vertex(float x, float y, float z, uint8_t bone = 0, float weight = 1.0f)
{
    NodVertexFixture vertex;
    vertex.position[0] = x;
    vertex.position[1] = y;
    vertex.position[2] = z;
    vertex.bone = bone;
    vertex.weight = weight;
    return vertex;
}

// A 2 x 2 Targa of one colour.
std::vector<uint8_t> SolidTga(uint8_t blue, uint8_t green, uint8_t red)
{
    TgaFixture fixture;
    fixture.width = 2;
    fixture.height = 2;
    // Four pixels fill the 2 x 2 picture, each as blue, green, red and an opaque alpha.
    for (int i = 0; i < 4; ++i)
        fixture.pixels.insert(fixture.pixels.end(), {blue, green, red, 255});
    return WriteTga(fixture);
}

// One triangle of three vertices in a group of the given material.
NodFixture OneTriangle(const std::vector<std::string>& materials)
{
    NodFixture nod;
    nod.materials = materials;
    // The single bone names itself as its parent, which is how these fixtures write a root.
    nod.boneParents = {0};
    nod.vertices = {Vertex(0, 0, 0), Vertex(1, 0, 0), Vertex(0, 1, 0)};
    nod.triangles = {{0, 1, 2}};
    // A group is a material index, a triangle count and a vertex count. Only material 0 is used
    // here, so a test that passes more names must add its own groups for them.
    nod.groups = {{0, 1, 3}};
    return nod;
}

// Adds to the skinned model fixture a way to load a NOD from plain values and a way to tell
// materials apart by the file their texture came from.
class NodTest : public SkinnedModelTest {
protected:
    // Goes through a real file and the general Load, so the choice of loader is tested too. The
    // result is the model handle, negative when the file is refused.
    int32_t LoadNod(const NodFixture& nod, const std::string& name = "models/test.nod")
    {
        return Load(folder.Write(name, WriteNod(nod)));
    }

    // The image name of the stage 0 texture of a material, lower-cased.
    std::string TextureName(int32_t material)
    {
        // Follows material handle, stage 0 texture handle and image in turn. A missing link gives
        // an empty name, so a search for a fragment of the path fails instead of reading through
        // null.
        const Material* record = Stores().materials.Get(material);
        Image* image = record != nullptr ? Stores().textures.Find(record->stages[0].texture) : nullptr;
        std::string name = image != nullptr ? image->name : "";
        // Lower case lets tests search for one spelling whatever case the folders and files were
        // written in. The cast to unsigned char is needed because tolower is undefined for
        // negative values.
        for (char& c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return name;
    }
};

} // namespace

// Covers the whole conversion of a vertex: axes, texture coordinates, and the single bone weight
// of the file split between that bone and its parent.
TEST_F(NodTest, VerticesTurnIntoTheRendererAxesWithTheirBoneAndItsParent)
{
    NodFixture nod;
    nod.materials = {"skin"};
    // Bone 2 hangs on bone 1, and bone 1 on bone 0. The second vertex can therefore show a parent
    // that is not the root.
    nod.boneParents = {0, 0, 1};
    nod.vertices = {Vertex(1, 2, 3, 2, 1.0f), Vertex(4, 5, 6, 2, 0.5f), Vertex(7, 8, 9, 1, 0.25f)};
    nod.vertices[0].normal[2] = 1.0f;
    nod.vertices[0].u = 0.25f;
    nod.vertices[0].v = 0.75f;
    nod.triangles = {{0, 1, 2}};
    nod.groups = {{0, 1, 3}};
    int32_t model = LoadNod(nod);
    ASSERT_GE(model, 0);
    const Model* entry = Stores().models.Get(model);
    EXPECT_STREQ(entry->name, "Redemption");
    // The vertices carry bone indices, yet the model gets no skeleton of its own.
    EXPECT_EQ(entry->skeleton, -1);
    const SceneMesh* mesh = MeshOf(model);
    ASSERT_NE(mesh, nullptr);
    std::vector<SkinnedVertex> vertices = ReadSkinnedVertices(*mesh);
    ASSERT_EQ(vertices.size(), 3u);
    // A file position (x, y, z) becomes (-x, z, -y), so (1, 2, 3) gives (-1, 3, -2). Normals turn
    // the same way, and v changes its sign.
    ExpectNear(vertices[0].position, {-1, 3, -2});
    ExpectNear(vertices[0].normal, {0, 1, 0});
    EXPECT_FLOAT_EQ(vertices[0].u, 0.25f);
    EXPECT_FLOAT_EQ(vertices[0].v, -0.75f);
    struct Blend {
        std::array<uint8_t, 4> indices;
        std::array<uint8_t, 4> weights;
    };
    // Each weight is rounded by itself, so a pair need not add up to 255: 0.5 gives 127.5 + 0.5 =
    // 128 twice, a sum of 256.
    const Blend expected[] = {
        {{2, 0, 0, 0}, {255, 0, 0, 0}},    // weight 1: the bone alone
        {{2, 1, 0, 0}, {128, 128, 0, 0}},  // 0.5: the rest goes to the parent
        {{1, 0, 0, 0}, {64, 191, 0, 0}},   // 0.25 x 255 + 0.5 and 0.75 x 255 + 0.5, truncated
    };
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(vertices[i].indices, expected[i].indices) << i;
        EXPECT_EQ(vertices[i].weights, expected[i].weights) << i;
    }
    ExpectNear(vertices[2].position, {-7, 9, -8});
    // The winding is reversed.
    std::span<const uint16_t> indices = mesh->Indices();
    // The change of axes is a mirroring (its determinant is -1), which alone would turn each face
    // around. Reversing the order of the corners undoes that.
    EXPECT_EQ(std::vector<uint16_t>(indices.begin(), indices.end()), (std::vector<uint16_t>{2, 1, 0}));
}

// Triangle indices count from the first vertex of their group, and groups take vertices and
// triangles from the tables one after another without storing where they start.
TEST_F(NodTest, GroupsOwnConsecutiveRunsAndNamesDifferingInCaseShareASubset)
{
    NodFixture nod;
    nod.materials = {"Wall", "Floor", "WALL"};
    nod.boneParents = {0};
    for (int i = 0; i < 15; ++i)
        nod.vertices.push_back(Vertex(float(i), 0, 0));
    // The last triangle repeats a corner. It is still kept, and reads the same in both directions:
    // (1, 0, 1) from vertex 13 is (14, 13, 14).
    nod.triangles = {{0, 1, 2}, {0, 1, 2}, {1, 0, 1}};
    // With 10, 3 and 2 vertices the groups start at vertices 0, 10 and 13, and each takes one
    // triangle in turn.
    nod.groups = {{0, 1, 10}, {1, 1, 3}, {2, 1, 2}};
    NodFile file;
    std::vector<uint8_t> bytes = WriteNod(nod);
    ASSERT_TRUE(ReadNodFile(bytes.data(), static_cast<uint32_t>(bytes.size()), file));
    std::vector<NodMaterial> materials = Loaded(CollectNodMaterials, Context(), file, NodMaterialRoots(Context(), {}));
    // WALL joins Wall, and the spelling met first stays as the name.
    ASSERT_EQ(materials.size(), 2u);
    EXPECT_STREQ(materials[0].name, "Wall");
    EXPECT_EQ(materials[0].groupCount, 2u);
    EXPECT_STREQ(materials[1].name, "Floor");
    EXPECT_EQ(materials[1].groupCount, 1u);

    const SceneMesh* mesh = MeshOf(LoadNod(nod));
    ASSERT_NE(mesh, nullptr);
    std::span<const uint16_t> indices = mesh->Indices();
    // The third group starts at vertex 13; the second group's (0, 1, 2) at 10 is (12, 11, 10).
    EXPECT_EQ(std::vector<uint16_t>(indices.begin(), indices.end()),
              (std::vector<uint16_t>{2, 1, 0, 14, 13, 14, 12, 11, 10}));
    // Indices are sorted by material, not by group: both Wall triangles come first, so Floor
    // begins at index 2 x 3 = 6.
    ASSERT_EQ(mesh->Subsets().size(), 2u);
    const Subset& wall = mesh->Subsets()[0];
    const Subset& floor = mesh->Subsets()[1];
    EXPECT_EQ(wall.firstIndex, 0u);
    EXPECT_EQ(wall.triangleCount, 2u);
    EXPECT_EQ(floor.firstIndex, 6u);
    EXPECT_EQ(floor.triangleCount, 1u);
    // The vertex range of a subset runs from the lowest to the highest group it holds. Wall owns
    // vertices 0 to 9 and 13 to 14, so its range of 15 also spans Floor's vertices.
    EXPECT_EQ(wall.firstVertex, 0u);
    EXPECT_EQ(wall.vertexCount, 15u);
}

// A bad record costs only itself. Damage further into the file still gives a model, though one
// without a mesh, while a bad start gives no model at all.
TEST_F(NodTest, RecordsOutsideTheirTablesAreLeftOut)
{
    NodFixture nod;
    nod.materials = {"only"};
    nod.boneParents = {0, 0};
    nod.vertices = {Vertex(0, 0, 0, 9, 0.5f), Vertex(1, 0, 0), Vertex(0, 1, 0), Vertex(0, 0, 1)};
    // The first group names no material; its vertices still place the next group.
    nod.triangles = {{0, 1, 2}, {0, 1, 2}, {0, 1, 5}};
    // Group 0 names material 7 of 1 and is dropped, but uses up one triangle and one vertex, so
    // group 1 starts at vertex 1. The last group has a negative material and no triangle left to
    // take.
    nod.groups = {{7, 1, 1}, {0, 2, 3}, {-1, 1, 0}};
    const SceneMesh* mesh = MeshOf(LoadNod(nod));
    ASSERT_NE(mesh, nullptr);
    std::span<const uint16_t> indices = mesh->Indices();
    // Group 1's first triangle is (3, 2, 1); its second names vertex 6 of 4 and is left out.
    EXPECT_EQ(std::vector<uint16_t>(indices.begin(), indices.begin() + 3), (std::vector<uint16_t>{3, 2, 1}));
    // Neither dropped group leaves a subset behind, and the triangle count covers just the
    // triangle that was kept.
    ASSERT_EQ(mesh->Subsets().size(), 1u);
    EXPECT_EQ(mesh->Subsets()[0].triangleCount, 1u);
    // Bone 9 is beyond the two bones: no parent shares its weight.
    SkinnedVertex first = ReadSkinnedVertices(*mesh)[0];
    // The index 9 is stored as it is. The weight is still converted, 0.5 x 255 + 0.5 = 128, and
    // the other half is given to no bone.
    EXPECT_EQ(first.indices, (std::array<uint8_t, 4>{9, 0, 0, 0}));
    EXPECT_EQ(first.weights, (std::array<uint8_t, 4>{128, 0, 0, 0}));

    struct Case {
        const char* what;
        size_t keep;        // bytes of the file kept
        bool expectMesh;
    };
    std::vector<uint8_t> bytes = WriteNod(OneTriangle({"only"}));
    // Losing even the last byte takes the only group with it, and without a group there is nothing
    // to draw.
    const Case cases[] = {
        {"whole", bytes.size(), true},
        {"groups cut", bytes.size() - 1, false},
        {"inside the vertices", NodHeaderOffset(1) + 42 + 66 + 50, false},
        {"inside the header", NodHeaderOffset(1) + 10, false},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(c.keep));
        int32_t model = Load(folder.Write("cut.nod", cut));
        ASSERT_GE(model, 0) << c.what;
        EXPECT_EQ(MeshOf(model) != nullptr, c.expectMesh) << c.what;
    }
    // Seven bytes end inside the count of names, which takes bytes 4 to 7.
    EXPECT_EQ(Load(folder.Write("short.nod", {7, 0, 0, 0, 0, 0, 0})), -1);
    std::vector<uint8_t> version6 = bytes;
    // The rest of the file is intact, so the version in the first byte alone is the reason for the
    // refusal.
    version6[0] = 6;
    EXPECT_EQ(Load(folder.Write("six.nod", version6)), -1);
}

// Overwrites one count at a time in a good file. Reading must still succeed, with each table
// shortened to what the file can hold.
TEST_F(NodTest, CountsBeyondTheFileAreCutToIt)
{
    std::vector<uint8_t> bytes = WriteNod(OneTriangle({"only"}));
    const uint32_t header = NodHeaderOffset(1);
    struct Case {
        uint32_t offset;
        uint32_t value;
    };
    const Case cases[] = {
        {4, 0x7FFFFFFF},          // names
        {header + 4, 0x7FFFFFFF}, // vertices
        {header + 8, 0x80000000}, // triangles, negative
        {header + 8, 0x00010000}, // triangles
        {header, 0xFFFFFFFF},     // bones and the records after them
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> damaged = bytes;
        std::memcpy(damaged.data() + c.offset, &c.value, 4);
        NodFile file;
        ASSERT_TRUE(ReadNodFile(damaged.data(), static_cast<uint32_t>(damaged.size()), file));
        struct Table {
            uint64_t offset;
            uint64_t count;
            uint64_t recordSize;
        };
        // The sums are done in 64 bits, since a count such as 0x7FFFFFFF times 32 would wrap in 32
        // bits and seem to fit.
        const Table tables[] = {{file.namesOffset, file.materialCount, 32},
                                {file.bonesOffset, file.boneCount, 66},
                                {file.verticesOffset, file.vertexCount, file.vertexStride},
                                {file.trianglesOffset, file.triangleCount, 6},
                                {file.groupsOffset, file.groupCount, 28}};
        for (const Table& table : tables) {
            // An empty table is never read, so its offset may lie anywhere.
            if (table.count > 0) {
                EXPECT_LE(table.offset + table.count * table.recordSize, damaged.size()) << c.offset;
            }
        }
        EXPECT_GE(Load(folder.Write("counts.nod", damaged)), 0) << c.offset;
    }
}

// Vertex 0 would be right with any step between records; only vertices 1 and 2 show that the
// longer one is used.
TEST_F(NodTest, LongVertexRecordsAreReadWithTheirOwnStep)
{
    NodFixture nod = OneTriangle({"only"});
    nod.longVertices = true;
    nod.vertices[2] = Vertex(3, 4, 5);
    const SceneMesh* mesh = MeshOf(LoadNod(nod));
    ASSERT_NE(mesh, nullptr);
    std::vector<SkinnedVertex> vertices = ReadSkinnedVertices(*mesh);
    ExpectNear(vertices[1].position, {-1, 0, 0});
    ExpectNear(vertices[2].position, {-3, 5, -4});
    EXPECT_EQ(vertices[2].weights[0], 255);
}

// The pack is mounted by loading a model through a path that runs into it, and materials are then
// searched inside that pack.
TEST_F(NodTest, MaterialsAreFoundInTheFirstRedemptionFolderBelowTheFrontPackFile)
{
    NodFixture nod = OneTriangle({"armour", "missing"});
    nod.vertices.insert(nod.vertices.end(), {Vertex(0, 0, 1), Vertex(1, 0, 1), Vertex(0, 1, 1)});
    nod.triangles.push_back({0, 2, 1});
    // The second group starts at vertex 3, so its triangle uses the three vertices added above.
    nod.groups = {{0, 1, 3}, {1, 1, 3}};
    ZipWriter nob;
    nob.AddFile("3d/Models/knight.nod", WriteNod(nod), ZipMethod::Stored);
    // The same file name lies in two folders, General being added first. Vienna must win, which
    // shows that the order of folders decides and not the order within the pack.
    nob.AddFile("Materials/General/armour.tga", SolidTga(0, 0, 255), ZipMethod::Stored);
    nob.AddFile("Materials/Vienna/armour.tga", SolidTga(0, 255, 0), ZipMethod::Stored);
    std::string pack = folder.Write("redemption/Resources.nob", nob.Bytes());

    const SceneMesh* mesh = MeshOf(Load(pack + "/3d/Models/knight.nod"));
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->Subsets().size(), 2u);
    int32_t armour = mesh->Subsets()[0].material;
    // Handle 0 is the default material, so a found material must be above it.
    ASSERT_GT(armour, 0);
    EXPECT_NE(TextureName(armour).find("vienna"), std::string::npos) << TextureName(armour);
    const Material* record = Stores().materials.Get(armour);
    EXPECT_EQ(record->shader, Stores().shaders.Find("ps20_LitGeneric", SHADER_PIXEL_BASE));
    EXPECT_EQ(record->stages[0].minFilter, TEXF_LINEAR);
    EXPECT_EQ(record->stages[0].magFilter, TEXF_LINEAR);
    EXPECT_EQ(record->stages[0].mipFilter, TEXF_LINEAR);
    EXPECT_EQ(record->flags & MAT_TWO_SIDED, 0);
    // A name with no file in any folder gets the default material.
    EXPECT_EQ(mesh->Subsets()[1].material, 0);
    EXPECT_EQ(mesh->Subsets()[1].triangleCount, 1u);
}

// Runs LoadNamMaterial directly on one NAM file per case, and compares shader, sides and blending
// with what its lines ask for.
TEST_F(NodTest, NamFilesOnDiskDescribeTheirMaterial)
{
    folder.Write("game/Materials/London/cloth.tga", SolidTga(10, 20, 30));
    folder.Write("game/Materials/London/A.TGA", SolidTga(1, 2, 3));
    folder.Write("game/3d/Materials/glow.tga", SolidTga(40, 50, 60));
    // With no pack file mounted and no model path given, the material folders are looked for below
    // the current folder. The NAM lies in Prague and its textures elsewhere, so each texture must
    // be searched for.
    CurrentFolderScope current(folder / "game");
    MaterialTable& materials = Stores().materials;
    const uint8_t lit = Stores().shaders.Find("ps20_LitGeneric", SHADER_PIXEL_BASE);
    const uint8_t fullBright = Stores().shaders.Find("ps20_Tex0FullBright", SHADER_PIXEL_BASE);
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        const char* texture; // "" for no material
        uint8_t shader;
        bool twoSided;
        uint32_t blendMode;
    };
    // The addblend and masked cases come out two-sided without a twosided line. The glow texture
    // is lit normally under pass, so full brightness comes from the fullylit keyword and not from
    // the picture. In the mixed case example the tab must end the texture name.
    const Case cases[] = {
        {"texture only", {"texture cloth.tga"}, "cloth", lit, false, BLEND_MODE_OPAQUE},
        {"addblend", {"texture cloth.tga", "addblend"}, "cloth", lit, true, BLEND_MODE_ADDITIVE},
        {"masked", {"masked", "texture cloth.tga"}, "cloth", lit, true, BLEND_MODE_ALPHA_TEST},
        {"twosided", {"texture cloth.tga", "twosided"}, "cloth", lit, true, BLEND_MODE_OPAQUE},
        {"a later line wins", {"twosided", "onesided", "texture cloth.tga"}, "cloth", lit, false, BLEND_MODE_OPAQUE},
        {"fullylit", {"fullylit", "texture glow.tga"}, "glow", fullBright, false, BLEND_MODE_OPAQUE},
        {"pass takes the third token", {"pass 0 glow.tga"}, "glow", lit, false, BLEND_MODE_OPAQUE},
        {"pass with fewer takes the last", {"pass cloth.tga"}, "cloth", lit, false, BLEND_MODE_OPAQUE},
        {"keywords in any case", {"TEXTURE A.TGA\tTWOSIDED", "TwoSided"}, "a.tga", lit, true, BLEND_MODE_OPAQUE},
        {"comment after the name", {"texture cloth.tga ; the cloak"}, "cloth", lit, false, BLEND_MODE_OPAQUE},
        {"no texture", {"twosided"}, "", 0, false, 0},
        {"missing texture", {"texture absent.tga"}, "", 0, false, 0},
    };
    for (const Case& c : cases) {
        NamFixture nam;
        nam.lines = c.lines;
        // The same path is written again for each case, so the loader has to read the file afresh
        // each time.
        folder.Write("game/Materials/Prague/test.nam", WriteNam(nam));
        int32_t material = Loaded(LoadNamMaterial, Context(), NodMaterialRoots(Context(), {}), "Materials\\Prague\\test.nam");
        if (c.texture[0] == '\0') {
            // A NAM without a usable texture gives -1 here, not the default material;
            // FindNodMaterial is what turns that into 0.
            EXPECT_EQ(material, -1) << c.what;
            continue;
        }
        ASSERT_GT(material, 0) << c.what;
        const Material* record = materials.Get(material);
        EXPECT_NE(TextureName(material).find(c.texture), std::string::npos)
            << c.what << ": " << TextureName(material);
        EXPECT_EQ(record->shader, c.shader) << c.what;
        EXPECT_EQ((record->flags & MAT_TWO_SIDED) != 0, c.twoSided) << c.what;
        // A fresh material set to the expected blend mode serves as the model, so the test need
        // not spell out flags and blend factors. The two-sided flag is masked out because it was
        // checked above.
        int32_t reference = materials.Append(c.shader);
        materials.SetBlendMode(reference, c.blendMode);
        EXPECT_EQ(record->flags & (MAT_ALPHA_TEST | MAT_ALPHA_BLEND),
                  materials.Get(reference)->flags & (MAT_ALPHA_TEST | MAT_ALPHA_BLEND))
            << c.what;
        EXPECT_EQ(record->sourceBlend, materials.Get(reference)->sourceBlend) << c.what;
        EXPECT_EQ(record->destinationBlend, materials.Get(reference)->destinationBlend) << c.what;
    }
    EXPECT_EQ(Loaded(LoadNamMaterial, Context(), NodMaterialRoots(Context(), {}), "Materials\\Prague\\absent.nam"), -1);
}

// The search goes folder by folder and stops at the first hit of either kind, even when that hit
// turns out to be unusable.
TEST_F(NodTest, TheFirstFolderWithANamOrATargaEndsTheSearch)
{
    // In one folder the NAM comes first; its texture is searched in every folder.
    folder.Write("game/Materials/Prague/cape.nam", WriteNam({"cape", {"texture cape_fur.tga", "twosided"}}));
    // This Targa must lose to the NAM beside it.
    folder.Write("game/Materials/Prague/cape.tga", SolidTga(2, 2, 2));
    folder.Write("game/Materials/General/cape_fur.tga", SolidTga(3, 3, 3));
    // A Targa of an earlier folder comes before a NAM of a later one.
    folder.Write("game/3d/Materials/belt.tga", SolidTga(1, 1, 1));
    folder.Write("game/Materials/Prague/belt.nam", WriteNam({"belt", {"texture cape_fur.tga"}}));
    // A NAM whose texture is nowhere gives the default material, even with a Targa further on.
    folder.Write("game/Materials/Vienna/hood.nam", WriteNam({"hood", {"texture nowhere.tga"}}));
    folder.Write("game/Materials/London/hood.tga", SolidTga(4, 4, 4));
    folder.Write("game/models/cape.nod", WriteNod(OneTriangle({"cape"})));
    CurrentFolderScope current(folder / "game");

    // The name is asked for with a Targa ending, yet the NAM of the same stem is found. The
    // texture name and the two-sided flag both prove that the NAM was used.
    int32_t cape = Loaded(FindNodMaterial, Context(), NodMaterialRoots(Context(), {}), "cape.tga");
    EXPECT_NE(TextureName(cape).find("general/cape_fur"), std::string::npos) << TextureName(cape);
    EXPECT_NE(Stores().materials.Get(cape)->flags & MAT_TWO_SIDED, 0);
    int32_t belt = Loaded(FindNodMaterial, Context(), NodMaterialRoots(Context(), {}), "belt.tga");
    EXPECT_NE(TextureName(belt).find("3d/materials/belt"), std::string::npos) << TextureName(belt);
    // The NAM in Vienna ends the search although its texture is missing, so London's Targa is not
    // tried and the result is 0.
    EXPECT_EQ(Loaded(FindNodMaterial, Context(), NodMaterialRoots(Context(), {}), "hood.tga"), 0);

    // The same lookup must also work when it starts from a material name inside a model.
    const SceneMesh* mesh = MeshOf(Load(folder / "game/models/cape.nod"));
    ASSERT_NE(mesh, nullptr);
    EXPECT_NE(TextureName(mesh->Subsets()[0].material).find("cape_fur"), std::string::npos);
}

// Feeds many damaged copies of one file straight from memory to the loader.
TEST_F(NodTest, DamagedFilesNeverReadOutsideTheirBytes)
{
    NodFixture nod;
    nod.materials = {"Wall", "floor", "WALL"};
    nod.boneParents = {0, 0, 1, 2};
    // Twelve vertices make three groups of four. Their bones and weights vary, so that parent
    // lookups along the chain of bones are exercised as well as triangles and materials.
    for (int i = 0; i < 12; ++i)
        nod.vertices.push_back(Vertex(float(i), float(i % 3), 1.0f, static_cast<uint8_t>(i % 4), 0.1f * float(i % 10)));
    nod.triangles = {{0, 1, 2}, {2, 3, 0}, {1, 2, 3}, {0, 1, 2}, {3, 2, 1}};
    nod.groups = {{0, 2, 4}, {1, 2, 4}, {2, 1, 4}};
    nod.extraRecordCount = 1;
    folder.Write("Materials/General/floor.tga", SolidTga(5, 6, 7));
    CurrentFolderScope current(folder.Path());
    std::vector<uint8_t> original = WriteNod(nod);
    uint32_t loaded = 0;
    ForEachMutation(original, 3000, 0x40D, [&](const std::vector<uint8_t>& damaged) {
        // Each round starts from cleared tables, so models of earlier rounds do not pile up in the
        // stores.
        ClearModelTables(Stores());
        if (Loaded(LoadNodModel, Context(), "damaged.nod", damaged.data(), static_cast<uint32_t>(damaged.size())) >= 0)
            ++loaded;
    });
    // If every damaged copy were refused at the start, the deeper reading code would never run and
    // the test would prove nothing.
    EXPECT_GT(loaded, 0u);
}

// Loads the same statue twice, first as loose files and then from the pack, and expects different
// materials because NAM files are not used from the pack.
TEST_F(NodTest, TheSampleStatueFindsItsMaterialsOnDiskAndInThePack)
{
    std::string game = folder / "game";
    // The sample tool writes the whole game folder, both the loose files and the pack. A status
    // other than 0 stops the test, as nothing below could load.
    ASSERT_EQ(std::system((std::string(VAULTPEEK_SAMPLE_TOOL) + " " + game + " >/dev/null").c_str()), 0);
    {
        // Extracted, with nothing mounted and the game folder current, the NAM files describe
        // the bronze and the gem.
        CurrentFolderScope current(game + "/redemption");
        // This load must come before the one from the pack, which puts the pack in front for the
        // searches that follow.
        const SceneMesh* mesh = MeshOf(Load("3d/Models/statue.nod"));
        ASSERT_NE(mesh, nullptr);
        ASSERT_EQ(mesh->Subsets().size(), 3u);
        EXPECT_NE(TextureName(mesh->Subsets()[0].material).find("stone_plinth"), std::string::npos);
        EXPECT_NE(TextureName(mesh->Subsets()[1].material).find("bronze_metal"), std::string::npos);
        const Material* gem = Stores().materials.Get(mesh->Subsets()[2].material);
        ASSERT_NE(gem, nullptr);
        EXPECT_EQ(gem->shader, Stores().shaders.Find("ps20_Tex0FullBright", SHADER_PIXEL_BASE));
        EXPECT_NE(gem->flags & MAT_TWO_SIDED, 0);
        EXPECT_NE(gem->flags & MAT_ALPHA_BLEND, 0);
    }
    // Once the pack file is the front one, materials are looked for in it: the Targa files are
    // found, NAM files count only on disk.
    const SceneMesh* mesh = MeshOf(Load(game + "/redemption/Resources.nob/3d/Models/statue.nod"));
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->Subsets().size(), 3u);
    EXPECT_NE(TextureName(mesh->Subsets()[0].material).find("resources.nob/3d/materials/stone_plinth"),
              std::string::npos);
    // The bronze gets its texture only through its NAM, so from the pack it falls back to the
    // default material. The gem has a Targa that is found without one.
    EXPECT_EQ(mesh->Subsets()[1].material, 0);
    EXPECT_NE(TextureName(mesh->Subsets()[2].material).find("gem_glow"), std::string::npos);
}

TEST(NodGameFolderTest, IsTheFolderAboveTheNearest3dFolder)
{
    struct Case {
        const char* path;
        const char* game;
    };
    // The last folder named exactly 3d counts, in either case and with either slash. Its parent is
    // the answer: "." when the path begins with 3d, "/" when 3d lies at the root, and an empty
    // string when there is no such folder.
    const Case cases[] = {
        {"/games/redemption/3d/Models/statue.nod", "/games/redemption"},
        {"redemption\\3D\\Models\\statue.nod", "redemption"},
        {"/a/3d/b/3d/Models/x.nod", "/a/3d/b"},
        {"/games/redemption/Resources.nob/3d/Models/x.nod", "/games/redemption/Resources.nob"},
        {"3d/Models/x.nod", "."},
        {"/3d/x.nod", "/"},
        {"/games/3dx/x.nod", ""},
        {"/games/my3d/x.nod", ""},
        {"/games/models/3d", ""}, // a file named 3d holds nothing
        {"x.nod", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NodGameFolder(c.path), c.game) << c.path;
}

// A loose model searches two roots in order, its own game folder and then the front pack file.
TEST_F(NodTest, ALooseModelFindsItsMaterialsBelowItsOwnGameFolderBeforeTheFrontPackFile)
{
    std::string game = folder / "game";
    ASSERT_EQ(std::system((std::string(VAULTPEEK_SAMPLE_TOOL) + " " + game + " >/dev/null").c_str()), 0);
    // The pack file is the front one, and the current folder is not the game's. A model of the
    // pack file has it for its game folder, searched once.
    std::string packed = game + "/redemption/Resources.nob/3d/Models/statue.nod";
    ASSERT_NE(MeshOf(Load(packed)), nullptr);
    EXPECT_EQ(NodMaterialRoots(Context(), packed),
              (std::vector<std::string>{game + "/redemption/Resources.nob"}));
    // Now the model lies on disk while the pack stays in front, so the two roots differ.
    const SceneMesh* mesh = MeshOf(Load(game + "/redemption/3d/Models/statue.nod"));
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->Subsets().size(), 3u);
    std::string plinth = TextureName(mesh->Subsets()[0].material);
    // A texture from the pack would have resources.nob between redemption and 3d, so this fragment
    // matches the loose file alone.
    EXPECT_NE(plinth.find("redemption/3d/materials/stone_plinth"), std::string::npos) << plinth;
    // The bronze is found here, unlike in a load from the pack, because the NAM on disk is reached
    // first.
    EXPECT_NE(TextureName(mesh->Subsets()[1].material).find("bronze_metal"), std::string::npos);
    const Material* gem = Stores().materials.Get(mesh->Subsets()[2].material);
    ASSERT_NE(gem, nullptr);
    EXPECT_EQ(gem->shader, Stores().shaders.Find("ps20_Tex0FullBright", SHADER_PIXEL_BASE));

    // A material found in neither names both places.
    std::string model = folder.Write("game/redemption/3d/Models/bare.nod", WriteNod(OneTriangle({"Absent"})));
    std::vector<std::string> roots = NodMaterialRoots(Context(), model);
    EXPECT_EQ(roots, (std::vector<std::string>{game + "/redemption", game + "/redemption/Resources.nob"}));
    ClearModelTables(Stores());
    LoadError error;
    // LoadModelFile is called directly to get at the warnings. The mesh must still exist: a
    // missing material is reported but does not fail the load.
    ASSERT_NE(MeshOf(LoadModelFile(Context(), model.c_str(), error)), nullptr);
    // Exactly one warning is expected for the material, listing both roots in the order they were
    // searched.
    EXPECT_EQ(error.warnings,
              (std::vector<std::string>{"no NAM or Targa file for the material Absent.tga in any material folder below " +
                                        game + "/redemption or " + game + "/redemption/Resources.nob"}));
}
