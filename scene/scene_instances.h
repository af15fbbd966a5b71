#pragma once

#include "scene/matrix.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// A further model placed in a map; model -1 is a place holder that is not drawn. A place
// holder keeps the name it was placed with, so that the scene export can still name it.
struct SceneInstance {
    int32_t modelIndex = -1;
    Matrix43 matrix = Matrix43::Identity();
    std::optional<std::string> unloadedName;
};

// The static and the dynamic instances of a map, each list with its own capacity.
class SceneInstances {
public:
    static constexpr uint32_t STATIC_CAPACITY = 1024;
    static constexpr uint32_t DYNAMIC_CAPACITY = 128;

    bool Init(uint32_t staticCapacity, uint32_t dynamicCapacity);
    // angles in radians: the model turns about X, then Z, then Y. The index, or -1 when full.
    int32_t AddStatic(int32_t model, const Vector3& position, const Vector3& angles);
    int32_t AddDynamic(int32_t model, const Vector3& position, const Vector3& angles);
    // Every instance matrix of both lists := instance x m.
    void TransformAll(const Matrix43& m);
    void Clear();
    void Shutdown();

    std::span<const SceneInstance> Statics() const { return {staticInstances.data(), staticCount}; }
    std::span<const SceneInstance> Dynamics() const { return {dynamicInstances.data(), dynamicCount}; }

    std::vector<SceneInstance> staticInstances;
    uint32_t staticCount = 0;
    std::vector<SceneInstance> dynamicInstances;
    uint32_t dynamicCount = 0;

private:
    static int32_t Add(std::vector<SceneInstance>& list, uint32_t& count, int32_t model, const Vector3& position,
                       const Vector3& angles);
};
