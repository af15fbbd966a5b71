/*
 * Checks how SkeletonTable keeps bones, names and animation frames, and what it computes from
 * them: skin matrices, bone tips and display lines. Apart from the name pool test, each test
 * builds its own stores, creates a skeleton and adds bones, then animations and frames where it
 * needs them; bones are refused once an animation exists. The first animation holds the bind pose
 * in world space, while frames of later ones are relative to the parent bone. Display results are
 * read as lines from the batcher, not as pixels. The last test sends random values through the
 * whole path.
 */
#include "scene_stores.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

namespace {

ShortString Name(const std::string& text)
{
    ShortString s;
    ShortString::Assign(s, text.c_str(), 255);
    return s;
}

void ExpectVectorNear(const Vector3& actual, const Vector3& expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

void ExpectMatrixNear(const Matrix43& actual, const Matrix43& expected)
{
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(actual.m[r][c], expected.m[r][c], 1e-5f) << r << "," << c;
    }
}

// Row 3 of a Matrix43 is its translation, and points are multiplied from the left. Multiply(a, b)
// therefore applies a first, and a child's world matrix is Multiply(child, parent's world).
Matrix43 Turned(float angle, const Vector3& at)
{
    Matrix43 m = Matrix43::RotationZ(angle);
    m.m[3][0] = at.x;
    m.m[3][1] = at.y;
    m.m[3][2] = at.z;
    return m;
}

// A parent value carries the skeleton's index in its upper 16 bits and the bone's in the lower 16.
// A lower half of 0xFFFF means no parent, so this is a root of skeleton 0.
constexpr uint32_t ROOT = 0x0000FFFF;

}

TEST(SkeletonTable, BonesAreAddedParentsFirstAndFoundByParent)
{
    SceneStores stores;
    ASSERT_EQ(stores.skeletons.Create(50, 1), 0);
    ASSERT_EQ(stores.skeletons.AddBone(nullptr, ROOT), 0);
    EXPECT_EQ(stores.skeletons.Parent(0), ROOT);
    // Bone i + 1 goes under bone 0 for even i and under bone 1 for odd i. Bone 0 thus gets 1, 3, 5
    // up to 39, and bone 1 gets 2, 4, 6 up to 40, which is 20 each. Bone 1 is added in the first
    // round, before it is named as a parent.
    for (int i = 0; i < 40; ++i)
        ASSERT_EQ(stores.skeletons.AddBone(nullptr, i % 2 == 0 ? 0u : 1u), i + 1);
    std::array<uint32_t, SKELETON_CHILD_LIST> list {};
    EXPECT_EQ(stores.skeletons.Children(0, list), 20u);
    for (uint32_t k = 0; k < 20; ++k)
        EXPECT_EQ(list[k], 1 + 2 * k);
    EXPECT_EQ(stores.skeletons.Children(1, list), 20u);
    EXPECT_EQ(stores.skeletons.Children(2, list), 0u);

    // A parent that is not in the skeleton yet makes a root.
    ASSERT_EQ(stores.skeletons.AddBone(nullptr, 45), 41);
    EXPECT_EQ(stores.skeletons.Parent(41), ROOT);
    // Only 42 bones exist, so asking for bone 60 gives all ones, which differs from the value for
    // a root.
    EXPECT_EQ(stores.skeletons.Parent(60), 0xFFFFFFFFu);
    // The upper half names skeleton 1, which was never created. Unlike an absent parent bone, an
    // absent skeleton makes the call fail.
    EXPECT_EQ(stores.skeletons.AddBone(nullptr, 0x00010000), -1);
}

TEST(SkeletonTable, ChildListsHoldThirtyTwoButCountEveryChild)
{
    SceneStores stores;
    ASSERT_EQ(stores.skeletons.Create(40, 1), 0);
    stores.skeletons.AddBone(nullptr, ROOT);
    for (int i = 0; i < 36; ++i)
        stores.skeletons.AddBone(nullptr, 0);
    std::array<uint32_t, SKELETON_CHILD_LIST> list {};
    // The count returned may exceed the size of the list, so a caller must clamp it before walking
    // the list. Children are bones 1 to 36, and the last entry that fits, list[31], is bone 32.
    EXPECT_EQ(stores.skeletons.Children(0, list), 36u);
    EXPECT_EQ(list[31], 32u);
}

TEST(SkeletonTable, FullTablesAndListsRefuse)
{
    SceneStores stores;
    // The table has room for eight skeletons; a ninth gets -1. Once 5 and 3 are freed, their slots
    // are handed out again, 3 first, so an index kept after Free may come to mean another
    // skeleton.
    for (int32_t i = 0; i < 8; ++i)
        ASSERT_EQ(stores.skeletons.Create(2, 1), i);
    EXPECT_EQ(stores.skeletons.Create(2, 1), -1);
    stores.skeletons.Free(5);
    stores.skeletons.Free(3);
    EXPECT_EQ(stores.skeletons.Get(3), nullptr);
    EXPECT_EQ(stores.skeletons.Create(2, 1), 3);
    EXPECT_EQ(stores.skeletons.Create(2, 1), 5);

    const uint32_t skeleton2 = 2u << 16;
    // AddBone returns the index within the skeleton, here 0 and 1, without the skeleton's bits.
    // AddAnimation returns a handle that does carry them: animation 0 of skeleton 2 is 0x20000.
    EXPECT_EQ(stores.skeletons.AddBone(nullptr, skeleton2 | 0xFFFF), 0);
    EXPECT_EQ(stores.skeletons.AddBone(nullptr, skeleton2), 1);
    EXPECT_EQ(stores.skeletons.AddBone(nullptr, skeleton2), -1);
    int32_t animation = stores.skeletons.AddAnimation(2, nullptr, 1);
    EXPECT_EQ(animation, int32_t(skeleton2));
    EXPECT_EQ(stores.skeletons.AddAnimation(2, nullptr, 1), -1);

    const Matrix43 frame[2] = {Matrix43::Identity(), Matrix43::Identity()};
    stores.skeletons.AddFrame(animation, frame);
    // The animation was made for one frame. AddFrame drops the second one without a result to
    // test, so only FrameCount tells.
    stores.skeletons.AddFrame(animation, frame);
    EXPECT_EQ(stores.skeletons.FrameCount(animation), 1u);
    EXPECT_NE(stores.skeletons.Frame(animation, 0), nullptr);
    EXPECT_EQ(stores.skeletons.Frame(animation, 1), nullptr);
    EXPECT_EQ(stores.skeletons.Frame(animation + 1, 0), nullptr);
    EXPECT_EQ(stores.skeletons.Frame(-1, 0), nullptr);

    stores.skeletons.Clear();
    // After Clear the slots are handed out from 0 again, and a handle from before it finds no
    // frames.
    EXPECT_EQ(stores.skeletons.Create(2, 1), 0);
    EXPECT_EQ(stores.skeletons.FrameCount(animation), 0u);
}

TEST(SkeletonTable, BonesComeBeforeAnimationsAndFramesNeedEveryBone)
{
    SceneStores stores;
    ASSERT_EQ(stores.skeletons.Create(3, 2), 0);
    stores.skeletons.AddBone(nullptr, ROOT);
    stores.skeletons.AddBone(nullptr, 0);
    int32_t animation = stores.skeletons.AddAnimation(0, nullptr, 4);
    // There is still room for a third bone; it is refused because an animation already exists,
    // whose frames need one matrix for each bone.
    EXPECT_EQ(stores.skeletons.AddBone(nullptr, 0), -1);
    const Matrix43 one[1] = {Matrix43::Identity()};
    // One matrix for two bones is not a whole frame. It is dropped instead of being stored in
    // part, which leaves no frame 0 to compute skin matrices from.
    stores.skeletons.AddFrame(animation, one);
    EXPECT_EQ(stores.skeletons.FrameCount(animation), 0u);
    EXPECT_TRUE(stores.skeletons.ComputeSkinMatrices(animation, 0).empty());
}

TEST(SkeletonTable, NamesLiveInPoolsThatGrow)
{
    SceneStores stores;
    ASSERT_EQ(stores.skeletons.Create(30, 2), 0);
    std::vector<std::string> names;
    for (int i = 0; i < 30; ++i) {
        // Each name is over 200 characters, so the 29 stored ones need more than 5800 bytes and
        // the pool has to grow on the way. They are read back only after the last was added, which
        // shows that growing keeps earlier names intact.
        names.push_back(std::string(200, char('a' + i % 26)) + std::to_string(i));
        ShortString name = Name(names.back());
        stores.skeletons.AddBone(i == 7 ? nullptr : &name, i == 0 ? ROOT : 0u);
    }
    for (uint32_t i = 0; i < 30; ++i) {
        // A bone added with a null name reports no value at all, which callers can tell from an
        // empty name.
        if (i == 7)
            EXPECT_FALSE(stores.skeletons.BoneName(i).has_value());
        else
            EXPECT_EQ(stores.skeletons.BoneName(i).value_or(""), names[i]);
    }
    EXPECT_GT(stores.skeletons.Get(0)->boneNames.capacity, 2048u);
    EXPECT_FALSE(stores.skeletons.BoneName(30).has_value());

    ShortString walk = Name("walk");
    int32_t animation = stores.skeletons.AddAnimation(0, &walk, 1);
    EXPECT_EQ(stores.skeletons.AnimationName(animation).value_or(""), "walk");
    EXPECT_FALSE(stores.skeletons.AnimationName(animation + 1).has_value());
}

TEST(SkeletonTable, NamePoolsStopBeforeSixteenBitOffsetsRunOut)
{
    NamePool pool;
    ShortString name = Name(std::string(255, 'x'));
    uint32_t stored = 0;
    for (int i = 0; i < 300; ++i) {
        if (pool.Append(&name) != SKELETON_NO_NAME)
            ++stored;
    }
    // A name of 255 characters takes 256 bytes, and 65535 / 256 allows 255 of them. The last
    // starts at 254 * 256 = 65024, which still fits a 16-bit offset; the other 45 calls get
    // SKELETON_NO_NAME.
    EXPECT_EQ(stored, 0xFFFFu / 256u);
    EXPECT_LE(pool.used, pool.capacity);
    EXPECT_EQ(pool.Get(static_cast<uint16_t>((stored - 1) * 256)).value_or(""), name.View());
}

TEST(SkeletonTable, SkinMatricesTakeVerticesFromTheBindPoseToThePose)
{
    SceneStores stores;
    ASSERT_EQ(stores.skeletons.Create(3, 2), 0);
    stores.skeletons.AddBone(nullptr, ROOT);
    stores.skeletons.AddBone(nullptr, 0);
    stores.skeletons.AddBone(nullptr, 1);
    // Parent-relative frames; the reference is the same pose in world space.
    const Matrix43 local[3] = {Turned(0.1f, {1, 0, 0}), Turned(-0.7f, {0, 2, 0}), Turned(1.3f, {0, 0, 3})};
    const Matrix43 world1 = Matrix43::Multiply(local[1], local[0]);
    const Matrix43 reference[3] = {local[0], world1, Matrix43::Multiply(local[2], world1)};
    // This must be the first animation added, since that one serves as the bind pose. A skin
    // matrix undoes a bone's bind matrix and then applies its posed world matrix, so equal poses
    // give the identity.
    int32_t bind = stores.skeletons.AddAnimation(0, nullptr, 1);
    stores.skeletons.AddFrame(bind, reference);
    // Only bone 1 differs from the bind pose: its angle goes from -0.7 to 0.2 while its offset
    // stays, so it turns by 0.9 radians in place.
    const Matrix43 posed[3] = {local[0], Turned(0.2f, {0, 2, 0}), local[2]};
    int32_t animation = stores.skeletons.AddAnimation(0, nullptr, 2);
    stores.skeletons.AddFrame(animation, local);
    stores.skeletons.AddFrame(animation, posed);

    // The bind pose itself, and a frame equal to it, leave every vertex where it is.
    for (int32_t still : {bind, animation}) {
        std::vector<Matrix43> skin = stores.skeletons.ComputeSkinMatrices(still, 0);
        ASSERT_EQ(skin.size(), 3u);
        for (int i = 0; i < 3; ++i)
            ExpectMatrixNear(skin[i], Matrix43::Identity());
    }

    // Turning bone 1 about its own origin moves the points of bones 1 and 2 around that origin
    // and leaves bone 0's alone.
    std::vector<Matrix43> skin = stores.skeletons.ComputeSkinMatrices(animation, 1);
    ExpectMatrixNear(skin[0], Matrix43::Identity());
    const Vector3 origin1 = world1.Translation();
    const Vector3 offset = {0.0f, 1.0f, 0.0f};
    const float turn = 0.2f + 0.7f;
    // All the rotations here are about Z, so a turn in bone 1's own axes is the same turn in world
    // axes. With another axis in the chain this expected matrix would no longer hold.
    const Matrix43 about = Matrix43::RotationZ(turn);
    // Bone 2 keeps its place relative to bone 1, so both skin matrices must move the same world
    // point alike.
    for (int bone : {1, 2}) {
        Vector3 moved = TransformPoint(origin1 + TransformDirection(offset, world1), skin[bone]);
        ExpectVectorNear(moved, origin1 + TransformDirection(TransformDirection(offset, world1), about));
    }
    // Bone 2 sits 3 units along Z from bone 1, on the axis of the turn, so its origin is expected
    // to stay where it was.
    Vector3 tip2 = reference[2].Translation();
    ExpectVectorNear(TransformPoint(tip2, skin[2]), origin1 + TransformDirection(tip2 - origin1, about));
    EXPECT_TRUE(stores.skeletons.ComputeSkinMatrices(animation, 2).empty());
}

TEST(SkeletonTable, TransformRootsMovesTheBindPoseAndBoneZeroOfEveryOtherFrame)
{
    SceneStores stores;
    ASSERT_EQ(stores.skeletons.Create(2, 2), 0);
    stores.skeletons.AddBone(nullptr, ROOT);
    stores.skeletons.AddBone(nullptr, 0);
    const Matrix43 frame[2] = {Turned(0.3f, {1, 2, 3}), Turned(0.6f, {4, 5, 6})};
    int32_t first = stores.skeletons.AddAnimation(0, nullptr, 1);
    int32_t second = stores.skeletons.AddAnimation(0, nullptr, 2);
    stores.skeletons.AddFrame(first, frame);
    stores.skeletons.AddFrame(second, frame);
    stores.skeletons.AddFrame(second, frame);
    // The matrix is applied after the bone's own, in world space: bone 0 at (1, 2, 3) goes to (1,
    // 2, 13), and bone 1 of the bind pose from (4, 5, 6) to (4, 5, 16).
    const Matrix43 m = Matrix43::FromTranslation({0, 0, 10});
    stores.skeletons.TransformRoots(0, m);
    // The bind pose is in world space, so all of it moves.
    ExpectMatrixNear(stores.skeletons.Frame(first, 0)[1], Matrix43::Multiply(frame[1], m));
    for (auto [animation, f] : {std::pair{first, 0u}, std::pair{second, 0u}, std::pair{second, 1u}})
        ExpectMatrixNear(stores.skeletons.Frame(animation, f)[0], Matrix43::Multiply(frame[0], m));
    // In later animations bone 1 is relative to bone 0 and follows it. Moving it as well would
    // apply the shift twice.
    for (uint32_t f : {0u, 1u})
        ExpectMatrixNear(stores.skeletons.Frame(second, f)[1], frame[1]);
}

namespace {

// A root at the origin with a used child at (0, 4, 0), which has two children at (0, 2, 0) and
// (0, 4, 0) relative to it (one used, one not) and a used leaf whose vertices lie 2 units
// along +X of it.
struct TipScene {
    SceneStores stores;
    std::vector<Matrix43> bind;
    BoneAccumulators accumulators {};

    TipScene()
    {
        stores.skeletons.Create(5, 1);
        // The bones form the tree 0 > 1 > (2, 3) and 2 > 4. Bone 3 is the unused leaf and bone 4
        // the used one.
        stores.skeletons.AddBone(nullptr, ROOT);
        stores.skeletons.AddBone(nullptr, 0);
        stores.skeletons.AddBone(nullptr, 1);
        stores.skeletons.AddBone(nullptr, 1);
        stores.skeletons.AddBone(nullptr, 2);
        // These matrices are in world space: bone 2 is at y 6, which is 2 above bone 1 at y 4, and
        // bone 4 is at y 9, 3 above bone 2.
        bind = {Matrix43::Identity(), Matrix43::FromTranslation({0, 4, 0}), Matrix43::FromTranslation({0, 6, 0}),
                Matrix43::FromTranslation({0, 8, 0}), Turned(1.5707964f, {0, 9, 0})};
        std::vector<MeshVertex> vertices(4);
        vertices[0].position = {2, 9, 0};
        vertices[0].influences[0] = {4, 1.0f};
        vertices[1].position = {2, 9, 0};
        vertices[1].influences[0] = {4, 1.0f};
        vertices[2].position = {0, 4, 0};
        vertices[2].influences[0] = {1, 1.0f};
        vertices[3].position = {0, 6, 0};
        // Half of this vertex's weight goes to bone 200, which the skeleton does not have. That
        // half must be left out, while bone 2 still counts as used through the other.
        vertices[3].influences = {BoneInfluence{2, 0.5f}, BoneInfluence{200, 0.5f}};
        for (MeshVertex& v : vertices)
            v.influenceCount = v.influences[1].weight > 0 ? 2 : 1;
        // The two triangles share vertices 1 and 2. Weights are summed per vertex, not per index:
        // bone 4 ends with a total of 2, where counting indices would give 3.
        const std::vector<uint16_t> indices = {0, 1, 2, 1, 2, 3};
        const MeshRange range = {0, 0, 2};
        stores.AddMesh(stores.skinned, vertices, indices, std::span(&range, 1));
        Model* model = stores.models.Get(0);
        model->Init("skinned", 1, 1, 0);
        model->AddMesh(0, 0);
        // The offsets have to be gathered before the tips are computed, because the tips and the
        // used state of the bones are taken from them.
        stores.skeletons.AccumulateVertexOffsets(*model, stores.meshes, bind, accumulators);
        stores.skeletons.ComputeBoneTips(0, bind, accumulators);
    }

    const Bone& BoneAt(uint32_t i) { return stores.skeletons.Get(0)->bones[i]; }
};

}

TEST(SkeletonTable, BoneTipsPointAtChildrenOrVertices)
{
    TipScene scene;
    EXPECT_EQ(scene.accumulators[4].total, 2.0f);
    EXPECT_EQ(scene.accumulators[200].total, 0.0f);

    struct Case {
        uint32_t bone;
        Vector3 tip;
        uint32_t colour;
    };
    // Bone 1 has children at 2 and 4 units along Y, and its tip is their mean, 3. Bone 2 points at
    // its one child, 9 - 6 = 3 away. Bone 3 has neither children nor vertices and gets a tip of
    // length 1 along +Y, the direction from its parent to itself. Bones 0 and 3 carry no vertex
    // weight, so their colours are masked.
    const Case cases[] = {
        {0, {0, 4, 0}, BONE_COLOUR_ONE_CHILD & BONE_COLOUR_UNUSED_MASK},
        {1, {0, 3, 0}, BONE_COLOUR_CHILDREN},
        {2, {0, 3, 0}, BONE_COLOUR_ONE_CHILD},
        {3, {0, 1, 0}, BONE_COLOUR_LEAF & BONE_COLOUR_UNUSED_MASK},
        {4, {2, 9, 0}, BONE_COLOUR_ADDED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bone);
        ExpectVectorNear(scene.BoneAt(c.bone).displayTip, c.tip);
        EXPECT_EQ(scene.BoneAt(c.bone).displayColour, c.colour);
    }
}

TEST(SkeletonTable, TipsOfChildrenAreInTheBonesOwnAxes)
{
    SceneStores stores;
    stores.skeletons.Create(3, 1);
    stores.skeletons.AddBone(nullptr, ROOT);
    stores.skeletons.AddBone(nullptr, 0);
    stores.skeletons.AddBone(nullptr, ROOT);
    const std::vector<Matrix43> bind = {Turned(1.5707964f, {0, 0, 0}), Matrix43::FromTranslation({3, 0, 0}),
                                        Matrix43::FromTranslation({0, 0, 5})};
    // Empty accumulators mean that no bone has vertices, so tips can come only from children, and
    // the colour of bone 2 is the masked one of an unused leaf.
    BoneAccumulators none {};
    stores.skeletons.ComputeBoneTips(0, bind, none);
    // The child lies along +X of the world, which is -Y of a bone turned a quarter about Z.
    ExpectVectorNear(stores.skeletons.Get(0)->bones[0].displayTip, {0, -3, 0});
    // A lone root keeps the tip it was added with.
    ExpectVectorNear(stores.skeletons.Get(0)->bones[2].displayTip, {0, 0, 1});
    EXPECT_EQ(stores.skeletons.Get(0)->bones[2].displayColour, BONE_COLOUR_LEAF & BONE_COLOUR_UNUSED_MASK);
}

TEST(SkeletonTable, DisplayDrawsAxesAndBonesOnTop)
{
    TipScene scene;
    // Being the first animation, this is taken as the bind pose, which suits scene.bind because
    // its matrices are in world space.
    int32_t animation = scene.stores.skeletons.AddAnimation(0, nullptr, 1);
    scene.stores.skeletons.AddFrame(animation, scene.bind);
    LineBatcher& lines = scene.stores.lines;

    struct Case {
        bool transforms, bones, unused;
        uint32_t onTop;
    };
    // Bones 1, 2 and 4 are used; bone 3 is not; bone 0 never gets a line.
    const Case cases[] = {
        {false, false, false, 0}, {true, false, false, 15}, {false, true, false, 3},
        {false, true, true, 4},   {true, true, true, 19},   {false, false, true, 0},
    };
    for (const Case& c : cases) {
        // Begin empties the batches, so each case counts its own lines. Batch 1 holds the lines
        // drawn on top and batch 0 must stay empty.
        lines.Begin(Matrix44::Identity());
        scene.stores.skeletons.Draw(animation, 0, c.transforms, c.bones, c.unused, lines);
        EXPECT_EQ(lines.Batch(1).lineCount, c.onTop) << c.transforms << c.bones << c.unused;
        EXPECT_EQ(lines.Batch(0).lineCount, 0u);
    }
    lines.Begin(Matrix44::Identity());
    // The animation has only frame 0; a frame past the end adds no lines.
    scene.stores.skeletons.Draw(animation, 1, true, true, true, lines);
    EXPECT_EQ(lines.Batch(1).lineCount, 0u);
    lines.Flush();
}

TEST(SkeletonTable, DisplayComposesBoneFramesTowardsTheRoot)
{
    SceneStores stores;
    stores.skeletons.Create(2, 2);
    stores.skeletons.AddBone(nullptr, ROOT);
    stores.skeletons.AddBone(nullptr, 0);
    const Matrix43 frame[2] = {Turned(1.5707964f, {10, 0, 0}), Matrix43::FromTranslation({2, 0, 0})};
    // The bind pose is drawn as it is stored, in world space.
    int32_t bind = stores.skeletons.AddAnimation(0, nullptr, 1);
    stores.skeletons.AddFrame(bind, frame);
    stores.lines.Begin(Matrix44::Identity());
    // Tips were never computed here, so the bones keep the tip and colour they were added with.
    // Bone 0 gets no line, which leaves only that of bone 1.
    stores.skeletons.Draw(bind, 0, false, true, true, stores.lines);
    ASSERT_EQ(stores.lines.Batch(1).lineCount, 1u);
    ExpectVectorNear(stores.lines.Batch(1).mapped[0].position, {2, 0, 0});

    int32_t animation = stores.skeletons.AddAnimation(0, nullptr, 1);
    // The same matrices now count as parent-relative, since this is the second animation.
    stores.skeletons.AddFrame(animation, frame);
    stores.lines.Begin(Matrix44::Identity());
    stores.skeletons.Draw(animation, 0, false, true, true, stores.lines);
    ASSERT_EQ(stores.lines.Batch(1).lineCount, 1u);
    // Each line is two vertices, the bone's origin and then its tip, read here before any Flush.
    const LineVertex* line = stores.lines.Batch(1).mapped;
    // W(1) = F(1) x W(0): the child's offset turns with the root and lands at (10, 2, 0); its
    // tip (0, 0, 1) stays along Z.
    ExpectVectorNear(line[0].position, {10, 2, 0});
    ExpectVectorNear(line[1].position, {10, 2, 1});
    EXPECT_EQ(line[0].colour, BONE_COLOUR_ADDED);
}

TEST(SkeletonTable, LargeSkeletonsAreDisplayedWhole)
{
    SceneStores stores;
    const uint32_t count = 300;
    stores.skeletons.Create(count, 2);
    stores.skeletons.AddBone(nullptr, ROOT);
    for (uint32_t i = 1; i < count; ++i)
        stores.skeletons.AddBone(nullptr, i - 1);
    std::vector<Matrix43> frame(count, Matrix43::FromTranslation({0, 1, 0}));
    // An animation without frames takes the place of the bind pose, so that the next one is read
    // as parent-relative and the offsets add up along the chain.
    stores.skeletons.AddAnimation(0, nullptr, 1);
    int32_t animation = stores.skeletons.AddAnimation(0, nullptr, 1);
    stores.skeletons.AddFrame(animation, frame);
    stores.lines.Begin(Matrix44::Identity());
    stores.skeletons.Draw(animation, 0, true, true, true, stores.lines);
    // There are 300 * 3 lines for axes and 299 for bones, 1199 together. The last line has index
    // 1198 and starts at vertex 2396. Each bone is one unit above its parent and the root is at 1,
    // so the last bone is at y 300.
    EXPECT_EQ(stores.lines.Batch(1).lineCount, count * 3 + count - 1);
    const LineVertex* last = stores.lines.Batch(1).mapped + (count * 3 + count - 2) * 2;
    ExpectVectorNear(last[0].position, {0, float(count), 0});
}

TEST(SkeletonTable, HostileLoaderValuesStayInsideTheTables)
{
    // Random counts, parents, bone indices, weights and vertex indices, as a damaged file would
    // hand them over; the sanitizer build checks every read.
    std::mt19937 random(77);
    // The fixed seed repeats the same values in each run. The limit must not be zero because of
    // the remainder, hence the + 1 wherever a size may be zero.
    auto any = [&](uint32_t limit) { return static_cast<uint32_t>(random() % limit); };
    for (int round = 0; round < 60; ++round) {
        SceneStores stores;
        uint32_t boneCount = 1 + any(40);
        int32_t skeleton = stores.skeletons.Create(boneCount, 1 + any(3));
        ASSERT_EQ(skeleton, 0);
        // Three bones more than fit are offered. Parents below 0x30000 name skeletons 0 to 2, of
        // which only 0 exists, and often bones that are not there.
        for (uint32_t b = 0; b < boneCount + 3; ++b)
            stores.skeletons.AddBone(nullptr, any(4) == 0 ? ROOT : any(0x30000));
        std::vector<Matrix43> frame(boneCount + any(3), Turned(0.1f * any(30), {1, 0, 0}));
        for (int a = 0; a < 4; ++a) {
            // Four animations are asked for where one to three fit, so AddFrame also gets the
            // handle of a failed call. The frames allowed may be zero, and the spans given range
            // from empty to longer than the skeleton.
            int32_t animation = stores.skeletons.AddAnimation(skeleton, nullptr, any(4));
            for (int f = 0; f < 5; ++f) {
                uint32_t given = any(static_cast<uint32_t>(frame.size()) + 1);
                stores.skeletons.AddFrame(animation, std::span(frame).first(given));
            }
        }

        std::vector<MeshVertex> vertices(1 + any(50));
        for (MeshVertex& v : vertices) {
            v.position = {float(any(100)), float(any(100)), float(any(100))};
            // Up to five influences are claimed, with bone indices up to 399 and weights from -0.5
            // to 2.49.
            v.influenceCount = any(6);
            for (BoneInfluence& pair : v.influences)
                pair = {any(400), static_cast<float>(any(300)) / 100.0f - 0.5f};
        }
        std::vector<uint16_t> indices(any(90));
        // Indices go up to 69 with at most 50 vertices, and their number need not be a multiple of
        // three. The ranges below may also start or end past the last index.
        for (uint16_t& i : indices)
            i = static_cast<uint16_t>(any(70));
        std::vector<MeshRange> ranges(1 + any(4));
        for (MeshRange& r : ranges)
            r = {static_cast<int32_t>(any(5)) - 1, any(100), any(40)};
        SceneMesh* mesh = stores.meshes.Get(stores.meshes.Allocate());
        // The result is left unchecked because such input may be refused; the calls below must
        // cope with whatever the mesh then holds.
        BuildMesh(*mesh, any(2) ? stores.skinned : stores.litGeneric, vertices, indices, ranges);
        Model* model = stores.models.Get(0);
        model->Init("hostile", 2, 1, skeleton);
        model->AddMesh(0, 0);
        model->AddMesh(0, static_cast<int32_t>(any(300)) - 20);

        // The bind pose may be empty, shorter than the skeleton or one matrix longer.
        std::vector<Matrix43> bind(any(boneCount + 2), Matrix43::Identity());
        BoneAccumulators accumulators {};
        stores.skeletons.AccumulateVertexOffsets(*model, stores.meshes, bind, accumulators);
        stores.skeletons.ComputeBoneTips(skeleton, bind, accumulators);
        mesh->ComputeNormals();
        model->ComputeBounds();
        model->Transform(Matrix43::FromTranslation({1, 2, 3}));
        stores.lines.Begin(Matrix44::Identity());
        for (int32_t animation = 0; animation < 4; ++animation) {
            for (uint32_t f = 0; f < 5; ++f) {
                std::vector<Matrix43> skin = stores.skeletons.ComputeSkinMatrices(animation, f);
                // The drawer gets a random part of the skin matrices, possibly none, so vertices
                // can refer to bones without a matrix.
                stores.drawer.DrawModel(0, std::span(skin).first(any(static_cast<uint32_t>(skin.size()) + 1)), f % 2);
                stores.skeletons.Draw(animation, f, true, true, true, stores.lines);
            }
        }
        stores.lines.Flush();
    }
}
