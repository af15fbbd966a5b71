#pragma once

#include "image/texture_cache.h"
#include "render/gpu/device.h"
#include "render/line_batcher.h"
#include "render/material_table.h"
#include "render/mesh_builder.h"
#include "render/mesh_table.h"
#include "render/model_table.h"
#include "render/shader_programs.h"
#include "render/shader_registry.h"
#include "render/skeleton_table.h"

#include <gtest/gtest.h>

// The renderer's stores on a device without a GL context: it keeps state and counts calls.
struct SceneStores {
    static constexpr uint32_t MASK_UNTEXTURED = 0x0006;
    static constexpr uint32_t MASK_LIT_GENERIC = 0x020A;
    static constexpr uint32_t MASK_SKINNED = 0x023A;

    gpu::Device device;
    TextureCache textures;
    ShaderRegistry shaders {device};
    MaterialTable materials {device, shaders, textures};
    MeshTable meshes {device, shaders, materials};
    ModelTable models {meshes};
    SkeletonTable skeletons;
    LineBatcher lines {device, shaders};
    uint8_t untextured = SHADER_NONE;
    uint8_t litGeneric = SHADER_NONE;
    uint8_t skinned = SHADER_NONE;

    SceneStores()
    {
        EXPECT_TRUE(materials.Init());
        untextured = Register("vs20_Untextured", MASK_UNTEXTURED);
        litGeneric = Register("vs20_LitGeneric", MASK_LIT_GENERIC);
        skinned = Register("vs20_SkinnedLitGeneric", MASK_SKINNED);
        EXPECT_TRUE(meshes.Init(MeshTable::MESH_TABLE_CAPACITY));
        EXPECT_TRUE(models.Init(ModelTable::MODEL_TABLE_CAPACITY));
        EXPECT_TRUE(skeletons.Init(SkeletonTable::SKELETON_CAPACITY, SkeletonTable::SKELETON_SCRATCH_CAPACITY));
        EXPECT_TRUE(lines.Init());
    }

    ~SceneStores()
    {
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
        uint8_t index = shaders.RegisterVertexShader(name, ShaderProgramSource(name), mask, {});
        EXPECT_NE(index, SHADER_NONE) << name;
        return index;
    }

    // A new mesh of the table built from plain values with one subset per range.
    RenderMesh* AddMesh(uint8_t shader, std::span<const MeshVertex> vertices, std::span<const uint16_t> indices,
                        std::span<const MeshRange> ranges)
    {
        RenderMesh* mesh = meshes.Get(meshes.Allocate());
        EXPECT_NE(mesh, nullptr);
        if (mesh != nullptr) {
            EXPECT_TRUE(BuildMesh(*mesh, shader, vertices, indices, ranges));
        }
        return mesh;
    }

    RenderMesh* AddCube(const Vector3& centre, float halfSide, int32_t material = 0)
    {
        std::vector<MeshVertex> vertices = CubeVertices(centre, halfSide);
        std::vector<uint16_t> indices = CubeIndices();
        const MeshRange range = {material, 0, 12};
        return AddMesh(litGeneric, vertices, indices, std::span(&range, 1));
    }
};
