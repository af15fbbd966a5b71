/*
 * Splits a triangle list with 32-bit vertex numbers into pieces that 16-bit indices can address,
 * and fills a mesh from one such piece. CutMesh passes the ranges in turn through one MeshCutter,
 * which numbers vertices by first use while a piece is growing and renumbers them in ascending
 * order once it is complete. BuildMeshPiece then uses the piece's vertex list to pick the bytes to
 * copy from the whole mesh.
 */
#include "scene/mesh_pieces.h"

#include "scene/mesh_table.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t NO_PIECE = UINT32_MAX;

// Fills pieces range after range, numbering each vertex in the piece being filled.
class MeshCutter {
public:
    explicit MeshCutter(uint32_t vertexCount) : pieceOf(vertexCount, NO_PIECE), numberIn(vertexCount, 0) {}

    void AddRange(std::span<const uint32_t> indices, const MeshRange& range);
    std::vector<MeshPiece> Finish();

private:
    void StartPiece();
    // Renumbers the vertices of the last piece in the whole mesh's order.
    void SortLastPiece();

    std::vector<MeshPiece> pieces;
    // Empty ranges met before the first piece, which then begins with them.
    std::vector<MeshRange> waiting;
    // The last piece each vertex was put into. An entry that differs from the current piece marks
    // numberIn as stale, so neither array needs clearing between pieces.
    std::vector<uint32_t> pieceOf;
    // The vertex's number inside the piece named by pieceOf.
    std::vector<uint32_t> numberIn;
};

void MeshCutter::StartPiece()
{
    // The finished piece must be sorted before the new one is added, because SortLastPiece works
    // on pieces.back() and the new piece will overwrite numberIn.
    if (!pieces.empty())
        SortLastPiece();
    MeshPiece& piece = pieces.emplace_back();
    piece.ranges = std::move(waiting);
    waiting.clear();
}

void MeshCutter::SortLastPiece()
{
    MeshPiece& piece = pieces.back();
    // The old order is copied because the indices still refer to it. With vertices 7, 2, 5, index
    // 0 means vertex 7; after sorting to 2, 5, 7 it becomes 2.
    const std::vector<uint32_t> firstUse = piece.vertices;
    std::sort(piece.vertices.begin(), piece.vertices.end());
    for (uint32_t i = 0; i < piece.vertices.size(); ++i)
        numberIn[piece.vertices[i]] = i;
    for (uint16_t& index : piece.indices)
        index = static_cast<uint16_t>(numberIn[firstUse[index]]);
}

void MeshCutter::AddRange(std::span<const uint32_t> indices, const MeshRange& range)
{
    const uint64_t first = std::min<uint64_t>(range.firstIndex, indices.size());
    const uint64_t end = std::min<uint64_t>(first + uint64_t{range.triangleCount} * 3, indices.size());
    // True once this range has an entry in the current piece.
    bool open = false;
    // An incomplete triangle at the end is dropped.
    for (uint64_t t = first; t + 3 <= end; t += 3) {
        const uint32_t corners[3] = {indices[t], indices[t + 1], indices[t + 2]};
        if (std::any_of(corners, corners + 3, [this](uint32_t corner) { return corner >= pieceOf.size(); }))
            continue;
        // A triangle brings at most three vertices with its three indices, so a piece within
        // the index limit is within the vertex limit too.
        if (pieces.empty() || pieces.back().indices.size() + 3 > SceneMesh::MESH_COUNT_LIMIT) {
            // The limit 65535 is a multiple of three, so a piece is full at exactly 21845
            // triangles. Resetting open gives a range that goes on a further entry in the new
            // piece.
            StartPiece();
            open = false;
        }
        // Taken after StartPiece, since adding a piece may move the others in memory.
        MeshPiece& piece = pieces.back();
        const uint32_t current = static_cast<uint32_t>(pieces.size() - 1);
        if (!open) {
            piece.ranges.push_back({range.material, static_cast<uint32_t>(piece.indices.size()), 0});
            open = true;
        }
        for (uint32_t corner : corners) {
            if (pieceOf[corner] != current) {
                pieceOf[corner] = current;
                numberIn[corner] = static_cast<uint32_t>(piece.vertices.size());
                piece.vertices.push_back(corner);
            }
            piece.indices.push_back(static_cast<uint16_t>(numberIn[corner]));
        }
        ++piece.ranges.back().triangleCount;
    }
    // If open is still false here, the range contributed no triangle at all, and it is recorded as
    // an empty range instead.
    if (open)
        return;
    std::vector<MeshRange>& into = pieces.empty() ? waiting : pieces.back().ranges;
    into.push_back({range.material, pieces.empty() ? 0 : static_cast<uint32_t>(pieces.back().indices.size()), 0});
}

// The last piece has no successor to trigger its sorting, so it is done here. The pieces are moved
// out, which ends the cutter's use.
std::vector<MeshPiece> MeshCutter::Finish()
{
    if (!pieces.empty())
        SortLastPiece();
    return std::move(pieces);
}

} // namespace

std::vector<MeshPiece> CutMesh(uint32_t vertexCount, std::span<const uint32_t> indices,
                               std::span<const MeshRange> ranges)
{
    MeshCutter cutter(vertexCount);
    for (const MeshRange& range : ranges)
        cutter.AddRange(indices, range);
    return cutter.Finish();
}

bool BuildMeshPiece(SceneMesh& mesh, uint8_t vertexShader, std::span<const uint8_t> wholeVertices,
                    const MeshPiece& piece)
{
    if (!mesh.Create(vertexShader, static_cast<uint32_t>(piece.ranges.size()),
                     static_cast<uint32_t>(piece.vertices.size()), static_cast<uint32_t>(piece.indices.size())))
        return false;
    uint8_t* vertices = nullptr;
    uint16_t* indices = nullptr;
    const size_t stride = mesh.MapVertices(vertices);
    if (stride == 0 || mesh.MapIndices(indices) == 0)
        return false;
    for (size_t v = 0; v < mesh.vertexCount; ++v) {
        // The piece's vertex numbers are those of the whole mesh, so the source bytes must have
        // the same stride as the shader's layout.
        const size_t from = static_cast<size_t>(piece.vertices[v]) * stride;
        // A vertex past the end of the source keeps the zero bytes Create gave it.
        if (from + stride <= wholeVertices.size())
            std::memcpy(vertices + v * stride, wholeVertices.data() + from, stride);
    }
    std::copy_n(piece.indices.begin(), mesh.indexCount, indices);
    for (const MeshRange& range : piece.ranges)
        AddRangeSubset(mesh, range);
    return true;
}
