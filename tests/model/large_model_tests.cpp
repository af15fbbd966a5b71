#include "model/gltf_writer.h"
#include "model/load_model_file.h"
#include "model/model_summary.h"
#include "model/x_writer.h"
#include "platform/file_writer.h"
#include "tests/model/gltf_test_support.h"
#include "tests/model/model_test_support.h"
#include "tests/model/skinned_test_support.h"
#include "tools/fixtures/md5_writer.h"
#include "tools/fixtures/x_writer_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace {

// 160000 vertices and 159201 triangles, past the 65535 vertices and 21845 triangles of a mesh.
constexpr uint32_t MD5_GRID_SIDE = 400;
// 100000 vertices and 99351 triangles.
constexpr uint32_t X_GRID_COLUMNS = 400;
constexpr uint32_t X_GRID_ROWS = 250;

platform::RealFileWriter realFiles;

uint32_t GridTriangles(uint32_t columns, uint32_t rows)
{
    return (columns - 1) * (rows - 1);
}

// One drawn triangle of a grid: the grid vertex number of each corner, read back from its
// position (grid column c at x = c, row r at y = r), and the material that draws it.
struct GridTriangle {
    uint32_t corners[3] = {};
    int32_t material = 0;
};

class LargeModelTest : public ModelTest {
protected:
    // Loads a file from emptied tables; the load warns of nothing.
    int32_t LoadFile(const std::string& path)
    {
        ClearModelTables(Stores());
        LoadError error;
        int32_t model = LoadModelFile(Context(), path.c_str(), error);
        EXPECT_FALSE(error.Warned()) << path << ": " << error.FirstWarning();
        return model;
    }

    std::vector<const SceneMesh*> Meshes(int32_t model)
    {
        std::vector<const SceneMesh*> meshes;
        for (uint32_t i = 0; MeshOf(model, i) != nullptr; ++i)
            meshes.push_back(MeshOf(model, i));
        return meshes;
    }

    // Every triangle the subsets of the model's meshes draw, mesh after mesh; every mesh within
    // the renderer's limits.
    std::vector<GridTriangle> DrawnTriangles(int32_t model, uint32_t columns)
    {
        std::vector<GridTriangle> triangles;
        for (const SceneMesh* mesh : Meshes(model)) {
            EXPECT_LE(mesh->vertexCount, SceneMesh::MESH_COUNT_LIMIT);
            EXPECT_LE(mesh->indexCount, SceneMesh::MESH_COUNT_LIMIT);
            std::span<const uint16_t> indices = mesh->Indices();
            const uint8_t offset = mesh->Layout()->offsets[ELEMENT_POSITION];
            for (const Subset& subset : mesh->Subsets()) {
                for (uint32_t t = 0; t < subset.triangleCount; ++t) {
                    GridTriangle triangle;
                    triangle.material = subset.material;
                    for (uint32_t k = 0; k < 3; ++k) {
                        uint16_t v = indices[subset.firstIndex + 3 * t + k];
                        Vector3 p = ReadFloat3(mesh->VertexBytes().data() + size_t{v} * mesh->stride + offset);
                        triangle.corners[k] = static_cast<uint32_t>(std::lround(p.y)) * columns +
                                              static_cast<uint32_t>(std::lround(p.x));
                    }
                    triangles.push_back(triangle);
                }
            }
        }
        return triangles;
    }

    // The grid's cells that the triangles cover, each once, with the corners stepping along
    // the row by one and up the columns by one row.
    static std::set<uint32_t> Cells(const std::vector<GridTriangle>& triangles, uint32_t columns, int64_t second,
                                    int64_t third)
    {
        std::set<uint32_t> cells;
        for (const GridTriangle& triangle : triangles) {
            EXPECT_EQ(int64_t{triangle.corners[1]} - triangle.corners[0], second);
            EXPECT_EQ(int64_t{triangle.corners[2]} - triangle.corners[0], third);
            EXPECT_TRUE(cells.insert(triangle.corners[0]).second) << "cell " << triangle.corners[0] << " twice";
            EXPECT_LT(triangle.corners[0] % columns, columns - 1);
        }
        return cells;
    }

    std::string WriteMd5Grid()
    {
        return folder.Write("grid/grid.md5mesh", WriteMd5Mesh(Md5GridFixture(MD5_GRID_SIDE, MD5_GRID_SIDE)));
    }

    std::string WriteXGrid()
    {
        return folder.Write("grid/grid.x", XFileBytes(XMeshText(XGridMesh(X_GRID_COLUMNS, X_GRID_ROWS))));
    }

    // Writes the loaded model as .glb, which the validator passes, and what assimp counts in it.
    AssimpCounts ExportGlb(int32_t model, const std::string& name, tinygltf::Model& written)
    {
        std::string glb = folder / name;
        EXPECT_TRUE(WriteModelGltf(realFiles, Stores(), glb, model));
        EXPECT_TRUE(PassesGltfValidator(glb));
        LoadGlb(glb, written);
        return ReadAssimpCounts(glb);
    }
};

} // namespace

TEST_F(LargeModelTest, ALargeMd5MeshLoadsWholeInMeshesWithinTheLimitsAndKeepsItsSkin)
{
    const uint32_t triangles = GridTriangles(MD5_GRID_SIDE, MD5_GRID_SIDE);
    int32_t model = LoadFile(WriteMd5Grid());
    ASSERT_GE(model, 0);
    ModelSummary summary = SummarizeModel(Stores(), model);
    EXPECT_EQ(summary.triangles, triangles);
    EXPECT_GE(summary.meshes, triangles / (SceneMesh::MESH_COUNT_LIMIT / 3) + 1);
    EXPECT_EQ(Cells(DrawnTriangles(model, MD5_GRID_SIDE), MD5_GRID_SIDE, MD5_GRID_SIDE, 1).size(), triangles);

    // Each vertex of every piece keeps the one joint its row gives it.
    uint32_t vertices = 0;
    for (const SceneMesh* mesh : Meshes(model)) {
        for (const SkinnedVertex& vertex : ReadSkinnedVertices(*mesh)) {
            const uint8_t joint = 2 * std::lround(vertex.position.y) >= MD5_GRID_SIDE ? 1 : 0;
            ASSERT_EQ(vertex.indices, (std::array<uint8_t, 4>{joint, 0, 0, 0}));
            ASSERT_EQ(vertex.weights, (std::array<uint8_t, 4>{255, 0, 0, 0}));
            ++vertices;
        }
    }
    EXPECT_GE(vertices, MD5_GRID_SIDE * MD5_GRID_SIDE);
    EXPECT_EQ(summary.vertices, vertices);
}

TEST_F(LargeModelTest, ALargeMd5MeshBecomesAGlbOfEveryTriangleWithItsSkin)
{
    int32_t model = LoadFile(WriteMd5Grid());
    ASSERT_GE(model, 0);
    ModelSummary summary = SummarizeModel(Stores(), model);
    tinygltf::Model written;
    AssimpCounts counts = ExportGlb(model, "grid.glb", written);
    EXPECT_EQ(counts.faces, GridTriangles(MD5_GRID_SIDE, MD5_GRID_SIDE)) << counts.output;
    EXPECT_EQ(counts.vertices, summary.vertices) << counts.output;
    // Assimp gives every mesh the bones of the skin.
    EXPECT_EQ(counts.bones, summary.bones * counts.meshes) << counts.output;
    ASSERT_EQ(written.skins.size(), 1u);
    size_t primitives = 0;
    for (const tinygltf::Mesh& mesh : written.meshes) {
        for (const tinygltf::Primitive& primitive : mesh.primitives) {
            EXPECT_EQ(primitive.attributes.count("JOINTS_0"), 1u);
            EXPECT_EQ(primitive.attributes.count("WEIGHTS_0"), 1u);
            ++primitives;
        }
    }
    EXPECT_EQ(primitives, summary.meshes);
}

TEST_F(LargeModelTest, LargeModelsWrittenAsXHoldEveryTriangle)
{
    struct Case {
        const char* what;
        std::string path;
        uint32_t triangles;
        // The reader passes over all that follows a skinned mesh's frame hierarchy, so only
        // a file without a skeleton is read back whole.
        bool readBack;
    };
    const Case cases[] = {
        {"md5mesh", WriteMd5Grid(), GridTriangles(MD5_GRID_SIDE, MD5_GRID_SIDE), false},
        {"x", WriteXGrid(), GridTriangles(X_GRID_COLUMNS, X_GRID_ROWS), true},
    };
    for (const Case& c : cases) {
        int32_t model = LoadFile(c.path);
        ASSERT_GE(model, 0) << c.what;
        std::string written = folder / (std::string("written_") + c.what + ".x");
        ASSERT_TRUE(WriteModelX(realFiles, Stores(), written, model, false)) << c.what;
        AssimpCounts counts = ReadAssimpCounts(written);
        EXPECT_EQ(counts.faces, c.triangles) << c.what << counts.output;
        if (!c.readBack)
            continue;
        ClearModelTables(Stores());
        LoadError error;
        int32_t again = LoadModelFile(Context(), written.c_str(), error);
        EXPECT_EQ(SummarizeModel(Stores(), again).triangles, c.triangles) << c.what;
    }
}

TEST_F(LargeModelTest, ALargeXMeshLoadsWholeWithItsMaterialsAndBecomesAGlbOfEveryTriangle)
{
    const uint32_t triangles = GridTriangles(X_GRID_COLUMNS, X_GRID_ROWS);
    int32_t model = LoadFile(WriteXGrid());
    ASSERT_GE(model, 0);
    ModelSummary summary = SummarizeModel(Stores(), model);
    EXPECT_EQ(summary.triangles, triangles);
    EXPECT_GT(summary.meshes, 1u);
    ASSERT_EQ(summary.materials.size(), 2u);
    std::vector<GridTriangle> drawn = DrawnTriangles(model, X_GRID_COLUMNS);
    EXPECT_EQ(Cells(drawn, X_GRID_COLUMNS, X_GRID_COLUMNS, 1).size(), triangles);
    // The left half of the columns draws with the list's first material.
    for (const GridTriangle& triangle : drawn) {
        bool left = 2 * (triangle.corners[0] % X_GRID_COLUMNS) < X_GRID_COLUMNS;
        ASSERT_EQ(triangle.material, summary.materials[left ? 0 : 1].material) << triangle.corners[0];
    }
    for (const SceneMesh* mesh : Meshes(model)) {
        for (const LoadedVertex& vertex : LoadedVertices(*mesh)) {
            ASSERT_NEAR(vertex.u, vertex.position.x / (X_GRID_COLUMNS - 1), 1e-5f);
            ASSERT_TRUE(VectorNear(vertex.normal, {0, 0, -1}));
        }
    }

    tinygltf::Model written;
    AssimpCounts counts = ExportGlb(model, "grid.glb", written);
    EXPECT_EQ(counts.faces, triangles) << counts.output;
    EXPECT_EQ(counts.vertices, summary.vertices) << counts.output;
}

TEST_F(LargeModelTest, ALargeModelIsDrawnWhole)
{
    // A grid within the limits of the same shape, which the view scales to the same size.
    struct Case {
        const char* what;
        std::string large;
        std::string small;
    };
    const Case cases[] = {
        {"md5mesh", WriteMd5Grid(), folder.Write("small/grid.md5mesh", WriteMd5Mesh(Md5GridFixture(134, 134)))},
        {".x", WriteXGrid(), folder.Write("small/grid.x", XFileBytes(XMeshText(XGridMesh(134, 84))))},
    };
    const uint32_t side = 256;
    const uint32_t block = 16;
    for (const Case& c : cases) {
        std::vector<uint32_t> large = RenderWithCli(c.large, folder / "large.png", side);
        std::vector<uint32_t> small = RenderWithCli(c.small, folder / "small.png", side);
        if (large.empty() || small.empty())
            GTEST_SKIP() << "no picture of " << c.what;
        // Block by block, the share of pixels that show the model.
        auto shown = [&](const std::vector<uint32_t>& pixels, uint32_t bx, uint32_t by) {
            uint32_t count = 0;
            for (uint32_t y = by * block; y < (by + 1) * block; ++y) {
                for (uint32_t x = bx * block; x < (bx + 1) * block; ++x)
                    count += IsRenderBackground(pixels[y * side + x]) ? 0 : 1;
            }
            return static_cast<double>(count) / (block * block);
        };
        // The large grid shows wherever the small one does (its cells being finer, each block
        // shows about as much) and nowhere else.
        for (uint32_t by = 0; by < side / block; ++by) {
            for (uint32_t bx = 0; bx < side / block; ++bx) {
                const double expected = shown(small, bx, by);
                const double drawn = shown(large, bx, by);
                if (expected >= 0.3)
                    EXPECT_GE(drawn, expected / 2) << c.what << ", block " << bx << ", " << by;
                else if (expected == 0.0)
                    EXPECT_LE(drawn, 0.05) << c.what << ", block " << bx << ", " << by;
            }
        }
    }
}
