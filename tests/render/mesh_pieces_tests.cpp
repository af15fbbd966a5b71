/*
 * Checks how CutMesh divides an indexed mesh into pieces small enough for a SceneMesh, and how
 * BuildMeshPiece turns one piece into such a mesh. The first test maps each piece's local indices
 * back through its vertex list, so the result can be compared with the input. The second fills a
 * piece by hand, which keeps building apart from cutting.
 */
#include "scene/mesh_pieces.h"
#include "scene/mesh_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// The division rounds down, so a piece ends on a whole triangle.
constexpr uint32_t TRIANGLES_PER_PIECE = SceneMesh::MESH_COUNT_LIMIT / 3;

// Triangles of three vertices each, none shared.
std::vector<uint32_t> SeparateTriangles(uint32_t count)
{
    std::vector<uint32_t> indices(3 * size_t{count});
    for (uint32_t i = 0; i < indices.size(); ++i)
        indices[i] = i;
    return indices;
}

// A fan around vertex 0: every triangle shares it.
std::vector<uint32_t> Fan(uint32_t count)
{
    // A fan of count triangles names count + 2 vertices, which is why Fan(10) goes with a vertex
    // count of 12.
    std::vector<uint32_t> indices;
    for (uint32_t t = 0; t < count; ++t)
        indices.insert(indices.end(), {0, t + 1, t + 2});
    return indices;
}

struct CutCase {
    std::string what;
    uint32_t vertexCount;
    std::vector<uint32_t> indices;
    std::vector<MeshRange> ranges;
    // Here firstIndex counts from the start of its own piece, not of the whole mesh.
    std::vector<std::vector<MeshRange>> pieceRanges;
    std::vector<uint32_t> kept; // the triangles the pieces hold, in order; empty: all of indices
};

} // namespace

// Stands outside the unnamed namespace because std::vector's comparison finds it by
// argument-dependent lookup, which would not see it in there.
static bool operator==(const MeshRange& a, const MeshRange& b)
{
    return a.material == b.material && a.firstIndex == b.firstIndex && a.triangleCount == b.triangleCount;
}

TEST(MeshPieces, TrianglesKeepTheirOrderAndVerticesInPiecesWithinTheLimits)
{
    // In the second case the first piece has room for 5 of the 6 triangles of material 2, so the
    // sixth opens the next piece as {2, 0, 1}. In the last, index 9 with 6 vertices comes back as
    // 5, the last vertex, and range {2, 6, 5} keeps 1 triangle because only three indices remain
    // from 6 on.
    const CutCase cases[] = {
        {"within the limits", 12, Fan(10), {{3, 0, 10}}, {{{3, 0, 10}}}, {}},
        {"one triangle past the index limit, a range continuing", 3 * (TRIANGLES_PER_PIECE + 1),
         SeparateTriangles(TRIANGLES_PER_PIECE + 1),
         {{1, 0, TRIANGLES_PER_PIECE - 5}, {2, 3 * (TRIANGLES_PER_PIECE - 5), 6}},
         {{{1, 0, TRIANGLES_PER_PIECE - 5}, {2, 3 * (TRIANGLES_PER_PIECE - 5), 5}}, {{2, 0, 1}}},
         {}},
        {"a fan's centre in every piece", 30002, Fan(30000), {{0, 0, 30000}},
         {{{0, 0, TRIANGLES_PER_PIECE}}, {{0, 0, 30000 - TRIANGLES_PER_PIECE}}}, {}},
        {"a vertex past the count, a range past the indices, empty ranges", 6,
         {0, 1, 2, 3, 4, 9, 3, 4, 5},
         {{7, 0, 0}, {1, 0, 3}, {8, 9, 0}, {2, 6, 5}},
         {{{7, 0, 0}, {1, 0, 2}, {8, 6, 0}, {2, 6, 1}}},
         {0, 1, 2, 3, 4, 5, 3, 4, 5}},
    };
    for (const CutCase& c : cases) {
        std::vector<MeshPiece> pieces = CutMesh(c.vertexCount, c.indices, c.ranges);
        ASSERT_EQ(pieces.size(), c.pieceRanges.size()) << c.what;
        std::vector<uint32_t> held;
        for (size_t p = 0; p < pieces.size(); ++p) {
            const MeshPiece& piece = pieces[p];
            EXPECT_EQ(piece.ranges, c.pieceRanges[p]) << c.what << ", piece " << p;
            EXPECT_LE(piece.indices.size(), SceneMesh::MESH_COUNT_LIMIT) << c.what;
            // Sorted with no equal neighbours means a piece lists a vertex once, however many
            // triangles share it.
            EXPECT_TRUE(std::is_sorted(piece.vertices.begin(), piece.vertices.end())) << c.what;
            EXPECT_EQ(std::adjacent_find(piece.vertices.begin(), piece.vertices.end()), piece.vertices.end()) << c.what;
            for (uint16_t index : piece.indices) {
                // Has to stop the test on failure, since index is the subscript just below.
                ASSERT_LT(index, piece.vertices.size()) << c.what;
                held.push_back(piece.vertices[index]);
            }
        }
        EXPECT_EQ(held, c.kept.empty() ? c.indices : c.kept) << c.what;
    }
}

TEST(MeshPieces, APieceCarriesTheBytesOfItsVerticesAndASubsetPerRange)
{
    ShaderTable shaders;
    const uint8_t shader = shaders.AddVertexShader(
        "vs20_LitGeneric", ElementMask(ELEMENT_POSITION) | ElementMask(ELEMENT_NORMAL) | ElementMask(ELEMENT_TEXCOORD0));
    ASSERT_NE(shader, SHADER_NONE);
    const uint32_t stride = shaders.LayoutOf(shader)->stride;
    // Every byte of vertex v is v's low byte.
    std::vector<uint8_t> whole(size_t{stride} * 10);
    for (size_t i = 0; i < whole.size(); ++i)
        whole[i] = static_cast<uint8_t>(i / stride);
    MeshPiece piece;
    piece.vertices = {2, 5, 9};
    piece.indices = {0, 1, 2, 2, 1, 1};
    piece.ranges = {{4, 0, 1}, {6, 3, 1}};
    SceneMesh mesh(shaders);
    ASSERT_TRUE(BuildMeshPiece(mesh, shader, whole, piece));
    ASSERT_EQ(mesh.vertexCount, 3u);
    // Reading the last byte of each vertex shows that the copy covers the full stride.
    for (uint32_t v = 0; v < 3; ++v)
        EXPECT_EQ(mesh.VertexBytes()[v * stride + stride - 1], piece.vertices[v]);
    EXPECT_EQ(std::vector<uint16_t>(mesh.Indices().begin(), mesh.Indices().end()), piece.indices);
    ASSERT_EQ(mesh.Subsets().size(), 2u);
    EXPECT_EQ(mesh.Subsets()[1].material, 6);
    // The second range uses local indices 2, 1, 1, so its vertices run from 1 to 2.
    EXPECT_EQ(mesh.Subsets()[1].firstVertex, 1u);
    EXPECT_EQ(mesh.Subsets()[1].vertexCount, 2u);
}
