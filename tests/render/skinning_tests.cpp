/*
 * Checks skinning from the packing of bone weights to the drawing of a mesh. Up to four bone pairs
 * per vertex are packed as bytes, written into the blend elements of a mesh, and used by
 * SkinVertices to blend bone matrices into a second buffer. SkinnedVertex mirrors the 40-byte
 * vertex, so the tests can go through raw bytes. The last test draws a mesh and checks that its
 * own vertices stay as loaded.
 */
#include "scene_stores.h"
#include "vector_expectations.h"

#include "scene/skinning.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Counts k from the lowest byte: k = 1 of 0x00000403 gives 4. It must stay within 0 to 3, as a
// shift by 32 is undefined.
uint8_t ByteOf(uint32_t word, int k)
{
    return static_cast<uint8_t>(word >> (8 * k));
}

struct SkinnedVertex {
    Vector3 position;
    Vector3 normal;
    uint8_t indices[4];
    uint8_t weights[4];
    float u, v;
};
// Raw vertex bytes are cast to this struct, so padding or a changed field would shift what the
// tests read: 12 + 12 + 4 + 4 + 8 = 40.
static_assert(sizeof(SkinnedVertex) == 40);

VertexLayout SkinnedLayout()
{
    VertexLayout layout;
    layout.Build(PROGRAM_MASK_SKINNED_LIT_GENERIC);
    return layout;
}

} // namespace

TEST(Skinning, InfluencesKeepTheFourHeaviestAndPassOnDroppedWeight)
{
    struct Case {
        const char* what;
        std::vector<BoneInfluence> pairs;
        uint8_t indices[4]; // bytes 0..3
        uint8_t weights[4];
    };
    // Pairs come out lightest first, and a weight from 0 to 1 is multiplied by 255 and cut to a
    // whole number. With five pairs, bone 9 is dropped and its 0.05 goes to the lightest one kept:
    // 0.1 + 0.05 gives 38. At 0.3, bone 9 takes the slot of bone 3 and its weight too: 0.3 + 0.1
    // gives 102.
    const Case cases[] = {
        {"five pairs", {{3, 0.1f}, {7, 0.5f}, {1, 0.2f}, {2, 0.15f}, {9, 0.05f}}, {3, 2, 1, 7}, {38, 38, 51, 127}},
        {"a heavier fifth pair takes the slot", {{3, 0.1f}, {7, 0.5f}, {1, 0.2f}, {2, 0.15f}, {9, 0.3f}},
         {2, 1, 9, 7}, {38, 51, 102, 127}},
        {"one pair", {{5, 1.0f}}, {5, 0, 0, 0}, {255, 0, 0, 0}},
        {"two pairs, lighter first", {{4, 0.25f}, {8, 0.75f}}, {4, 8, 0, 0}, {63, 191, 0, 0}},
        {"equal weights keep their order", {{1, 0.5f}, {2, 0.5f}}, {2, 1, 0, 0}, {127, 127, 0, 0}},
        {"weights above one stay in their byte", {{6, 3.0f}, {7, 0.5f}}, {7, 6, 0, 0}, {127, 255, 0, 0}},
        {"negative weight gives zero", {{6, -1.0f}}, {6, 0, 0, 0}, {0, 0, 0, 0}},
        {"a bone beyond a byte is left out", {{300, 0.9f}, {2, 0.1f}}, {2, 0, 0, 0}, {25, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        PackedInfluences packed = PackInfluences(c.pairs);
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(ByteOf(packed.indices, k), c.indices[k]) << c.what << " byte " << k;
            EXPECT_EQ(ByteOf(packed.weights, k), c.weights[k]) << c.what << " byte " << k;
        }
    }
    // 256 is the first index that does not fit a byte; cut to 8 bits it would name bone 0.
    EXPECT_EQ(PackInfluences(std::vector<BoneInfluence>{{256, 1.0f}}).count, 0u);
}

TEST(Skinning, SetVertexInfluencesWritesTheBlendElementsOfOneVertex)
{
    SceneStores stores;
    SceneMesh* mesh = stores.meshes.Get(stores.meshes.Allocate());
    ASSERT_TRUE(mesh->Create(stores.skinned, 1, 3, 3));
    const BoneInfluence pairs[] = {{9, 0.25f}, {4, 0.75f}};
    mesh->SetVertexInfluences(1, pairs);
    // With three vertices, index 3 is the first past the end; this call and the next must write
    // nothing.
    mesh->SetVertexInfluences(3, pairs);
    mesh->SetVertexInfluences(70000, pairs);
    const SkinnedVertex* v = reinterpret_cast<const SkinnedVertex*>(mesh->VertexBytes().data());
    EXPECT_EQ(v[1].indices[0], 9);
    EXPECT_EQ(v[1].indices[1], 4);
    EXPECT_EQ(v[1].weights[0], 63);
    EXPECT_EQ(v[1].weights[1], 191);
    EXPECT_EQ(v[0].weights[0], 0);
    EXPECT_EQ(v[2].weights[1], 0);

    SceneMesh* plain = stores.meshes.Get(stores.meshes.Allocate());
    ASSERT_TRUE(plain->Create(stores.litGeneric, 1, 1, 3));
    // A mesh without blend elements has no place for the pairs, so its zeroed bytes must stay
    // zero.
    plain->SetVertexInfluences(0, pairs);
    for (uint8_t b : plain->VertexBytes())
        EXPECT_EQ(b, 0);
}

TEST(Skinning, VerticesFollowTheirWeightedBones)
{
    const VertexLayout layout = SkinnedLayout();
    ASSERT_EQ(layout.stride, 40);
    const Matrix43 bones[] = {
        Matrix43::Identity(),
        Matrix43::FromTranslation({10, 0, 0}),
        Matrix43::RotationY(1.5707964f),
    };
    struct Case {
        const char* what;
        SkinnedVertex in;
        Vector3 position;
        Vector3 normal;
    };
    // Weight bytes count in 255ths: 128 on the bone moved by 10 gives 10 * 128 / 255, about 5.02.
    // A blended normal is made unit length again: (128, 0, -127) over 180.3 is about (0.71, 0,
    // -0.70). Index 200 is past the three matrices and is skipped; with no pair left the position
    // becomes zero and the normal is kept.
    const Case cases[] = {
        {"identity", {{1, 2, 3}, {0, 1, 0}, {0}, {255}, 0.5f, 0.25f}, {1, 2, 3}, {0, 1, 0}},
        {"translated", {{1, 2, 3}, {0, 1, 0}, {1}, {255}, 0, 0}, {11, 2, 3}, {0, 1, 0}},
        {"rotated normal", {{1, 0, 0}, {1, 0, 0}, {2}, {255}, 0, 0}, {0, 0, -1}, {0, 0, -1}},
        {"half and half", {{0, 0, 0}, {0, 0, 1}, {1, 0}, {128, 127}, 0, 0}, {10.0f * 128 / 255, 0, 0}, {0, 0, 1}},
        {"two bones turn the normal halfway", {{0, 0, 0}, {1, 0, 0}, {0, 2}, {128, 127}, 0, 0}, {0, 0, 0},
         {128 / std::hypot(128.0f, 127.0f), 0, -127 / std::hypot(128.0f, 127.0f)}},
        {"a bone past the matrices does not count", {{1, 1, 1}, {0, 1, 0}, {200, 1}, {255, 255}, 0, 0}, {11, 1, 1},
         {0, 1, 0}},
        {"no counting pair ends at the origin", {{4, 5, 6}, {0.6f, 0.8f, 0}, {200, 0}, {255, 0}, 0, 0}, {0, 0, 0},
         {0.6f, 0.8f, 0}},
    };
    for (const Case& c : cases) {
        SkinnedVertex out {};
        SkinVertices(layout, reinterpret_cast<const uint8_t*>(&c.in), reinterpret_cast<uint8_t*>(&out), 1, bones);
        SCOPED_TRACE(c.what);
        ExpectVectorNear(out.position, c.position, 1e-4f);
        ExpectVectorNear(out.normal, c.normal, 1e-5f);
        // The eight bytes cover the indices and the weights behind them; both must be copied
        // unchanged.
        EXPECT_EQ(std::memcmp(out.indices, c.in.indices, 8), 0);
        EXPECT_EQ(out.u, c.in.u);
        EXPECT_EQ(out.v, c.in.v);
    }
}

TEST(Skinning, DrawingDeformsACopyAndLeavesTheMeshAsLoaded)
{
    SceneStores stores;
    std::vector<MeshVertex> vertices = CubeVertices({}, 1.0f);
    for (MeshVertex& v : vertices)
        v.influenceCount = 1, v.influences[0] = {0, 1.0f};
    std::vector<uint16_t> indices = CubeIndices();
    const MeshRange range = {0, 0, 12};
    SceneMesh* mesh = stores.AddMesh(stores.skinned, vertices, indices, std::span(&range, 1));
    std::vector<uint8_t> loaded(mesh->VertexBytes().begin(), mesh->VertexBytes().end());
    const Matrix43 moved[] = {Matrix43::FromTranslation({0, 100, 0})};
    stores.drawer.DrawMesh(*mesh, moved, 0);
    stores.drawer.DrawMesh(*mesh, moved, 1);
    EXPECT_TRUE(std::equal(loaded.begin(), loaded.end(), mesh->VertexBytes().begin()));
    // The bone moves the cube up by 100, so a draw that wrote into the mesh would leave its top at
    // 101 instead of 1.
    mesh->ComputeBounds();
    EXPECT_EQ(mesh->boxMaximum.y, 1.0f);
}
