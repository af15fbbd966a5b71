#pragma once

#include "model/gltf_document.h"
#include "model/gltf_materials.h"
#include "scene/scene.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// The subsets of one mesh that draw with one material: one glTF primitive.
struct GltfPrimitiveSource {
    const SceneMesh* mesh = nullptr;
    int32_t material = 0;
    std::vector<const Subset*> subsets;
};

// One source a material of the mesh, in the order the subsets first use them. Meshes without
// float positions give none.
std::vector<GltfPrimitiveSource> PrimitivesByMaterial(const SceneMesh& mesh);
// The sources of every mesh of a model's row 0, mesh after mesh.
std::vector<GltfPrimitiveSource> ModelPrimitives(const Scene& stores, const Model& model);

// Whether every source's mesh carries blend indices and weights.
bool AllSkinned(std::span<const GltfPrimitiveSource> sources);

// A glTF mesh with one primitive a source. A primitive holds the vertices its triangles use,
// in the mesh's order, in glTF's axes, with the winding reversed to keep the front faces.
// With joints (every source skinned), each primitive also carries JOINTS_0 and normalised
// WEIGHTS_0; influences of bones beyond the joints are left out. name is glTF text. -1 when no
// source has a whole triangle.
int AddGltfMesh(GltfDocument& document, GltfMaterials& materials, std::span<const GltfPrimitiveSource> sources,
                const std::string& name, uint32_t jointCount);
