/*
 * Draws meshes through device buffers that hang on each mesh and are filled again only when its
 * revision has changed. A model row leads to its meshes, each mesh is refreshed, and its subsets
 * are drawn with their materials. With bones and a layout that carries blend data, the vertices
 * are first deformed on the CPU into a second buffer, which is drawn in place of the plain copy.
 */
#include "render/mesh_drawer.h"

#include "scene/skinning.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

// The device's copy of a mesh: its bytes as of one revision, and the deformed copy of the
// skinned path, kept between frames.
struct MeshDrawer::Buffers : MeshDeviceCopy {
    std::unique_ptr<gpu::VertexBuffer> vertices;
    std::unique_ptr<gpu::IndexBuffer> indices;
    std::unique_ptr<gpu::VertexBuffer> skinned;
    // Means something only while vertices is set.
    uint32_t revision = 0;
    // Per subset: every index it draws names a vertex of the mesh.
    std::vector<bool> subsetInRange;
};

namespace {

template <typename Buffer>
bool CopyInto(std::unique_ptr<Buffer>& buffer, std::span<const uint8_t> bytes)
{
    // A buffer of the right size is written over; another size needs a new one. If Create fails
    // the pointer is left null.
    if (!buffer || buffer->Size() != bytes.size())
        buffer = Buffer::Create(bytes.size());
    if (!buffer)
        return false;
    std::memcpy(buffer->Lock(), bytes.data(), bytes.size());
    buffer->Unlock();
    return true;
}

// Done once per revision, so that drawing only reads a flag. A subset with firstIndex 6 and 2
// triangles has its indices 6 to 11 checked; one without triangles counts as in range.
std::vector<bool> SubsetsInRange(const SceneMesh& mesh)
{
    std::span<const uint16_t> indices = mesh.Indices();
    std::span<const Subset> subsets = mesh.Subsets();
    std::vector<bool> inRange(subsets.size(), true);
    for (size_t s = 0; s < subsets.size(); ++s) {
        std::span<const uint16_t> drawn = indices.subspan(subsets[s].firstIndex, subsets[s].triangleCount * 3);
        inRange[s] = std::all_of(drawn.begin(), drawn.end(), [&mesh](uint16_t i) { return i < mesh.vertexCount; });
    }
    return inRange;
}

} // namespace

MeshDrawer::MeshDrawer(gpu::Device& device, ShaderRegistry& shaders, MaterialStates& states,
                       const MaterialTable& materials, MeshTable& meshes, ModelTable& models)
    : device(device), shaders(shaders), states(states), materials(materials), meshes(meshes), models(models)
{
}

MeshDrawer::Buffers* MeshDrawer::Refresh(SceneMesh& mesh)
{
    // Ends the writes before the revision and bytes are read, so the copy is not taken halfway
    // through one.
    mesh.Unmap();
    if (!mesh.deviceCopy)
        mesh.deviceCopy = std::make_unique<Buffers>();
    // Holds because this class puts nothing but Buffers into deviceCopy.
    auto& buffers = static_cast<Buffers&>(*mesh.deviceCopy);
    // The test for vertices makes the first draw fill the buffers whatever number the revision
    // starts from.
    if (buffers.vertices && buffers.revision == mesh.Revision())
        return &buffers;
    std::span<const uint16_t> indices = mesh.Indices();
    std::span<const uint8_t> indexBytes(reinterpret_cast<const uint8_t*>(indices.data()), indices.size_bytes());
    if (!CopyInto(buffers.vertices, mesh.VertexBytes()) || !CopyInto(buffers.indices, indexBytes)) {
        // Without vertices the test above cannot succeed, so a half-made copy is never drawn and
        // the next draw tries again.
        buffers.vertices.reset();
        return nullptr;
    }
    buffers.subsetInRange = SubsetsInRange(mesh);
    buffers.revision = mesh.Revision();
    return &buffers;
}

void MeshDrawer::DrawSubsets(const SceneMesh& mesh, Buffers& buffers, gpu::VertexBuffer& vertices, bool allPasses,
                             uint32_t pass)
{
    shaders.Bind(mesh.shader);
    device.SetStreamSource(0, &vertices, 0, mesh.stride);
    device.SetIndices(buffers.indices.get());
    std::span<const Subset> subsets = mesh.Subsets();
    for (size_t s = 0; s < subsets.size(); ++s) {
        const Subset& subset = subsets[s];
        if (!allPasses) {
            const Material* material = materials.Get(subset.material);
            bool blends = material != nullptr && (material->flags & MAT_ALPHA_BLEND) != 0;
            // Pass 1 takes the blended subsets and any other value the rest. A subset whose
            // material does not exist counts as opaque.
            if (blends != (pass == 1))
                continue;
        }
        // A subset naming a vertex the mesh does not have is not drawn.
        if (!buffers.subsetInRange[s] || subset.triangleCount == 0)
            continue;
        // Called for each subset, since neighbours may differ in material; states they share cost
        // no device call.
        states.Apply(subset.material);
        device.DrawIndexedPrimitive(gpu::PT_TRIANGLELIST, 0, subset.firstVertex, subset.vertexCount, subset.firstIndex,
                                    subset.triangleCount);
    }
}

void MeshDrawer::DrawMesh(SceneMesh& mesh, std::span<const Matrix43> bones, uint32_t pass)
{
    if (mesh.VertexBytes().empty() || mesh.Indices().empty())
        return;
    Buffers* buffers = Refresh(mesh);
    if (buffers == nullptr)
        return;
    const VertexLayout& layout = *mesh.Layout();
    // Bones alone are not enough: a layout without both indices and weights is drawn undeformed
    // and sorted by pass.
    bool skinned = !bones.empty() && layout.Has(ELEMENT_BLEND_INDICES) && layout.Has(ELEMENT_BLEND_WEIGHTS);
    if (!skinned) {
        DrawSubsets(mesh, *buffers, *buffers->vertices, false, pass);
        return;
    }
    if (!buffers->skinned)
        buffers->skinned = gpu::VertexBuffer::Create(mesh.VertexBytes().size());
    if (!buffers->skinned)
        return;
    // Runs on every draw, as the bones may move while the revision stands still. It reads the
    // mesh's own bytes, so deformations do not pile up.
    SkinVertices(layout, mesh.VertexBytes().data(), buffers->skinned->Lock(), mesh.vertexCount, bones);
    buffers->skinned->Unlock();
    DrawSubsets(mesh, *buffers, *buffers->skinned, true, pass);
}

void MeshDrawer::DrawRow(Model& model, uint32_t row, std::span<const Matrix43> bones, uint32_t pass)
{
    if (model.rows == nullptr || row >= model.rowCount)
        return;
    for (uint32_t e = 0; e < model.rows[row].entryCount; ++e) {
        // Entries that name no mesh are passed over and the rest of the row is still drawn.
        if (SceneMesh* mesh = meshes.Get(model.rows[row].entries[e].meshIndex))
            DrawMesh(*mesh, bones, pass);
    }
}

void MeshDrawer::DrawModel(int32_t model, std::span<const Matrix43> bones, uint32_t pass)
{
    if (Model* m = models.Get(model))
        DrawRow(*m, 0, bones, pass);
}
