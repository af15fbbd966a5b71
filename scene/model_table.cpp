/*
 * Keeps models as rows of mesh indices and hands them out from a fixed array. A model does not own
 * its meshes: it looks them up in the MeshTable that ModelTable::Init gives it, so Release leaves
 * them in place while ComputeBounds and Transform change the meshes themselves. Special values in
 * the bounds mark them as not yet computed. A model is claimed, initialised and then given its
 * meshes, with bounds computed afterwards.
 */
#include "scene/model_table.h"

#include "scene/mesh_table.h"

#include <algorithm>
#include <cfloat>
#include <cstring>

bool Model::Init(const char* modelName, uint32_t capacity, uint32_t rowsWanted, int32_t skeletonIndex)
{
    Release();
    // At most 127 characters, which leaves room for the terminator; a null name becomes an empty
    // one.
    size_t length = modelName == nullptr ? 0 : strnlen(modelName, NAME_CAPACITY - 1);
    if (length > 0)
        std::memcpy(name, modelName, length);
    name[length] = '\0';
    // Cuts at the first full stop, so "tree.low.x" is stored as "tree".
    if (char* stop = std::strchr(name, '.'))
        *stop = '\0';
    rowCount = static_cast<uint16_t>(std::min(rowsWanted, ROW_LIMIT));
    rowCapacity = static_cast<uint16_t>(std::min(capacity, ROW_LIMIT));
    skeleton = skeletonIndex;
    sphereCentre = {};
    // This radius and the box maximum's x below are the marks that SphereComputed and BoxComputed
    // test.
    sphereRadius = -FLT_MAX;
    boxMinimum = {};
    boxMaximum = {-FLT_MAX, 0.0f, 0.0f};
    // Without rows InUse stays false. A capacity of 0 is accepted, but AddMesh then ignores meshes
    // until Widen makes room.
    if (rowCount == 0)
        return false;
    rows = std::make_unique<ModelRow[]>(rowCount);
    for (uint32_t r = 0; r < rowCount; ++r)
        rows[r].entries = std::make_unique<ModelEntry[]>(rowCapacity);
    return true;
}

void Model::AddMesh(uint32_t row, int32_t meshIndex)
{
    if (row >= rowCount || rows == nullptr || rows[row].entryCount >= rowCapacity)
        return;
    ModelRow& target = rows[row];
    target.entries[target.entryCount++] = {meshIndex, 0};
}

void Model::Widen(uint32_t capacity)
{
    const uint32_t wider = std::min(capacity, ROW_LIMIT);
    if (rows == nullptr || wider <= rowCapacity)
        return;
    // Entries move to new arrays, so pointers to the old ones become invalid. Unused places keep
    // the default mesh index -1.
    for (uint32_t r = 0; r < rowCount; ++r) {
        auto entries = std::make_unique<ModelEntry[]>(wider);
        std::copy_n(rows[r].entries.get(), rows[r].entryCount, entries.get());
        rows[r].entries = std::move(entries);
    }
    rowCapacity = static_cast<uint16_t>(wider);
}

// ComputeBounds starts from the same -FLT_MAX, so a model in which no mesh was found still counts
// as not computed.
bool Model::BoxComputed() const
{
    return boxMaximum.x != -FLT_MAX;
}

bool Model::SphereComputed() const
{
    return sphereRadius != -FLT_MAX;
}

void Model::ComputeBounds()
{
    if (rows == nullptr || meshes == nullptr)
        return;
    boxMinimum = {FLT_MAX, FLT_MAX, FLT_MAX};
    boxMaximum = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
    for (uint32_t r = 0; r < rowCount; ++r) {
        for (uint32_t e = 0; e < rows[r].entryCount; ++e) {
            SceneMesh* mesh = meshes->Get(rows[r].entries[e].meshIndex);
            if (mesh == nullptr)
                continue;
            mesh->ComputeBounds();
            boxMinimum = Minimum(boxMinimum, mesh->boxMinimum);
            boxMaximum = Maximum(boxMaximum, mesh->boxMaximum);
        }
    }
    // Row 0 exists whenever rows does, since Init refuses a row count of 0.
    const SceneMesh* first = rows[0].entryCount > 0 ? meshes->Get(rows[0].entries[0].meshIndex) : nullptr;
    if (first != nullptr) {
        Sphere sphere = first->BoundingSphere();
        sphereCentre = sphere.centre;
        sphereRadius = sphere.radius;
    }
}

void Model::Transform(const Matrix43& m)
{
    if (rows == nullptr || meshes == nullptr)
        return;
    for (uint32_t r = 0; r < rowCount; ++r) {
        for (uint32_t e = 0; e < rows[r].entryCount; ++e) {
            if (SceneMesh* mesh = meshes->Get(rows[r].entries[e].meshIndex))
                mesh->Transform(m);
        }
    }
    // Bounds not computed yet keep their marks: a moved mark would pass for real bounds.
    if (SphereComputed()) {
        Vector3 centre = TransformPoint(sphereCentre, m);
        // The radius is measured by moving a point on the sphere along X. With centre x 1, radius
        // 2 and scale 3, x values 1 and 3 become 3 and 9, so the radius is 6; a translation
        // cancels out.
        sphereRadius = TransformPoint(sphereCentre + Vector3{sphereRadius, 0.0f, 0.0f}, m).x - centre.x;
        sphereCentre = centre;
    }
    if (BoxComputed()) {
        boxMinimum = TransformPoint(boxMinimum, m);
        boxMaximum = TransformPoint(boxMaximum, m);
    }
}

void Model::Release()
{
    // Dropping the rows is what ends InUse. The mesh table pointer stays, because Model::Init does
    // not set it again.
    rows.reset();
    rowCount = 0;
    rowCapacity = 0;
}

ModelTable::ModelTable(MeshTable& meshes) : meshes(meshes)
{
}

bool ModelTable::Init(uint32_t capacityWanted)
{
    capacity = std::min(capacityWanted, MODEL_TABLE_CAPACITY);
    models = std::make_unique<Model[]>(capacity);
    // Must be done before any model is used: without the pointer ComputeBounds and Transform
    // return at once.
    for (uint32_t i = 0; i < capacity; ++i)
        models[i].meshes = &meshes;
    nextIndex = 0;
    return true;
}

int32_t ModelTable::Claim() const
{
    // Claims nothing by itself: repeated calls return the same index until the caller advances
    // nextIndex.
    return nextIndex < capacity ? static_cast<int32_t>(nextIndex) : -1;
}

Model* ModelTable::Get(int32_t model)
{
    // Tested against capacity, not nextIndex, so a model not yet claimed is returned too; InUse
    // tells them apart. After Shutdown the capacity of 0 keeps the missing array from being read.
    if (model < 0 || static_cast<uint32_t>(model) >= capacity)
        return nullptr;
    return &models[model];
}

const Model* ModelTable::Get(int32_t model) const
{
    return const_cast<ModelTable*>(this)->Get(model);
}

void ModelTable::Clear()
{
    // The array and its mesh table pointers survive, so claiming can restart at 0 without another
    // Init.
    for (uint32_t i = 0; i < capacity; ++i)
        models[i].Release();
    nextIndex = 0;
}

void ModelTable::Shutdown()
{
    models.reset();
    capacity = 0;
    nextIndex = 0;
}
