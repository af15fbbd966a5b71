/*
 * Packs a map's surfaces into as few static meshes as their order allows. CutSurfaces first splits
 * each surface into parts that fit a mesh on their own, then WriteMesh takes as many consecutive
 * parts as fit together and writes each as one subset. BuildMapGeometry repeats this from the
 * first unwritten part until the parts or the mesh limit run out.
 */
#include "model/map_geometry_builder.h"

#include "model/hand_over.h"

#include <algorithm>
#include <unordered_map>

namespace {

// A run of one surface's triangles within one mesh, its vertices renumbered from 0.
struct SurfacePart {
    int32_t material = 0;
    // Points into the caller's surfaces, which must stay unchanged until the meshes are written.
    std::vector<const MapVertex*> vertices;
    std::vector<uint16_t> corners;
};

// The surfaces cut into parts of at most 65535 vertices and indices each.
std::vector<SurfacePart> CutSurfaces(std::span<const MapSurface> surfaces)
{
    std::vector<SurfacePart> parts;
    for (const MapSurface& surface : surfaces) {
        SurfacePart part{surface.material, {}, {}};
        std::unordered_map<uint32_t, uint16_t> local;
        // Corners left over after the last full triangle are ignored: 8 corners give two
        // triangles.
        for (size_t t = 0; t + 3 <= surface.corners.size(); t += 3) {
            const uint32_t* triangle = &surface.corners[t];
            // One corner out of range drops the whole triangle, so the groups of three stay
            // aligned.
            if (std::any_of(triangle, triangle + 3, [&](uint32_t corner) { return corner >= surface.vertices.size(); }))
                continue;
            // Assumes all three corners bring new vertices, so a part may close slightly early: at
            // 65533 vertices the next triangle starts a new part even if it shares its corners.
            if (part.vertices.size() + 3 > SceneMesh::MESH_COUNT_LIMIT ||
                part.corners.size() + 3 > SceneMesh::MESH_COUNT_LIMIT) {
                parts.push_back(std::move(part));
                part = {surface.material, {}, {}};
                // The numbers belong to the closed part. Without clearing them, the new part would
                // refer to vertices it does not hold.
                local.clear();
            }
            for (size_t k = 0; k < 3; ++k) {
                uint32_t corner = surface.corners[t + k];
                // A new corner gets the next free number and a repeated one keeps its first:
                // corners 7, 9, 7 become 0, 1, 0.
                auto [at, added] = local.emplace(corner, static_cast<uint16_t>(part.vertices.size()));
                if (added)
                    part.vertices.push_back(&surface.vertices[corner]);
                part.corners.push_back(at->second);
            }
        }
        if (!part.corners.empty())
            parts.push_back(std::move(part));
    }
    return parts;
}

// Writes consecutive parts into one mesh; the number of parts written.
size_t WriteMesh(Scene& stores, int32_t model, std::span<const SurfacePart> parts)
{
    size_t count = 0;
    uint32_t vertices = 0;
    uint32_t indices = 0;
    // Takes parts in order until one does not fit: with 40000, 20000 and 10000 vertices the first
    // two share a mesh and the third starts the next. A single part is within the limits, so at
    // least one is taken.
    for (; count < parts.size() && count < SceneMesh::SUBSET_LIMIT; ++count) {
        if (vertices + parts[count].vertices.size() > SceneMesh::MESH_COUNT_LIMIT ||
            indices + parts[count].corners.size() > SceneMesh::MESH_COUNT_LIMIT)
            break;
        vertices += static_cast<uint32_t>(parts[count].vertices.size());
        indices += static_cast<uint32_t>(parts[count].corners.size());
    }
    MeshWriter writer(stores, HAND_OVER_STATIC_SHADER, vertices, indices, static_cast<uint32_t>(count),
                      HAND_OVER_STATIC_ELEMENTS);
    if (!writer.Writable()) {
        stores.meshes.Free(writer.MeshIndex());
        return 0;
    }
    uint32_t firstVertex = 0;
    uint32_t firstIndex = 0;
    for (size_t p = 0; p < count; ++p) {
        const SurfacePart& part = parts[p];
        for (size_t v = 0; v < part.vertices.size(); ++v) {
            const MapVertex& vertex = *part.vertices[v];
            uint32_t at = firstVertex + static_cast<uint32_t>(v);
            writer.SetPosition(at, vertex.position);
            writer.SetNormal(at, vertex.normal);
            writer.SetTexCoord(at, vertex.u, vertex.v);
        }
        for (size_t c = 0; c < part.corners.size(); ++c) {
            // The cast loses nothing, as the mesh holds at most 65535 vertices. Corner 5 of a part
            // starting at vertex 40000 becomes 40005.
            uint16_t corner = static_cast<uint16_t>(firstVertex + part.corners[c]);
            writer.SetIndex(firstIndex + static_cast<uint32_t>(c), corner);
        }
        writer.AddSubset(part.material, firstVertex, static_cast<uint32_t>(part.vertices.size()), firstIndex,
                         static_cast<uint32_t>(part.corners.size() / 3));
        firstVertex += static_cast<uint32_t>(part.vertices.size());
        firstIndex += static_cast<uint32_t>(part.corners.size());
    }
    writer.Attach(model);
    return count;
}

} // namespace

uint32_t BuildMapGeometry(Scene& stores, int32_t model, std::span<const MapSurface> surfaces,
                          uint32_t meshLimit)
{
    std::vector<SurfacePart> parts = CutSurfaces(surfaces);
    uint32_t meshes = 0;
    size_t next = 0;
    while (next < parts.size() && meshes < meshLimit) {
        size_t written = WriteMesh(stores, model, std::span<const SurfacePart>(parts).subspan(next));
        // Nothing was written, so next would not move and the loop would try the same parts again
        // without end.
        if (written == 0)
            break;
        next += written;
        ++meshes;
    }
    return meshes;
}
