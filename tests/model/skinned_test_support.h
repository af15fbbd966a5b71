/*
 * Loads models into a scene owned by the test and unpacks their vertex bytes into plain values to
 * compare. A test passes the index from Load to MeshOf, the mesh to ReadSkinnedVertices, and the
 * values to ExpectNear. Load empties the shared tables first, so take what is needed from one
 * model before loading the next.
 */
#pragma once

#include "model/load_model_file.h"
#include "model/map_roots.h"
#include "model/model_stores.h"
#include "scene/mesh_table.h"
#include "tests/support/loaded.h"
#include "tests/support/temp_folder.h"
#include "vfs/file_system.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <span>
#include <string>
#include <unistd.h>
#include <vector>

// The elements of one vertex of a skinned mesh.
struct SkinnedVertex {
    Vector3 position;
    Vector3 normal;
    float u = 0.0f;
    float v = 0.0f;
    std::array<uint8_t, 4> indices = {};
    std::array<uint8_t, 4> weights = {};
};

// The mesh must have a layout with all five elements, and the bytes must cover vertexCount times
// stride. Vertex i starts at i * stride, so with a stride of 40 vertex 2 starts at byte 80.
// Copying with memcpy puts no alignment demand on the offsets.
inline std::vector<SkinnedVertex> ReadSkinnedVertices(std::span<const uint8_t> bytes, const SceneMesh& mesh)
{
    std::vector<SkinnedVertex> vertices;
    const VertexLayout& layout = *mesh.Layout();
    for (uint32_t i = 0; i < mesh.vertexCount; ++i) {
        const uint8_t* at = bytes.data() + static_cast<size_t>(i) * mesh.stride;
        SkinnedVertex values;
        std::memcpy(&values.position, at + layout.offsets[ELEMENT_POSITION], 12);
        std::memcpy(&values.normal, at + layout.offsets[ELEMENT_NORMAL], 12);
        std::memcpy(&values.u, at + layout.offsets[ELEMENT_TEXCOORD0], 4);
        std::memcpy(&values.v, at + layout.offsets[ELEMENT_TEXCOORD0] + 4, 4);
        std::memcpy(values.indices.data(), at + layout.offsets[ELEMENT_BLEND_INDICES], 4);
        std::memcpy(values.weights.data(), at + layout.offsets[ELEMENT_BLEND_WEIGHTS], 4);
        vertices.push_back(values);
    }
    return vertices;
}

inline std::vector<SkinnedVertex> ReadSkinnedVertices(const SceneMesh& mesh)
{
    return ReadSkinnedVertices(mesh.VertexBytes(), mesh);
}

inline void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Makes a folder the process's current folder for its lifetime.
class CurrentFolderScope {
public:
    // The old folder is read before the change; if that fails, previous stays empty and the
    // destructor leaves the current folder alone.
    explicit CurrentFolderScope(const std::string& folder)
    {
        char buffer[4096];
        if (getcwd(buffer, sizeof(buffer)) != nullptr)
            previous = buffer;
        EXPECT_EQ(chdir(folder.c_str()), 0) << folder;
    }
    ~CurrentFolderScope()
    {
        if (!previous.empty()) {
            EXPECT_EQ(chdir(previous.c_str()), 0);
        }
    }
    // A copy would change the folder back a second time when it is destroyed.
    CurrentFolderScope(const CurrentFolderScope&) = delete;
    CurrentFolderScope& operator=(const CurrentFolderScope&) = delete;

private:
    std::string previous;
};

// A temporary game folder with a file system and renderer stores without a GL context.
class SkinnedModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed ASSERT in SetUp keeps the test body from running.
        ASSERT_TRUE(fileSystem.Init(16, folder / "temp"));
        ASSERT_TRUE(scene.Init());
    }

    Scene& Stores() { return scene; }
    LoadContext Context() { return StoresContext(fileSystem, Stores(), mapRoots); }

    // Loads a file from emptied tables, as the browser does.
    int32_t Load(const std::string& path)
    {
        ClearModelTables(Stores());
        // The error is local, so a caller learns of a failure from the index but not its reason.
        LoadError error;
        return LoadModelFile(Context(), path.c_str(), error);
    }

    // The mesh of row 0 of a model, or null.
    const SceneMesh* MeshOf(int32_t model)
    {
        const Model* entry = Stores().models.Get(model);
        if (entry == nullptr || !entry->InUse() || entry->rows[0].entryCount == 0)
            return nullptr;
        return Stores().meshes.Get(entry->rows[0].entries[0].meshIndex);
    }

    // Declared first and so destroyed last, after the file system that was given a path below it.
    TempFolder folder;
    FileSystem fileSystem;
    Scene scene;
    MapRoots mapRoots;
};
