/*
 * Turns renderer meshes into glTF meshes. PrimitivesByMaterial and ModelPrimitives group subsets
 * into sources, one per mesh and material, and AddGltfMesh makes a primitive of each through
 * AddPrimitive. There SourceTriangles collects the valid triangles, their indices are renumbered
 * to the vertices in use, and ReadVertices copies just those vertices. The sources point into the
 * scene's meshes, so they hold only while those meshes stay unchanged. A joint count above 0 may
 * be passed only when AllSkinned accepts the sources, since the blend elements are then read
 * without a check.
 */
#include "model/gltf_meshes.h"

#include "model/gltf_axes.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// JOINTS_0 and WEIGHTS_0 are written as four-component vectors, so this has to be 4.
constexpr uint32_t INFLUENCES = SKIN_PAIRS_PER_VERTEX;
// A normal the mesh leaves at zero still has to be a unit vector in glTF.
constexpr Vector3 FALLBACK_NORMAL = {0.0f, 1.0f, 0.0f};

// The triangles of a source as mesh vertex indices, each within the mesh; the corners of each
// triangle in the order glTF's mirrored axes need.
std::vector<uint16_t> SourceTriangles(const GltfPrimitiveSource& source)
{
    std::span<const uint16_t> indices = source.mesh->Indices();
    std::vector<uint16_t> triangles;
    for (const Subset* subset : source.subsets) {
        // Counting in 64 bits keeps 3 * t from wrapping for a large triangle count.
        for (uint64_t t = 0; t < subset->triangleCount; ++t) {
            uint64_t first = subset->firstIndex + 3 * t;
            // Later triangles of the subset lie further on still, so the subset ends here. With 10
            // indices and a first index of 6, triangle 0 ends at 9 and is kept; triangle 1 would
            // end at 12.
            if (first + 3 > indices.size())
                break;
            const uint16_t a = indices[first], b = indices[first + 1], c = indices[first + 2];
            // One bad corner drops this triangle alone; the next may be whole.
            if (std::max({a, b, c}) >= source.mesh->vertexCount)
                continue;
            // Mirroring an axis turns a triangle's front to its back, and swapping two corners
            // turns it round again.
            triangles.insert(triangles.end(), {a, c, b});
        }
    }
    return triangles;
}

// The blend pairs of a vertex as joints and weights summing to 1: pairs of the same bone are
// joined, pairs of no joint dropped; a vertex left without weight follows joint 0.
void NormalisedInfluences(const uint8_t* bones, const uint8_t* weights, uint32_t jointCount,
                          std::array<uint8_t, INFLUENCES>& joints, std::array<float, INFLUENCES>& normalised)
{
    // Slots that stay unused keep joint 0 with weight 0.
    joints.fill(0);
    normalised.fill(0.0f);
    uint32_t kept = 0;
    float total = 0.0f;
    // With 8 joints, bones 5, 5, 2, 9 and weights 100, 50, 50, 55 give slot 0 bone 5 with 150 and
    // slot 1 bone 2 with 50; bone 9 is dropped. The total of 200 makes the weights 0.75 and 0.25.
    for (uint32_t k = 0; k < INFLUENCES; ++k) {
        if (weights[k] == 0 || bones[k] >= jointCount)
            continue;
        uint32_t slot = 0;
        while (slot < kept && joints[slot] != bones[k])
            ++slot;
        if (slot == kept)
            joints[kept++] = bones[k];
        normalised[slot] += weights[k];
        total += weights[k];
    }
    // Returning here also avoids a division by zero below.
    if (total == 0.0f) {
        normalised[0] = 1.0f;
        return;
    }
    for (float& weight : normalised)
        weight /= total;
}

// The attributes of a primitive's vertices in glTF's axes.
struct PrimitiveVertices {
    std::vector<float> positions;
    // This and the arrays below stay empty when the mesh or the export has no such attribute.
    std::vector<float> normals;
    std::vector<float> texCoords;
    std::vector<uint8_t> joints;
    std::vector<float> weights;
};

// The mesh needs a layout with positions, which PrimitivesByMaterial ensures, and each index in
// used must lie below vertexCount, which SourceTriangles ensures.
PrimitiveVertices ReadVertices(const SceneMesh& mesh, std::span<const uint16_t> used, uint32_t jointCount)
{
    const VertexLayout& layout = *mesh.Layout();
    std::span<const uint8_t> bytes = mesh.VertexBytes();
    const bool skinned = jointCount > 0;
    PrimitiveVertices out;
    for (uint16_t v : used) {
        const uint8_t* vertex = bytes.data() + static_cast<size_t>(v) * mesh.stride;
        // glTF allows neither NaN nor infinity in its accessors, so the floats read here go
        // through FiniteOr.
        Vector3 p = GltfPoint(FiniteOr(ReadFloat3(vertex + layout.offsets[ELEMENT_POSITION])));
        out.positions.insert(out.positions.end(), {p.x, p.y, p.z});
        if (layout.Has(ELEMENT_NORMAL)) {
            Vector3 n = Normalize(FiniteOr(ReadFloat3(vertex + layout.offsets[ELEMENT_NORMAL])));
            // The comparison fails for a zero length and for NaN alike, so both take the fallback.
            n = LengthSquared(n) > 0.0f ? GltfPoint(n) : FALLBACK_NORMAL;
            out.normals.insert(out.normals.end(), {n.x, n.y, n.z});
        }
        if (layout.Has(ELEMENT_TEXCOORD0)) {
            float uv[2];
            // Copied by bytes, since a packed vertex need not be aligned for floats. v is not
            // flipped: glTF also puts the texture's origin at the top left.
            std::memcpy(uv, vertex + layout.offsets[ELEMENT_TEXCOORD0], sizeof(uv));
            out.texCoords.insert(out.texCoords.end(), {FiniteOr(uv[0]), FiniteOr(uv[1])});
        }
        if (skinned) {
            std::array<uint8_t, INFLUENCES> joints;
            std::array<float, INFLUENCES> weights;
            NormalisedInfluences(vertex + layout.offsets[ELEMENT_BLEND_INDICES],
                                 vertex + layout.offsets[ELEMENT_BLEND_WEIGHTS], jointCount, joints, weights);
            out.joints.insert(out.joints.end(), joints.begin(), joints.end());
            out.weights.insert(out.weights.end(), weights.begin(), weights.end());
        }
    }
    return out;
}

// Nothing for a source without a whole triangle.
void AddPrimitive(GltfDocument& document, GltfMaterials& materials, const GltfPrimitiveSource& source,
                  uint32_t jointCount, tinygltf::Mesh& mesh)
{
    std::vector<uint16_t> triangles = SourceTriangles(source);
    if (triangles.empty())
        return;
    // The vertices the triangles use, in the mesh's order, numbered from 0.
    std::vector<uint16_t> used(triangles);
    // Sorting brings duplicates together so that unique can drop them, and lets the search below
    // work by halving. Triangles 7, 3, 9 and 9, 3, 12 use vertices 3, 7, 9, 12 and become 1, 0, 2
    // and 2, 0, 3.
    std::sort(used.begin(), used.end());
    used.erase(std::unique(used.begin(), used.end()), used.end());
    for (uint16_t& index : triangles)
        index = static_cast<uint16_t>(std::lower_bound(used.begin(), used.end(), index) - used.begin());
    PrimitiveVertices vertices = ReadVertices(*source.mesh, used, jointCount);

    tinygltf::Primitive primitive;
    primitive.mode = TINYGLTF_MODE_TRIANGLES;
    // Reached only with triangles in hand, so a source that draws nothing adds no material.
    primitive.material = materials.MaterialOf(source.material);
    primitive.indices = document.AddIndices(triangles);
    primitive.attributes["POSITION"] =
        document.AddFloats(vertices.positions, TINYGLTF_TYPE_VEC3, TINYGLTF_TARGET_ARRAY_BUFFER, true);
    // Attributes without data are left out, because a glTF accessor cannot be empty.
    if (!vertices.normals.empty())
        primitive.attributes["NORMAL"] =
            document.AddFloats(vertices.normals, TINYGLTF_TYPE_VEC3, TINYGLTF_TARGET_ARRAY_BUFFER, false);
    if (!vertices.texCoords.empty())
        primitive.attributes["TEXCOORD_0"] =
            document.AddFloats(vertices.texCoords, TINYGLTF_TYPE_VEC2, TINYGLTF_TARGET_ARRAY_BUFFER, false);
    if (!vertices.joints.empty()) {
        primitive.attributes["JOINTS_0"] =
            document.AddAccessor(vertices.joints, used.size(), TINYGLTF_TYPE_VEC4,
                                 TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE, TINYGLTF_TARGET_ARRAY_BUFFER);
        primitive.attributes["WEIGHTS_0"] =
            document.AddFloats(vertices.weights, TINYGLTF_TYPE_VEC4, TINYGLTF_TARGET_ARRAY_BUFFER, false);
    }
    mesh.primitives.push_back(std::move(primitive));
}

} // namespace

std::vector<GltfPrimitiveSource> PrimitivesByMaterial(const SceneMesh& mesh)
{
    std::vector<GltfPrimitiveSource> sources;
    // This check also lets ReadVertices and AllSkinned use the layout without testing it.
    if (mesh.Layout() == nullptr || !mesh.Layout()->Has(ELEMENT_POSITION))
        return sources;
    for (const Subset& subset : mesh.Subsets()) {
        // Subsets with materials 4, 7, 4 give two sources: material 4 with the first and third
        // subset, then material 7 with the second.
        auto same = [&subset](const GltfPrimitiveSource& source) { return source.material == subset.material; };
        auto source = std::find_if(sources.begin(), sources.end(), same);
        if (source != sources.end()) {
            source->subsets.push_back(&subset);
            continue;
        }
        GltfPrimitiveSource added;
        added.mesh = &mesh;
        added.material = subset.material;
        added.subsets.push_back(&subset);
        sources.push_back(std::move(added));
    }
    return sources;
}

std::vector<GltfPrimitiveSource> ModelPrimitives(const Scene& stores, const Model& model)
{
    std::vector<GltfPrimitiveSource> sources;
    if (!model.InUse() || model.rowCount == 0)
        return sources;
    const ModelRow& row = model.rows[0];
    for (uint32_t i = 0; i < row.entryCount; ++i) {
        // Sources of different meshes are not merged even for the same material, as each reads its
        // vertices from one mesh.
        if (const SceneMesh* mesh = stores.meshes.Get(row.entries[i].meshIndex)) {
            std::vector<GltfPrimitiveSource> own = PrimitivesByMaterial(*mesh);
            sources.insert(sources.end(), own.begin(), own.end());
        }
    }
    return sources;
}

bool AllSkinned(std::span<const GltfPrimitiveSource> sources)
{
    // True for no sources at all, so callers test for that case themselves.
    return std::all_of(sources.begin(), sources.end(), [](const GltfPrimitiveSource& source) {
        const VertexLayout& layout = *source.mesh->Layout();
        return layout.Has(ELEMENT_BLEND_INDICES) && layout.Has(ELEMENT_BLEND_WEIGHTS);
    });
}

int AddGltfMesh(GltfDocument& document, GltfMaterials& materials, std::span<const GltfPrimitiveSource> sources,
                const std::string& name, uint32_t jointCount)
{
    tinygltf::Mesh mesh;
    mesh.name = name;
    for (const GltfPrimitiveSource& source : sources)
        AddPrimitive(document, materials, source, jointCount, mesh);
    // A glTF mesh must have at least one primitive, so an empty one is not added.
    if (mesh.primitives.empty())
        return -1;
    document.Asset().meshes.push_back(std::move(mesh));
    return static_cast<int>(document.Asset().meshes.size() - 1);
}
