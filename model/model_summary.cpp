/*
 * Gathers figures about a loaded model by walking the entries of its row 0, their meshes and the
 * meshes' subsets. The summary takes its triangles from the index counts, while the drawable count
 * adds up the subsets of the model and of the models that scene instances place, so the two can
 * differ. Entries that lead to no mesh are skipped.
 */
#include "model/model_summary.h"

#include <algorithm>
#include <cstring>
#include <span>

namespace {

// The list is searched before adding, so a material shared by several subsets appears once, at its
// first use.
void AddMaterial(Scene& stores, int32_t material, ModelSummary& summary)
{
    auto known = [material](const ModelMaterialSummary& entry) { return entry.material == material; };
    if (std::any_of(summary.materials.begin(), summary.materials.end(), known))
        return;
    ModelMaterialSummary entry;
    entry.material = material;
    entry.texture = stores.materials.StageTexture(material, 0);
    // Only handles above 0 are looked up, so the checker texture and a missing one leave the name
    // empty.
    if (const Image* image = entry.texture > 0 ? stores.textures.Find(entry.texture) : nullptr)
        entry.textureName.assign(image->name, strnlen(image->name, Image::NAME_CAPACITY));
    summary.materials.push_back(entry);
}

void AddSkeleton(const Scene& stores, int32_t skeleton, ModelSummary& summary)
{
    const Skeleton* record = stores.skeletons.Get(skeleton);
    if (record == nullptr)
        return;
    summary.hasSkeleton = true;
    summary.bones = record->boneCount;
    for (uint32_t i = 0; i < record->animationCount; ++i) {
        // The skeleton goes in the upper 16 bits and the animation in the lower: skeleton 2,
        // animation 3 gives 0x20003.
        int32_t animation = static_cast<int32_t>(static_cast<uint32_t>(skeleton) << 16 | i);
        summary.animations.push_back(
            {std::string(stores.skeletons.AnimationName(animation).value_or("")), stores.skeletons.FrameCount(animation)});
    }
}

// Counts row 0 alone. A model that is missing, not in use or without rows gives 0, so callers need
// no test of their own.
uint64_t SubsetTriangles(Scene& stores, int32_t modelIndex)
{
    const Model* model = stores.models.Get(modelIndex);
    if (model == nullptr || !model->InUse() || model->rowCount == 0)
        return 0;
    uint64_t triangles = 0;
    const ModelRow& row = model->rows[0];
    for (uint32_t i = 0; i < row.entryCount; ++i) {
        if (const SceneMesh* mesh = stores.meshes.Get(row.entries[i].meshIndex)) {
            for (const Subset& subset : mesh->Subsets())
                triangles += subset.triangleCount;
        }
    }
    return triangles;
}

} // namespace

ModelSummary SummarizeModel(Scene& stores, int32_t modelIndex)
{
    ModelSummary summary;
    const Model* model = stores.models.Get(modelIndex);
    if (model == nullptr || !model->InUse() || model->rowCount == 0)
        return summary;
    summary.name = model->name;
    const ModelRow& row = model->rows[0];
    for (uint32_t i = 0; i < row.entryCount; ++i) {
        const SceneMesh* mesh = stores.meshes.Get(row.entries[i].meshIndex);
        if (mesh == nullptr)
            continue;
        ++summary.meshes;
        summary.vertices += mesh->vertexCount;
        // Taken from the indices, whether or not a subset covers them.
        summary.triangles += mesh->indexCount / 3;
        for (const Subset& subset : mesh->Subsets())
            AddMaterial(stores, subset.material, summary);
    }
    AddSkeleton(stores, model->skeleton, summary);
    return summary;
}

uint64_t DrawableTriangles(Scene& stores, int32_t model)
{
    const Model* entry = stores.models.Get(model);
    if (entry == nullptr || !entry->InUse())
        return 0;
    uint64_t triangles = SubsetTriangles(stores, model);
    // Each instance counts on its own: a model of 10 triangles with three instances of a
    // 100-triangle model gives 310.
    for (std::span<const SceneInstance> list : {stores.instances.Statics(), stores.instances.Dynamics()}) {
        for (const SceneInstance& instance : list)
            triangles += SubsetTriangles(stores, instance.modelIndex);
    }
    return triangles;
}
