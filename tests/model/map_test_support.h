#pragma once

#include "model/bsp_map.h"
#include "model/model_stores.h"
#include "scene/mesh_table.h"
#include "tests/model/model_test_support.h"
#include "tests/support/temp_folder.h"
#include "tools/fixtures/bsp_map_writer.h"
#include "tools/fixtures/mdl_writer.h"
#include "tools/fixtures/tth_writer.h"
#include "tools/fixtures/vpk_writer.h"
#include "vfs/file_system.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

// A VMT of a map surface showing one texture.
inline std::vector<uint8_t> SurfaceVmt(const std::string& texture)
{
    std::string text = "LightmappedGeneric\n{\n\t\"$basetexture\" \"" + texture + "\"\n}\n";
    return std::vector<uint8_t>(text.begin(), text.end());
}

// A box model of one mesh (24 vertices, 12 triangles) and its VTX companion, added to a VPK
// as name (".mdl") and its ".dx80.vtx".
inline void AddBoxModel(VpkWriter& vpk, const std::string& name, float side)
{
    MdlFixture fixture;
    fixture.name = name.substr(name.find_last_of('/') + 1);
    fixture.vertices = BoxFixtureVertices({-side / 2, -side / 2, 0}, {side / 2, side / 2, side});
    fixture.meshes = {MdlFixtureTriangles("box", 0, 24, BoxFixtureTriangles(0, 6))};
    MdlFixtureFiles files = WriteMdl(fixture);
    vpk.Add(name, files.mdl);
    vpk.Add(name.substr(0, name.rfind('.')) + ".dx80.vtx", files.vtx);
}

inline void ExpectVector(const Vector3& actual, const Vector3& expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// A game folder with a file system and renderer stores without a GL context.
class MapTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fileSystem.Init(16, folder / "temp"));
        ASSERT_TRUE(scene.Init());
    }

    Scene& Stores() { return scene; }
    LoadContext Context() { return StoresContext(fileSystem, Stores(), mapRoots); }

    // Writes the map below the game folder and returns the path of its .blm header member.
    std::string WriteMap(const std::string& relative, const std::vector<uint8_t>& bytes)
    {
        std::string path = folder.Write(relative, bytes);
        std::string file = path.substr(path.find_last_of('/') + 1);
        return path + "/" + file.substr(0, file.rfind('.')) + ".blm";
    }

    std::string WriteMap(const std::string& relative, const BspMapContent& content)
    {
        return WriteMap(relative, WriteBspMap(content));
    }

    // Loads the map from emptied tables as the browser does: the .blm is read, which brings
    // the .bsp to the front of the mount list, and handed to the loader.
    int32_t LoadMap(const std::string& blm)
    {
        ClearModelTables(Stores());
        uint32_t size = 0;
        std::unique_ptr<uint8_t[]> header = fileSystem.ReadWholeFile(blm, &size);
        if (!header)
            return -1;
        return Loaded(LoadBspMap, Context(), blm.c_str(), header.get(), size);
    }

    // The meshes of row 0 of a model.
    std::vector<const SceneMesh*> MeshesOf(int32_t model)
    {
        std::vector<const SceneMesh*> meshes;
        const Model* entry = Stores().models.Get(model);
        if (entry == nullptr || !entry->InUse())
            return meshes;
        for (uint32_t i = 0; i < entry->rows[0].entryCount; ++i)
            meshes.push_back(Stores().meshes.Get(entry->rows[0].entries[i].meshIndex));
        return meshes;
    }

    TempFolder folder;
    FileSystem fileSystem;
    Scene scene;
    MapRoots mapRoots;
};
