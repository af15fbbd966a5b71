#pragma once

#include "scene/matrix.h"

#include <cstdint>
#include <memory>
#include <span>

class MeshTable;

struct ModelEntry {
    int32_t meshIndex = -1;
    uint32_t reserved = 0;
};

struct ModelRow {
    uint32_t entryCount = 0;
    std::unique_ptr<ModelEntry[]> entries;
};

// A name, bounds, an optional skeleton and rows of mesh indices. In use while its rows exist.
struct Model {
    static constexpr uint32_t NAME_CAPACITY = 128;
    // Rows hold mesh indices, so neither a row nor the row list needs more room than the mesh table.
    static constexpr uint32_t ROW_LIMIT = 256;

    // Keeps at most 127 characters of the name, cut at its first full stop. False without room.
    bool Init(const char* modelName, uint32_t capacity, uint32_t rows, int32_t skeletonIndex);
    // A full row or a row that does not exist ignores the mesh.
    void AddMesh(uint32_t row, int32_t meshIndex);
    // Gives every row room for capacity meshes (at most ROW_LIMIT), keeping their entries; a
    // capacity below the present one changes nothing.
    void Widen(uint32_t capacity);
    // Box: the union of the mesh boxes; sphere: the sphere of row 0's first mesh.
    void ComputeBounds();
    void Transform(const Matrix43& m);
    void Release();
    bool InUse() const { return rows != nullptr; }
    bool BoxComputed() const;
    bool SphereComputed() const;

    char name[NAME_CAPACITY] = {};
    Vector3 sphereCentre;
    float sphereRadius = 0.0f;
    Vector3 boxMinimum;
    Vector3 boxMaximum;
    int32_t skeleton = -1;
    uint16_t rowCount = 0;
    uint16_t rowCapacity = 0;
    std::unique_ptr<ModelRow[]> rows;
    MeshTable* meshes = nullptr;
};

// 256 models, claimed in order from 0 and released together.
class ModelTable {
public:
    static constexpr uint32_t MODEL_TABLE_CAPACITY = 256;

    explicit ModelTable(MeshTable& meshes);

    bool Init(uint32_t capacity);
    // The next index, or -1 when the table is full. The loader calls Model::Init on it and then
    // advances nextIndex by one.
    int32_t Claim() const;
    // Null for an index out of range.
    Model* Get(int32_t model);
    const Model* Get(int32_t model) const;
    void Clear();
    void Shutdown();
    uint32_t Capacity() const { return capacity; }

    uint32_t nextIndex = 0;

private:
    MeshTable& meshes;
    uint32_t capacity = 0;
    std::unique_ptr<Model[]> models;
};
