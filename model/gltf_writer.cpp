/*
 * Writes one model as a glTF file by building sources, skeleton, mesh and animations in a single
 * document and saving it at the end.
 */
#include "model/gltf_writer.h"

#include "model/gltf_animations.h"
#include "model/gltf_document.h"
#include "model/gltf_materials.h"
#include "model/gltf_meshes.h"
#include "model/gltf_skeleton.h"

#include <vector>

bool WriteModelGltf(platform::FileWriter& files, Scene& stores, const std::string& path, int32_t modelIndex)
{
    const Model* model = stores.models.Get(modelIndex);
    if (model == nullptr || !model->InUse() || model->rowCount == 0)
        return false;
    GltfDocument document;
    GltfMaterials materials(document, stores);
    std::vector<GltfPrimitiveSource> sources = ModelPrimitives(stores, *model);
    GltfSkeleton skeleton;
    // The skeleton comes before the mesh, which needs its joint count. A single unskinned source
    // leaves the skeleton empty and the whole model without joints.
    if (!sources.empty() && AllSkinned(sources))
        skeleton = AddGltfSkeleton(document, stores.skeletons, model->skeleton);
    tinygltf::Node node;
    node.name = GltfText(model->name);
    node.mesh = AddGltfMesh(document, materials, sources, node.name, static_cast<uint32_t>(skeleton.joints.size()));
    // glTF allows a skin only on a node that has a mesh.
    if (node.mesh != -1)
        node.skin = skeleton.skin;
    document.AddRootNode(document.AddNode(std::move(node)));
    if (skeleton.root != -1)
        document.AddRootNode(skeleton.root);
    AddGltfAnimations(document, stores.skeletons, model->skeleton, skeleton);
    return document.Write(files, path);
}
