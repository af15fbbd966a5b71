#include "model/load_model_file.h"
#include "model/map_roots.h"
#include "model/model_stores.h"
#include "tests/model/model_test_support.h"
#include "tools/fixtures/tga_writer.h"
#include "tools/fixtures/x_writer_fixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// A one-pixel Targa file of one colour (bytes blue, green, red, alpha).
std::vector<uint8_t> OnePixelTga(const std::array<uint8_t, 4>& pixel)
{
    TgaFixture fixture;
    fixture.pixels.assign(pixel.begin(), pixel.end());
    return WriteTga(fixture);
}

// A textured triangle that names its texture by a file name beside it.
std::vector<uint8_t> TexturedTriangleFile(const std::string& texture)
{
    XFixtureMesh mesh;
    mesh.positions = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}};
    mesh.faces = {{0, 1, 2}};
    mesh.normals = {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}};
    mesh.texCoords = {{0, 0}, {0, 1}, {1, 0}};
    mesh.materials = {texture};
    mesh.faceMaterials = {0};
    return XFileBytes(XMeshText(mesh));
}

// Everything one program loads with: its own folder, file system, stores and map roots.
struct World {
    World()
    {
        fileSystem.Init(16, folder / "temp");
        made = scene.Init();
    }
    ~World() { fileSystem.Shutdown(); }

    LoadContext Context() { return StoresContext(fileSystem, scene, mapRoots); }

    // A pack file below the world's folder holding a model and its one-colour texture.
    std::string WriteGame(const std::array<uint8_t, 4>& pixel)
    {
        VpkWriter vpk;
        vpk.Add("models/prop.x", TexturedTriangleFile("prop.tga"));
        vpk.Add("models/prop.tga", OnePixelTga(pixel));
        return folder.Write("game/pack000.vpk", vpk.Bytes());
    }

    // The first pixel of the texture the model's first mesh is drawn with, as A8R8G8B8.
    uint32_t ModelColour(int32_t modelIndex)
    {
        Scene& tables = scene;
        const Model* model = tables.models.Get(modelIndex);
        if (model == nullptr || model->rows[0].entryCount == 0)
            return 0;
        const SceneMesh* mesh = tables.meshes.Get(model->rows[0].entries[0].meshIndex);
        if (mesh == nullptr || mesh->Subsets().empty())
            return 0;
        Image* image = tables.textures.Find(tables.materials.StageTexture(mesh->Subsets()[0].material, 0));
        uint32_t width = 0;
        uint32_t height = 0;
        std::unique_ptr<uint8_t[]> argb = image != nullptr ? image->DecodeToArgb(0, width, height) : nullptr;
        uint32_t colour = 0;
        if (argb)
            std::memcpy(&colour, argb.get(), 4);
        return colour;
    }

    TempFolder folder;
    FileSystem fileSystem;
    Scene scene;
    bool made = false;
    MapRoots mapRoots;
};

} // namespace

// Two contexts live side by side in one process: each load reads through its own file system,
// fills its own stores and names its textures in its own cache, whichever loaded last.
TEST(TwoContexts, EachLoadsIntoItsOwnStoresThroughItsOwnFileSystem)
{
    World red;
    World blue;
    ASSERT_TRUE(red.made);
    ASSERT_TRUE(blue.made);
    std::string redGame = red.WriteGame({0, 0, 255, 255});
    std::string blueGame = blue.WriteGame({255, 0, 0, 255});

    LoadError redError;
    int32_t redModel = LoadModelFile(red.Context(), (redGame + "/models/prop.x").c_str(), redError);
    ASSERT_GE(redModel, 0) << redError.text;
    EXPECT_EQ(blue.scene.models.nextIndex, 0u) << "the other stores stay empty";
    EXPECT_EQ(blue.fileSystem.MountCount(), 0u) << "the other file system mounts nothing";

    LoadError blueError;
    int32_t blueModel = LoadModelFile(blue.Context(), (blueGame + "/models/prop.x").c_str(), blueError);
    ASSERT_GE(blueModel, 0) << blueError.text;

    EXPECT_EQ(red.ModelColour(redModel), 0xFFFF0000u);
    EXPECT_EQ(blue.ModelColour(blueModel), 0xFF0000FFu);
    for (World* world : {&red, &blue}) {
        EXPECT_EQ(world->scene.models.nextIndex, 1u);
        EXPECT_EQ(world->scene.textures.NamedCount(), 1u);
        EXPECT_EQ(world->fileSystem.MountCount(), 1u);
    }
    EXPECT_EQ(red.fileSystem.Mount(0).path, redGame);
    EXPECT_EQ(blue.fileSystem.Mount(0).path, blueGame);
}
