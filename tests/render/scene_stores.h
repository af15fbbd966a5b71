/*
 * Gives render tests a ready set of stores, wired to one another by reference, and helpers that
 * fill them with meshes and textures. SceneStores covers meshes, models, skeletons and lines;
 * MaterialStores covers materials and the 2D overlay, whose result can be read back as pixels.
 * Both constructors initialise the materials, create the programs and only then initialise the
 * states, and the destructors shut the stores down while the device still exists. Failures during
 * set-up are recorded by EXPECT and do not stop the test.
 */
#pragma once

#include "gl_test_context.h"

#include "image/texture_cache.h"
#include "render/gpu/device.h"
#include "render/line_batcher.h"
#include "render/material_states.h"
#include "render/mesh_drawer.h"
#include "render/render2d.h"
#include "render/shader_programs.h"
#include "render/shader_registry.h"
#include "scene/material_table.h"
#include "scene/mesh_builder.h"
#include "scene/mesh_table.h"
#include "scene/model_table.h"
#include "scene/shader_table.h"
#include "scene/skeleton_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <span>
#include <vector>

// The renderer's stores on a device without a GL context: it keeps state and counts calls.
struct SceneStores {
    // Members are constructed in this order and destroyed in reverse. Later stores take references
    // to earlier ones, for example drawer to six of them, so a store must stay below those it is
    // given.
    gpu::Device device;
    TextureCache textures;
    ShaderTable table;
    ShaderRegistry shaders {device, table};
    MaterialTable materials {table, textures};
    MaterialStates states {device, shaders, materials, textures};
    MeshTable meshes {table};
    ModelTable models {meshes};
    MeshDrawer drawer {device, shaders, states, materials, meshes, models};
    SkeletonTable skeletons;
    LineBatcher lines {device, shaders};
    uint8_t untextured = SHADER_NONE;
    uint8_t litGeneric = SHADER_NONE;
    uint8_t skinned = SHADER_NONE;

    SceneStores()
    {
        // EXPECT is used because the ASSERT macros return from the function, which googletest does
        // not allow in a constructor.
        EXPECT_TRUE(materials.Init());
        shaders.CreatePrograms();
        states.Init();
        untextured = Register("vs20_Untextured", PROGRAM_MASK_UNTEXTURED);
        litGeneric = Register("vs20_LitGeneric", PROGRAM_MASK_LIT_GENERIC);
        skinned = Register("vs20_SkinnedLitGeneric", PROGRAM_MASK_SKINNED_LIT_GENERIC);
        EXPECT_TRUE(meshes.Init(MeshTable::MESH_TABLE_CAPACITY));
        EXPECT_TRUE(models.Init(ModelTable::MODEL_TABLE_CAPACITY));
        EXPECT_TRUE(skeletons.Init(SkeletonTable::SKELETON_CAPACITY, SkeletonTable::SKELETON_SCRATCH_CAPACITY));
        EXPECT_TRUE(lines.Init());
    }

    ~SceneStores()
    {
        // This body runs before any member is destroyed, so the device and the tables are still
        // there for each Shutdown. Stores that use others go first: models before meshes, and the
        // shader registry last.
        lines.Shutdown();
        skeletons.Shutdown();
        models.Shutdown();
        meshes.Shutdown();
        materials.Shutdown();
        textures.Shutdown();
        shaders.Shutdown();
    }

    uint8_t Register(const char* name, uint32_t mask)
    {
        // The same name selects the program source and identifies the registered shader. A refusal
        // is recorded as a failure, and SHADER_NONE is still returned.
        uint8_t index = shaders.RegisterVertexShader(name, ShaderProgramSource(name), mask, {});
        EXPECT_NE(index, SHADER_NONE) << name;
        return index;
    }

    // A new mesh of the table built from plain values with one subset per range.
    SceneMesh* AddMesh(uint8_t shader, std::span<const MeshVertex> vertices, std::span<const uint16_t> indices,
                        std::span<const MeshRange> ranges)
    {
        // The mesh belongs to the table and the caller only borrows it. When no mesh is available
        // the result is null after a recorded failure.
        SceneMesh* mesh = meshes.Get(meshes.Allocate());
        EXPECT_NE(mesh, nullptr);
        if (mesh != nullptr) {
            EXPECT_TRUE(BuildMesh(*mesh, shader, vertices, indices, ranges));
        }
        return mesh;
    }

    SceneMesh* AddCube(const Vector3& centre, float halfSide, int32_t material = 0)
    {
        std::vector<MeshVertex> vertices = CubeVertices(centre, halfSide);
        std::vector<uint16_t> indices = CubeIndices();
        // Six faces of two triangles make the 12; the last field of a range counts triangles, not
        // indices.
        const MeshRange range = {material, 0, 12};
        return AddMesh(litGeneric, vertices, indices, std::span(&range, 1));
    }
};

// The registry, the textures, the materials and the overlay on a device that may or may not
// draw.
struct MaterialStores {
    gpu::Device device;
    ShaderTable table;
    ShaderRegistry shaders {device, table};
    TextureCache textures;
    MaterialTable materials {table, textures};
    MaterialStates states {device, shaders, materials, textures};
    Render2d overlay {device, shaders, states, textures};

    explicit MaterialStores(bool attach = false)
    {
        // Attaching comes first, so that the programs and states below are created on an attached
        // device. Without it the device only keeps state.
        if (attach) {
            EXPECT_TRUE(device.Attach());
        }
        EXPECT_TRUE(materials.Init());
        shaders.CreatePrograms();
        states.Init();
    }

    ~MaterialStores()
    {
        overlay.Shutdown();
        materials.Shutdown();
        shaders.Shutdown();
    }

    uint8_t FullBright() const { return shaders.Find("ps20_Tex0FullBright", SHADER_PIXEL_BASE); }

    // The back buffer after the overlay's quads are drawn over a cleared view.
    std::vector<uint32_t> DrawOverlay(uint32_t clearColour)
    {
        // The target and the depth buffer are cleared before the scene begins, so pixels that no
        // quad covers keep clearColour in the result.
        device.Clear(gpu::CLEAR_TARGET | gpu::CLEAR_ZBUFFER, clearColour, 1.0f, 0);
        device.BeginScene();
        overlay.Draw();
        device.EndScene();
        return ReadPixels(*device.BackBuffer());
    }
};

// A named A8R8G8B8 texture of width x height texels, given row by row; its handle, or -1 when
// it cannot be made.
inline int32_t FilledTexture(TextureCache& textures, const char* name, uint32_t width, uint32_t height,
                             std::span<const uint32_t> texels)
{
    EXPECT_EQ(texels.size(), size_t{width} * height) << name;
    // EXPECT only records the mismatch, so the return is needed to keep the row copy below from
    // reading past the end of texels.
    if (texels.size() != size_t{width} * height)
        return -1;
    int32_t handle = -1;
    Image* image = textures.Acquire(name, handle);
    EXPECT_NE(image, nullptr) << name;
    if (image == nullptr)
        return -1;
    const bool created = image->Create(PF_ARGB8888, width, height);
    EXPECT_TRUE(created) << name;
    LockedLevel locked;
    // Locking is tried only if creation succeeded; either failure ends in the return of -1 below.
    const bool lockable = created && image->Lock(0, locked);
    EXPECT_TRUE(lockable) << name;
    if (!lockable)
        return -1;
    // The source is tightly packed, but rows of the image are pitch bytes apart, which may be more
    // than width * 4. In a 4 x 4 texture row 2 is read from texel 8 and written at byte 2 * pitch.
    for (uint32_t y = 0; y < height; ++y)
        std::memcpy(locked.bits + size_t{y} * locked.pitch, texels.data() + size_t{y} * width, size_t{width} * 4);
    image->Unlock(0);
    return handle;
}

// A named texture of one colour.
inline int32_t SolidTexture(TextureCache& textures, const char* name, uint32_t argb, uint32_t width = 4,
                            uint32_t height = 4)
{
    const std::vector<uint32_t> texels(size_t{width} * height, argb);
    return FilledTexture(textures, name, width, height, texels);
}
