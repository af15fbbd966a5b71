#pragma once

#include "model/detached_stores.h"
#include "render/mesh_table.h"
#include "tests/support/temp_folder.h"
#include "tools/fixtures/mdl_writer.h"
#include "tools/fixtures/tth_writer.h"
#include "tools/fixtures/vmt_writer.h"
#include "tools/fixtures/vpk_writer.h"
#include "vfs/file_system.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

// One vertex of a lit generic mesh as plain values.
struct LoadedVertex {
    Vector3 position;
    Vector3 normal;
    float u = 0.0f;
    float v = 0.0f;
};

inline std::vector<LoadedVertex> LoadedVertices(const RenderMesh& mesh)
{
    std::vector<LoadedVertex> vertices;
    const VertexLayout& layout = *mesh.Layout();
    std::span<const uint8_t> bytes = mesh.VertexBytes();
    for (uint32_t i = 0; i < mesh.vertexCount; ++i) {
        const uint8_t* at = bytes.data() + static_cast<size_t>(i) * mesh.stride;
        LoadedVertex vertex;
        std::memcpy(&vertex.position, at + layout.offsets[ELEMENT_POSITION], 12);
        std::memcpy(&vertex.normal, at + layout.offsets[ELEMENT_NORMAL], 12);
        std::memcpy(&vertex.u, at + layout.offsets[ELEMENT_TEXCOORD0], 4);
        std::memcpy(&vertex.v, at + layout.offsets[ELEMENT_TEXCOORD0] + 4, 4);
        vertices.push_back(vertex);
    }
    return vertices;
}

inline ::testing::AssertionResult VectorNear(const Vector3& actual, const Vector3& expected, float tolerance = 1e-5f)
{
    if (std::abs(actual.x - expected.x) <= tolerance && std::abs(actual.y - expected.y) <= tolerance &&
        std::abs(actual.z - expected.z) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is not ("
                                         << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

// A 4 x 4 texture of one colour (bytes blue, green, red, alpha 255).
inline TthFiles OneColourTth(uint8_t blue, uint8_t green, uint8_t red)
{
    TthFixture fixture;
    fixture.vtf.width = 4;
    fixture.vtf.height = 4;
    fixture.vtf.format = VTF_FIXTURE_BGRA8888;
    for (int i = 0; i < 16; ++i)
        fixture.payload.insert(fixture.payload.end(), {blue, green, red, 255});
    return WriteTth(fixture);
}

inline std::vector<uint8_t> TextVmt(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

// A file system over a fresh temp folder and renderer stores without a GL context, current for
// the loaders.
class ModelTest : public ::testing::Test {
protected:
    ModelTest() { fileSystem.Init(16, folder / "temp"); }

    RendererStores& Stores() { return detached.Stores(); }

    // Writes a VPK below the folder and returns its path.
    std::string WriteVpk(const std::string& name, const std::vector<VpkMember>& members)
    {
        VpkWriter vpk;
        for (const VpkMember& member : members)
            vpk.Add(member.name, member.data);
        return folder.Write(name, vpk.Bytes());
    }

    // The mesh of row 0, entry of a model; null when there is none.
    const RenderMesh* MeshOf(int32_t model, uint32_t entry = 0)
    {
        const Model* record = Stores().models.Get(model);
        if (record == nullptr || !record->InUse() || record->rows[0].entryCount <= entry)
            return nullptr;
        return Stores().meshes.Get(record->rows[0].entries[entry].meshIndex);
    }

    TempFolder folder;
    FileSystem fileSystem;
    DetachedStores detached;
};
