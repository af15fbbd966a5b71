#pragma once

#include "render/gpu/device.h"
#include "render/material_states.h"
#include "render/shader_registry.h"
#include "scene/material_table.h"
#include "scene/matrix.h"
#include "scene/mesh_table.h"
#include "scene/model_table.h"

#include <cstdint>
#include <span>

// Draws the scene's meshes from device buffers of their bytes, made again when a mesh was
// written after its last draw.
class MeshDrawer {
public:
    MeshDrawer(gpu::Device& device, ShaderRegistry& shaders, MaterialStates& states, const MaterialTable& materials,
               MeshTable& meshes, ModelTable& models);

    // With bone matrices every subset is drawn deformed; without, the subsets of the pass
    // (0 opaque, 1 blended). The mesh's writes end.
    void DrawMesh(SceneMesh& mesh, std::span<const Matrix43> bones, uint32_t pass);
    // Every mesh of a model's row; a row that does not exist draws nothing.
    void DrawRow(Model& model, uint32_t row, std::span<const Matrix43> bones, uint32_t pass);
    // Row 0 of a model in use.
    void DrawModel(int32_t model, std::span<const Matrix43> bones, uint32_t pass);

private:
    struct Buffers;

    Buffers* Refresh(SceneMesh& mesh);
    void DrawSubsets(const SceneMesh& mesh, Buffers& buffers, gpu::VertexBuffer& vertices, bool allPasses,
                     uint32_t pass);

    gpu::Device& device;
    ShaderRegistry& shaders;
    MaterialStates& states;
    const MaterialTable& materials;
    MeshTable& meshes;
    ModelTable& models;
};
