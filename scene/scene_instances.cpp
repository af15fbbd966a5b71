/*
 * Stores placed models in two lists of fixed size, static and dynamic, that share one insertion
 * routine. Init allocates every slot at once, the counts tell how many are filled, and Clear
 * empties the lists without giving up the slots.
 */
#include "scene/scene_instances.h"

bool SceneInstances::Init(uint32_t staticCapacity, uint32_t dynamicCapacity)
{
    staticInstances.assign(staticCapacity, SceneInstance{});
    dynamicInstances.assign(dynamicCapacity, SceneInstance{});
    staticCount = 0;
    dynamicCount = 0;
    return true;
}

int32_t SceneInstances::Add(std::vector<SceneInstance>& list, uint32_t& count, int32_t model, const Vector3& position,
                            const Vector3& angles)
{
    // The size is the capacity Init gave, so before Init and after Shutdown it is 0 and every
    // placement returns -1.
    if (count >= list.size())
        return -1;
    // Replaces the whole slot, so that a name left there before a Clear does not survive.
    list[count] = {model, PlacementMatrix(position, angles), std::nullopt};
    return static_cast<int32_t>(count++);
}

int32_t SceneInstances::AddStatic(int32_t model, const Vector3& position, const Vector3& angles)
{
    return Add(staticInstances, staticCount, model, position, angles);
}

int32_t SceneInstances::AddDynamic(int32_t model, const Vector3& position, const Vector3& angles)
{
    return Add(dynamicInstances, dynamicCount, model, position, angles);
}

void SceneInstances::TransformAll(const Matrix43& m)
{
    for (uint32_t i = 0; i < staticCount; ++i)
        staticInstances[i].matrix = Matrix43::Multiply(staticInstances[i].matrix, m);
    for (uint32_t i = 0; i < dynamicCount; ++i)
        dynamicInstances[i].matrix = Matrix43::Multiply(dynamicInstances[i].matrix, m);
}

void SceneInstances::Clear()
{
    staticCount = 0;
    dynamicCount = 0;
}

void SceneInstances::Shutdown()
{
    staticInstances.clear();
    dynamicInstances.clear();
    Clear();
}
