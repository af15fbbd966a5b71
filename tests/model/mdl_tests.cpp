/*
 * Checks how an MDL model and its .dx80.vtx companion become one static mesh. The fixtures give
 * both files as bytes together with a layout of offsets, so a test can overwrite a single field
 * before loading. The model's bytes are handed to the loader from memory, while the companion is
 * read from beside the model's path and therefore has to be written first. Vertices come from the
 * MDL and triangles from the companion's strip groups, whose indices pass through a vertex table.
 * The last tests damage either file and check what is left of the model.
 */
#include "image/texture_cache.h"
#include "model/load_model_file.h"
#include "model/mdl_model.h"
#include "model/model_stores.h"
#include "tests/model/model_test_support.h"
#include "tests/support/mutation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

MdlFixtureVertex FloatVertex(std::array<float, 3> position, std::array<float, 3> normal, float u, float v)
{
    MdlFixtureVertex vertex;
    vertex.position = position;
    vertex.normal = normal;
    vertex.u = u;
    vertex.v = v;
    return vertex;
}

// The values are the raw integers of the byte and short formats; the model's scale and offset turn
// them into a position. There is no normal to set, as the loader has to compute it.
MdlFixtureVertex PackedVertex(std::array<uint16_t, 3> packed, uint16_t u, uint16_t v)
{
    MdlFixtureVertex vertex;
    vertex.packed = packed;
    vertex.packedU = u;
    vertex.packedV = v;
    return vertex;
}

// One triangle of three float vertices.
MdlFixture TriangleFixture()
{
    MdlFixture fixture;
    fixture.name = "props\\triangle.mdl";
    fixture.vertices = {
        FloatVertex({1.0f, 2.0f, 3.0f}, {0.0f, 0.6f, 0.8f}, 0.25f, 0.75f),
        FloatVertex({4.0f, 5.0f, 6.0f}, {1.0f, 0.0f, 0.0f}, 0.5f, 0.5f),
        FloatVertex({7.0f, 8.0f, 9.0f}, {0.0f, 0.0f, 1.0f}, 1.0f, 0.0f),
    };
    // The arguments are the material's name, the mesh's first vertex, its number of vertices and
    // the triangle list.
    fixture.meshes = {MdlFixtureTriangles("skin", 0, 3, {0, 1, 2})};
    return fixture;
}

// Overwrites four bytes in place and does not check the range, so the offset has to lie at least
// four bytes before the end.
void PutI32(std::vector<uint8_t>& bytes, size_t offset, int32_t value)
{
    std::memcpy(bytes.data() + offset, &value, 4);
}

class MdlTest : public ModelTest {
protected:
    // Writes the model and its companion below the folder.
    std::string Write(const MdlFixtureFiles& files, const std::string& name = "models/m.mdl")
    {
        // The companion's name replaces the part from the last dot: models/m.mdl gets
        // models/m.dx80.vtx. Both have to share the folder and the stem for the loader to find the
        // pair.
        std::string path = folder.Write(name, files.mdl);
        folder.Write(name.substr(0, name.rfind('.')) + ".dx80.vtx", files.vtx);
        return path;
    }

    // The bytes may differ from those stored at the path, which serves to find the companion. A
    // test can so damage the model without writing it again. With the tables emptied first, a
    // model that builds gets the number 0.
    int32_t Load(const std::string& path, const std::vector<uint8_t>& mdl)
    {
        ClearModelTables(Stores());
        // Exactly the file's bytes on the heap, so that a read past them is caught.
        std::unique_ptr<uint8_t[]> exact(new uint8_t[std::max<size_t>(mdl.size(), 1)]);
        std::copy(mdl.begin(), mdl.end(), exact.get());
        return Loaded(LoadMdlModel, Context(), path.c_str(), exact.get(), static_cast<uint32_t>(mdl.size()));
    }

    int32_t LoadFixture(const MdlFixture& fixture)
    {
        MdlFixtureFiles files = WriteMdl(fixture);
        return Load(Write(files), files.mdl);
    }

    uint32_t Triangles(int32_t model)
    {
        const SceneMesh* mesh = MeshOf(model);
        uint32_t triangles = 0;
        // A refused model has no mesh and counts as 0 triangles, through the empty span.
        for (const Subset& subset : mesh != nullptr ? mesh->Subsets() : std::span<const Subset>())
            triangles += subset.triangleCount;
        return triangles;
    }
};

} // namespace

TEST_F(MdlTest, FloatVerticesHaveTheirYAndZExchanged)
{
    int32_t model = LoadFixture(TriangleFixture());
    ASSERT_EQ(model, 0);
    // The name comes from inside the file, without its extension and with the backslash kept, not
    // from the path models/m.mdl.
    EXPECT_STREQ(Stores().models.Get(model)->name, "props\\triangle");
    EXPECT_EQ(Stores().models.Get(model)->skeleton, -1);
    const SceneMesh* mesh = MeshOf(model);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->shader, Stores().shaders.Find("vs20_LitGeneric", SHADER_VERTEX_BASE));
    std::vector<LoadedVertex> vertices = LoadedVertices(*mesh);
    ASSERT_EQ(vertices.size(), 3u);
    EXPECT_TRUE(VectorNear(vertices[0].position, {1.0f, 3.0f, 2.0f}));
    EXPECT_TRUE(VectorNear(vertices[0].normal, {0.0f, 0.8f, 0.6f}));
    EXPECT_FLOAT_EQ(vertices[0].u, 0.25f);
    EXPECT_FLOAT_EQ(vertices[0].v, 0.75f);
    EXPECT_TRUE(VectorNear(vertices[2].position, {7.0f, 9.0f, 8.0f}));
    EXPECT_TRUE(VectorNear(vertices[1].normal, {1.0f, 0.0f, 0.0f})) << "format 0 keeps the file's normals";
    ASSERT_EQ(mesh->Indices().size(), 3u);
    EXPECT_EQ(mesh->Indices()[1], 1);
    ASSERT_EQ(mesh->Subsets().size(), 1u);
    const Subset& subset = mesh->Subsets()[0];
    EXPECT_EQ(subset.material, 0) << "nothing is mounted, so no VMT is found";
    EXPECT_EQ(subset.firstVertex, 0u);
    EXPECT_EQ(subset.vertexCount, 3u);
    EXPECT_EQ(subset.firstIndex, 0u);
    EXPECT_EQ(subset.triangleCount, 1u);
}

TEST_F(MdlTest, EachMeshIsASubsetAndAddsItsVertexOffset)
{
    MdlFixture fixture;
    fixture.vertices = BoxFixtureVertices({0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f});
    // The box has 4 vertices and 2 triangles per face. The first mesh takes 2 faces, so 8 vertices
    // and 12 indices; the second takes the other 4, so 16 vertices and 24 indices.
    fixture.meshes = {
        MdlFixtureTriangles("a", 0, 8, BoxFixtureTriangles(0, 2)),
        MdlFixtureTriangles("b", 8, 16, BoxFixtureTriangles(2, 4)),
    };
    // The second mesh's table lists its vertices backwards.
    std::reverse(fixture.meshes[1].stripGroups[0].vertexTable.begin(), fixture.meshes[1].stripGroups[0].vertexTable.end());
    int32_t model = LoadFixture(fixture);
    const SceneMesh* mesh = MeshOf(model);
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->Subsets().size(), 2u);
    EXPECT_EQ(mesh->Subsets()[0].firstIndex, 0u);
    EXPECT_EQ(mesh->Subsets()[0].triangleCount, 4u);
    EXPECT_EQ(mesh->Subsets()[1].firstIndex, 12u);
    EXPECT_EQ(mesh->Subsets()[1].triangleCount, 8u);
    // The subset gives all 24 vertices and not its own 16, since the mesh's vertex offset is
    // already added to the indices.
    EXPECT_EQ(mesh->Subsets()[1].vertexCount, 24u);
    std::span<const uint16_t> indices = mesh->Indices();
    ASSERT_EQ(indices.size(), 36u);
    EXPECT_EQ(indices[12], 8 + 15) << "table entry 15 - 0 of mesh 2, after its 8 vertices";
    EXPECT_EQ(indices[13], 8 + 14);
}

TEST_F(MdlTest, PackedVerticesAreScaledAndGetSmoothNormals)
{
    MdlFixture fixture;
    fixture.vertexFormat = MDL_FIXTURE_BYTE;
    fixture.positionScale = {2.0f, 3.0f, 4.0f};
    fixture.positionOffset = {10.0f, 20.0f, 30.0f};
    // A byte of 255 stands for the whole scale. The first vertex is x = 2 + 10, y = 0 + 20 and z =
    // 4 + 30, and with y and z exchanged this is (12, 34, 20). Texture coordinates are divided by
    // 65535.
    fixture.vertices = {PackedVertex({255, 0, 255}, 65535, 0), PackedVertex({0, 0, 0}, 0, 65535),
                        PackedVertex({0, 255, 0}, 32768, 32768)};
    fixture.meshes = {MdlFixtureTriangles("skin", 0, 3, {0, 1, 2})};
    int32_t model = LoadFixture(fixture);
    const SceneMesh* mesh = MeshOf(model);
    ASSERT_NE(mesh, nullptr);
    std::vector<LoadedVertex> vertices = LoadedVertices(*mesh);
    EXPECT_TRUE(VectorNear(vertices[0].position, {12.0f, 34.0f, 20.0f}, 1e-4f)) << "(sx + ox, sz + oz, oy)";
    EXPECT_TRUE(VectorNear(vertices[1].position, {10.0f, 30.0f, 20.0f}));
    EXPECT_TRUE(VectorNear(vertices[2].position, {10.0f, 30.0f, 23.0f}, 1e-4f));
    EXPECT_NEAR(vertices[0].u, 1.0f, 1e-6f);
    EXPECT_NEAR(vertices[1].v, 1.0f, 1e-6f);
    EXPECT_NEAR(vertices[2].u, 32768.0f / 65535.0f, 1e-6f);
    for (const LoadedVertex& vertex : vertices)
        EXPECT_NEAR(Length(vertex.normal), 1.0f, 1e-5f) << "the renderer computes smooth normals";
}

TEST_F(MdlTest, ShortVerticesUseTheSixteenBitValues)
{
    MdlFixture fixture;
    fixture.vertexFormat = MDL_FIXTURE_SHORT;
    fixture.positionScale = {0.5f, 0.25f, 2.0f};
    fixture.positionOffset = {1.0f, 1.0f, 1.0f};
    // Unlike bytes, shorts are multiplied by the scale as they are: 100 * 0.5 + 1 = 51, 200 * 0.25
    // + 1 = 51 and 300 * 2 + 1 = 601, with the last two exchanged. The v of 13107 / 65535 is 0.2.
    fixture.vertices = {PackedVertex({100, 200, 300}, 65535, 13107), PackedVertex({0, 0, 0}, 0, 0),
                        PackedVertex({1, 0, 0}, 0, 0)};
    fixture.meshes = {MdlFixtureTriangles("skin", 0, 3, {0, 1, 2})};
    const SceneMesh* mesh = MeshOf(LoadFixture(fixture));
    ASSERT_NE(mesh, nullptr);
    std::vector<LoadedVertex> vertices = LoadedVertices(*mesh);
    EXPECT_TRUE(VectorNear(vertices[0].position, {51.0f, 601.0f, 51.0f}, 1e-4f));
    EXPECT_NEAR(vertices[0].u, 1.0f, 1e-6f);
    EXPECT_NEAR(vertices[0].v, 0.2f, 1e-6f);
}

TEST_F(MdlTest, GroupsWithoutTheShortTableFlagAreFloatVerticesWhateverTheFormat)
{
    MdlFixture fixture = TriangleFixture();
    fixture.meshes[0].stripGroups[0].flags = 0;
    std::reverse(fixture.meshes[0].stripGroups[0].vertexTable.begin(), fixture.meshes[0].stripGroups[0].vertexTable.end());
    MdlFixtureFiles files = WriteMdl(fixture);
    // The format is changed after the files are built, so the record says short while the vertices
    // are still stored as floats. Setting it in the fixture would have packed the vertices too.
    PutI32(files.mdl, files.layout.modelRecord + MDL_FIXTURE_MODEL_FORMAT, MDL_FIXTURE_SHORT);
    int32_t model = Load(Write(files), files.mdl);
    const SceneMesh* mesh = MeshOf(model);
    ASSERT_NE(mesh, nullptr);
    std::vector<LoadedVertex> vertices = LoadedVertices(*mesh);
    EXPECT_TRUE(VectorNear(vertices[1].position, {4.0f, 6.0f, 5.0f}));
    EXPECT_TRUE(VectorNear(vertices[1].normal, {1.0f, 0.0f, 0.0f})) << "no smooth normals replace the file's";
    EXPECT_TRUE(VectorNear(vertices[0].normal, {0.0f, 0.8f, 0.6f}));
    ASSERT_EQ(mesh->Indices().size(), 3u);
    EXPECT_EQ(mesh->Indices()[0], 2) << "12-byte table entries hold the number at byte 10";
    EXPECT_EQ(mesh->Indices()[2], 0);
}

TEST_F(MdlTest, AnIndexCountThatIsNoMultipleOfThreeRoundsTheTrianglesDown)
{
    MdlFixture fixture = TriangleFixture();
    // Four indices make one whole triangle, and the fourth index is dropped.
    fixture.meshes[0].stripGroups[0].indices = {0, 1, 2, 1};
    EXPECT_EQ(Triangles(LoadFixture(fixture)), 1u);
}

TEST_F(MdlTest, MaterialsComeFromTheFirstTextureFolderWithAVmt)
{
    MdlFixture fixture = TriangleFixture();
    // The first folder has no VMT in the pack, so the search has to go on to the second. The two
    // are written with different slashes, and both kinds have to lead to the pack's forward ones.
    fixture.textureFolders = {"models\\first\\", "models/second/"};
    MdlFixtureFiles files = WriteMdl(fixture);
    TthFiles texture = OneColourTth(10, 20, 30);
    std::string vpk = WriteVpk(
        "game/pack001.vpk",
        {
            {"models/m.mdl", files.mdl},
            {"models/m.dx80.vtx", files.vtx},
            {"materials/models/second/skin.vmt", TextVmt("\"VertexLitGeneric\"\n{\n\"$basetexture\" \"models/second/skin\"\n}\n")},
            {"materials/models/second/skin.tth", texture.tth},
            {"materials/models/second/skin.ttz", texture.ttz},
        });
    int32_t model = Loaded(LoadModelFile, Context(), (vpk + "/models/m.mdl").c_str());
    const SceneMesh* mesh = MeshOf(model);
    ASSERT_NE(mesh, nullptr);
    // Material 0 means that none was found, so a number above 0 shows that the VMT was read. Stage
    // 0 then holds its base texture.
    int32_t material = mesh->Subsets()[0].material;
    ASSERT_GT(material, 0);
    int32_t handle = Stores().materials.StageTexture(material, 0);
    ASSERT_GT(handle, 0);
    const Image* image = Stores().textures.Find(handle);
    ASSERT_NE(image, nullptr);
    std::string name = image->name;
    EXPECT_EQ(name.find_first_of("\\"), std::string::npos) << name;
    EXPECT_NE(name.find("/materials/models/second/skin.tth"), std::string::npos) << name;
}

TEST_F(MdlTest, AModelOutsidePackFilesFindsNoMaterial)
{
    MdlFixture fixture = TriangleFixture();
    fixture.textureFolders = {"models\\"};
    // The VMT lies where a search of the folder would find it, so material 0 shows that a model
    // loaded as a loose file does not look there.
    folder.Write("materials/models/skin.vmt", TextVmt("VertexLitGeneric\n{\n}\n"));
    const SceneMesh* mesh = MeshOf(LoadFixture(fixture));
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->Subsets()[0].material, 0);
}

TEST_F(MdlTest, FilesThatHoldNothingToBuildAreRefused)
{
    MdlFixture empty = TriangleFixture();
    empty.meshes[0].stripGroups[0].indices.clear();
    EXPECT_EQ(LoadFixture(empty), -1) << "no indices";

    MdlFixtureFiles files = WriteMdl(TriangleFixture());
    std::string path = Write(files);
    std::vector<uint8_t> noVertices = files.mdl;
    PutI32(noVertices, files.layout.modelRecord + MDL_FIXTURE_MODEL_VERTEX_COUNT, 0);
    EXPECT_EQ(Load(path, noVertices), -1);
    std::vector<uint8_t> signature = files.mdl;
    signature[0] = 'X';
    EXPECT_EQ(Load(path, signature), -1);
    EXPECT_EQ(Load(path, std::vector<uint8_t>(files.mdl.begin(), files.mdl.begin() + 727)), -1);
    // Written without the helper, so that this name gets no companion.
    std::string lonely = folder.Write("models/lonely.mdl", files.mdl);
    EXPECT_EQ(Load(lonely, files.mdl), -1) << "no .dx80.vtx";
    // The untouched bytes still load from the same path, which ties the refusals above to the
    // changes made.
    EXPECT_EQ(Load(path, files.mdl), 0);
}

// Damage to one field of either file: the model loses what the field leads to, no more.
TEST_F(MdlTest, DamagedOffsetsLeaveOutWhatTheyLeadTo)
{
    MdlFixture fixture;
    fixture.vertices = BoxFixtureVertices({0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f});
    MdlFixtureMesh first = MdlFixtureTriangles("a", 0, 12, BoxFixtureTriangles(0, 3));
    // The first mesh gets a second strip group, borrowed from a mesh made for that purpose. The
    // three groups hold 6, 2 and 6 triangles, 14 in total, and the counts in the table follow from
    // which of them is lost.
    first.stripGroups.push_back(MdlFixtureTriangles("", 12, 4, BoxFixtureTriangles(0, 1)).stripGroups[0]);
    fixture.meshes = {first, MdlFixtureTriangles("b", 12, 12, BoxFixtureTriangles(3, 3))};
    MdlFixtureFiles good = WriteMdl(fixture);
    const MdlFixtureLayout& layout = good.layout;
    struct Case {
        const char* what;
        bool inVtx;
        size_t offset;
        int32_t value;
        int32_t triangles; // -1: refused
    };
    // The first row writes the signature that is already there and so changes nothing. Losing
    // group 1 leaves 12; losing group 0, group 2 or the whole second mesh leaves 8. Damaged
    // texture records or folders cost materials but no triangles, and -1 stands where no mesh or
    // vertex can be reached.
    const Case cases[] = {
        {"nothing", false, 0, 'I' | 'D' << 8 | 'S' << 16 | 'T' << 24, 14},
        {"mesh headers far away", true, VTX_FIXTURE_MESH_OFFSET, 0x7FFFFF00, -1},
        {"mesh headers before the file", true, VTX_FIXTURE_MESH_OFFSET, -1000, -1},
        {"index list outside", true, layout.vtxStripGroups[1] + VTX_FIXTURE_GROUP_INDEX_OFFSET, 1 << 30, 12},
        {"index count past the file", true, layout.vtxStripGroups[2] + VTX_FIXTURE_GROUP_INDEX_COUNT, 0xFFFF, 8},
        {"vertex table before the file", true, layout.vtxStripGroups[0] + VTX_FIXTURE_GROUP_TABLE_OFFSET, -100000, 8},
        {"mesh records outside", false, layout.modelRecord + MDL_FIXTURE_MODEL_MESH_OFFSET, 1 << 28, -1},
        {"vertex offset past the vertices", false, layout.meshRecords + 60 + 12, 1000, 8},
        {"negative vertex offset", false, layout.meshRecords + 60 + 12, -13, 8},
        {"vertex array outside", false, layout.modelRecord + MDL_FIXTURE_MODEL_VERTEX_OFFSET, 1 << 28, -1},
        {"body part outside", false, MDL_FIXTURE_BODY_PART_OFFSET, 1 << 28, -1},
        {"texture records outside", false, MDL_FIXTURE_TEXTURE_OFFSET, 1 << 28, 14},
        {"texture folders beyond the file", false, MDL_FIXTURE_FOLDER_COUNT, 0x7FFFFFFF, 14},
        {"vertex format 3", false, layout.modelRecord + MDL_FIXTURE_MODEL_FORMAT, 3, -1},
    };
    for (const Case& c : cases) {
        // A fresh copy keeps the damage to one field per case. Both files are written again, which
        // also restores a companion that the case before had damaged.
        MdlFixtureFiles damaged = good;
        PutI32(c.inVtx ? damaged.vtx : damaged.mdl, c.offset, c.value);
        int32_t model = Load(Write(damaged), damaged.mdl);
        if (c.triangles < 0) {
            EXPECT_EQ(model, -1) << c.what;
            continue;
        }
        ASSERT_EQ(model, 0) << c.what;
        EXPECT_EQ(Triangles(model), static_cast<uint32_t>(c.triangles)) << c.what;
    }
}

TEST_F(MdlTest, AVertexCountBeyondTheFileIsCutToTheRecordsItHolds)
{
    MdlFixtureFiles files = WriteMdl(TriangleFixture());
    PutI32(files.mdl, files.layout.modelRecord + MDL_FIXTURE_MODEL_VERTEX_COUNT, 0x7FFFFFFF);
    const SceneMesh* mesh = MeshOf(Load(Write(files), files.mdl));
    ASSERT_NE(mesh, nullptr);
    // A float vertex takes 44 bytes, so the limit is what fits between the vertex array and the
    // end of the file. It can exceed 3, because bytes that follow the real vertices also count as
    // records.
    EXPECT_LE(mesh->vertexCount, (files.mdl.size() - files.layout.vertexArray) / 44);
    EXPECT_GE(mesh->vertexCount, 3u);
    EXPECT_EQ(mesh->Subsets()[0].triangleCount, 1u);
}

TEST_F(MdlTest, DamagedModelsAndCompanionsNeverReadOutsideTheirBytes)
{
    MdlFixture fixture;
    fixture.vertexFormat = MDL_FIXTURE_BYTE;
    fixture.textureFolders = {"models\\"};
    fixture.vertices.resize(24);
    // The largest value is 23 * 7 = 161, which still fits the byte format.
    for (uint16_t i = 0; i < 24; ++i)
        fixture.vertices[i] = PackedVertex({i, static_cast<uint16_t>(i * 3), static_cast<uint16_t>(i * 7)}, i, i);
    // The second mesh has flags 0, so both kinds of vertex table entry are exposed to the damage.
    fixture.meshes = {MdlFixtureTriangles("a", 0, 12, BoxFixtureTriangles(0, 3)),
                      MdlFixtureTriangles("b", 12, 12, BoxFixtureTriangles(3, 3), 0)};
    MdlFixtureFiles good = WriteMdl(fixture);
    std::string path = Write(good);
    // A refusal is a valid outcome. A model that does build must not hold an index beyond its
    // vertices, as drawing would then read outside them. A failed ASSERT leaves just this lambda,
    // so the remaining rounds still run.
    auto check = [&](int32_t model) {
        if (model < 0)
            return;
        const SceneMesh* mesh = MeshOf(model);
        ASSERT_NE(mesh, nullptr);
        for (uint16_t index : mesh->Indices())
            ASSERT_LT(index, mesh->vertexCount);
    };
    // The model goes first, while the companion on disk is still whole. The second loop overwrites
    // that file and leaves it damaged, so the order cannot be turned round without writing it
    // again.
    ForEachMutation(good.mdl, 2000, 17, [&](const std::vector<uint8_t>& damaged) { check(Load(path, damaged)); });
    ForEachMutation(good.vtx, 2000, 29, [&](const std::vector<uint8_t>& damaged) {
        folder.Write("models/m.dx80.vtx", damaged);
        check(Load(path, good.mdl));
    });
}
