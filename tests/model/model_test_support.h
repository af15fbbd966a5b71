#pragma once

#include "image/png.h"
#include "image/texture_cache.h"
#include "model/map_roots.h"
#include "model/model_stores.h"
#include "scene/mesh_builder.h"
#include "scene/mesh_table.h"
#include "tests/support/loaded.h"
#include "tests/support/temp_folder.h"
#include "tools/fixtures/mdl_writer.h"
#include "tools/fixtures/tth_writer.h"
#include "tools/fixtures/vmt_writer.h"
#include "tools/fixtures/vpk_writer.h"
#include "vfs/file_system.h"

#include <gtest/gtest.h>

#include <cstdlib>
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

inline std::vector<LoadedVertex> LoadedVertices(const SceneMesh& mesh)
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

inline MeshVertex Vertex(Vector3 position, Vector3 normal, float u, float v)
{
    MeshVertex vertex;
    vertex.position = position;
    vertex.normal = normal;
    vertex.u = u;
    vertex.v = v;
    return vertex;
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

// The picture of a PNG file as A8R8G8B8 words, top row first; empty when it cannot be read.
inline std::vector<uint32_t> ReadPicture(const std::string& path, uint32_t& width, uint32_t& height)
{
    std::vector<uint8_t> bytes = ReadBytes(path);
    TextureCache cache;
    if (!cache.Init(TextureCache::TEXTURE_UNNAMED_COUNT, TextureCache::TEXTURE_NAMED_CAPACITY))
        return {};
    LoadContext context;
    context.textures = &cache;
    LoadError error;
    Image* image =
        cache.Find(LoadIntoCache(DecodePng, context, path.c_str(), bytes.data(), static_cast<uint32_t>(bytes.size()), error));
    if (image == nullptr)
        return {};
    std::unique_ptr<uint8_t[]> argb = image->DecodeToArgb(0, width, height);
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    std::memcpy(pixels.data(), argb.get(), pixels.size() * 4);
    return pixels;
}

// Whether a pixel of the command line's render shows its background (0xCECECE), within the
// tolerance of rounding.
inline bool IsRenderBackground(uint32_t pixel)
{
    auto near = [pixel](int shift) { return std::abs(static_cast<int>(pixel >> shift & 0xFF) - 0xCE) <= 2; };
    return near(16) && near(8) && near(0);
}

// The square picture that the command line's render draws of a model or map on its headless
// GL context; empty when the command fails.
inline std::vector<uint32_t> RenderWithCli(const std::string& path, const std::string& picture, uint32_t side)
{
    std::string command = std::string(VAULTPEEK_CLI) + " render '" + path + "' -o '" + picture + "' --size " +
                          std::to_string(side) + " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0)
        return {};
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint32_t> pixels = ReadPicture(picture, width, height);
    return width == side && height == side ? pixels : std::vector<uint32_t>();
}

inline std::vector<uint8_t> TextVmt(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

// A file system over a fresh temp folder, renderer stores without a GL context and map roots:
// the context the loaders are given.
class ModelTest : public ::testing::Test {
protected:
    ModelTest()
    {
        fileSystem.Init(16, folder / "temp");
        scene.Init();
    }

    Scene& Stores() { return scene; }
    LoadContext Context() { return StoresContext(fileSystem, Stores(), mapRoots); }

    // Writes a VPK below the folder and returns its path.
    std::string WriteVpk(const std::string& name, const std::vector<VpkMember>& members)
    {
        VpkWriter vpk;
        for (const VpkMember& member : members)
            vpk.Add(member.name, member.data);
        return folder.Write(name, vpk.Bytes());
    }

    // A texture of the cache acquired under name, 2 x 2 pixels of one A8R8G8B8 colour.
    int32_t AddTexture(const char* name, uint32_t colour)
    {
        int32_t handle = -1;
        Image* image = Stores().textures.Acquire(name, handle);
        EXPECT_NE(image, nullptr);
        EXPECT_TRUE(image->Create(PF_ARGB8888, 2, 2));
        LockedLevel locked;
        EXPECT_TRUE(image->Lock(0, locked));
        for (uint32_t i = 0; i < 4; ++i)
            std::memcpy(locked.bits + 4 * i, &colour, 4);
        image->Unlock(0);
        return handle;
    }

    int32_t AddMaterial(int32_t texture)
    {
        int32_t material = Stores().materials.Append(Stores().shaders.Find("ps20_LitGeneric", SHADER_PIXEL_BASE));
        Stores().materials.SetStageTexture(material, 0, texture);
        return material;
    }

    // A static mesh built from plain values, added to row 0 of the model.
    void AddMesh(int32_t model, const std::vector<MeshVertex>& vertices, const std::vector<uint16_t>& indices,
                 const std::vector<MeshRange>& ranges)
    {
        int32_t index = Stores().meshes.Allocate();
        ASSERT_TRUE(BuildMesh(*Stores().meshes.Get(index), Stores().shaders.Find("vs20_LitGeneric", SHADER_VERTEX_BASE),
                              vertices, indices, ranges));
        Stores().models.Get(model)->AddMesh(0, index);
    }

    // The mesh of row 0, entry of a model; null when there is none.
    const SceneMesh* MeshOf(int32_t model, uint32_t entry = 0)
    {
        const Model* record = Stores().models.Get(model);
        if (record == nullptr || !record->InUse() || record->rows[0].entryCount <= entry)
            return nullptr;
        return Stores().meshes.Get(record->rows[0].entries[entry].meshIndex);
    }

    TempFolder folder;
    FileSystem fileSystem;
    Scene scene;
    MapRoots mapRoots;
};
