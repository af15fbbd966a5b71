/*
 * Loads MD5 models and their animations from small text files and compares the stored skeleton,
 * mesh and frames with values worked out by hand. Fixture builders make the joints, weights and
 * meshes, and the test class writes the model, finds animations by name and deforms the mesh with
 * the matrices of one frame. A separate quaternion calculation gives the expected positions of a
 * posed mesh, so it shares no arithmetic with the matrix code. Animation files must be on disk
 * before the model is loaded, because loading the model gathers them. The later tests give the
 * loaders wrong counts, stray indices and damaged text.
 */
#include "model/display_fit.h"
#include "model/md5_model.h"
#include "scene/skinning.h"
#include "tests/model/skinned_test_support.h"
#include "tests/support/mutation.h"
#include "tools/fixtures/md5_writer.h"
#include "tools/fixtures/zip_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Parent -1 makes a root. The orientation is the vector part of a unit quaternion whose w is not
// stored but derived, so the default of three zeros stands for w = -1, which turns nothing.
Md5JointFixture Joint(const std::string& name, int32_t parent, Vector3 position, Vector3 orientation = {})
{
    Md5JointFixture joint;
    joint.name = name;
    joint.parent = parent;
    joint.position[0] = position.x;
    joint.position[1] = position.y;
    joint.position[2] = position.z;
    joint.orientation[0] = orientation.x;
    joint.orientation[1] = orientation.y;
    joint.orientation[2] = orientation.z;
    return joint;
}

// The position is in the joint's own space, and the bias is the share this joint has in the
// vertex. The biases of one vertex should add up to 1, as the two halves of ArmMesh's shared
// vertex do.
Md5WeightFixture Weight(int32_t joint, float bias, Vector3 position)
{
    Md5WeightFixture weight;
    weight.joint = joint;
    weight.bias = bias;
    weight.position[0] = position.x;
    weight.position[1] = position.y;
    weight.position[2] = position.z;
    return weight;
}

// A file point in the renderer's axes.
Vector3 RendererAxes(const Vector3& p)
{
    // The file's (1, 2, 3) becomes (2, 3, -1). The exchange of axes alone would keep the
    // handedness; the minus sign mirrors it, which is why the root matrices in these tests are
    // expected with a negated third row.
    return {p.y, p.z, -p.x};
}

// A root at the origin and an arm one unit along the file's X, with one vertex on the root,
// one at the arm's end and one shared by both.
Md5MeshFixture ArmMesh()
{
    Md5MeshFixture fixture;
    fixture.joints = {Joint("Origin", -1, {0, 0, 0}), Joint("Arm", 0, {1, 0, 0})};
    Md5MeshPartFixture part;
    // A vertex is u, v, its first weight and its number of weights, so the third one blends
    // weights 2 and 3. With the joints above, the file positions come to (0, 0, 1), (2, 0, 0) and
    // 0.5 * (0, 1, 0) + 0.5 * (1, 1, 0) = (0.5, 1, 0).
    part.vertices = {{0.0f, 0.0f, 0, 1}, {1.0f, 0.0f, 1, 1}, {0.5f, 1.0f, 2, 2}};
    part.weights = {Weight(0, 1.0f, {0, 0, 1}), Weight(1, 1.0f, {1, 0, 0}), Weight(0, 0.5f, {0, 1, 0}),
                    Weight(1, 0.5f, {0, 1, 0})};
    part.triangles = {{0, 1, 2}};
    fixture.meshes = {part};
    return fixture;
}

// Doom 3's own arithmetic, for checking poses independently of the matrices.
struct Quaternion {
    float x, y, z, w;
};

Quaternion FromFile(const Vector3& q)
{
    // The root is taken as negative, so {0, 0, sqrt(0.5)} gets w = -sqrt(0.5). A vector part
    // longer than 1 gives w = 0 instead of the root of a negative number, but it is not shortened
    // here, so callers have to pass at most unit length.
    float t = 1.0f - q.x * q.x - q.y * q.y - q.z * q.z;
    return {q.x, q.y, q.z, t < 0.0f ? 0.0f : -std::sqrt(t)};
}

// The order matters: a point rotated by the product is turned by b first and then by a, so a
// parent's orientation goes on the left.
Quaternion Multiply(const Quaternion& a, const Quaternion& b)
{
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
            a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

// This undoes a rotation only for a quaternion of unit length, as no division by the length takes
// place.
Quaternion Conjugate(const Quaternion& q)
{
    return {-q.x, -q.y, -q.z, q.w};
}

// The point travels as a quaternion with w = 0 between q and its conjugate. With FromFile({0, 0,
// sqrt(0.5)}) the point (1, 0, 0) goes to (0, -1, 0): the negative w makes this quarter turn
// clockwise seen from +Z.
Vector3 Rotate(const Quaternion& q, const Vector3& v)
{
    Quaternion r = Multiply(Multiply(q, {v.x, v.y, v.z, 0.0f}), Conjugate(q));
    return {r.x, r.y, r.z};
}

// Position and orientation are in model space, with the parent's pose already applied, not
// relative to the parent as in an animation's base frame.
struct JointPose {
    Vector3 position;
    Quaternion orientation;
};

// A point moved with a joint from one pose to another.
Vector3 Carried(const JointPose& from, const JointPose& to, const Vector3& p)
{
    // The inner rotation takes p into the joint's own space as it was in the first pose, and the
    // outer one brings it back out through the second. Equal poses therefore give p back.
    return to.position + Rotate(to.orientation, Rotate(Conjugate(from.orientation), p - from.position));
}

// Adds the MD5 parts to the skinned model fixture. The default model name puts the mesh in
// models/arm, so a test that writes an .md5anim there before calling Load gets it as an animation
// of that model.
class Md5Test : public SkinnedModelTest {
protected:
    std::string WriteModel(const Md5MeshFixture& fixture, const std::string& name = "models/arm/arm.md5mesh")
    {
        return folder.Write(name, WriteMd5Mesh(fixture));
    }

    // The animation id of a name, or -1.
    int32_t AnimationNamed(int32_t skeleton, const std::string& name)
    {
        const Skeleton* s = Stores().skeletons.Get(skeleton);
        for (uint32_t a = 0; s != nullptr && a < s->animationCount; ++a) {
            // An animation id holds the skeleton in its upper 16 bits and the animation's index in
            // the lower ones: index 2 of skeleton 1 is 65538. The first match wins, and an unknown
            // skeleton ends the loop before it starts.
            int32_t id = skeleton << 16 | static_cast<int32_t>(a);
            if (Stores().skeletons.AnimationName(id).value_or("") == name)
                return id;
        }
        return -1;
    }

    // The names come in index order, and an animation without one shows as "?" so that it still
    // takes its place and the positions in the list stay equal to the indices.
    std::vector<std::string> AnimationNames(int32_t skeleton)
    {
        std::vector<std::string> names;
        const Skeleton* s = Stores().skeletons.Get(skeleton);
        for (uint32_t a = 0; s != nullptr && a < s->animationCount; ++a)
            names.emplace_back(Stores().skeletons.AnimationName(skeleton << 16 | int32_t(a)).value_or("?"));
        return names;
    }

    // The mesh's vertices deformed by one frame of an animation, as the frame draws them.
    std::vector<SkinnedVertex> Posed(const SceneMesh& mesh, int32_t animation, uint32_t frame)
    {
        std::vector<Matrix43> skin = Stores().skeletons.ComputeSkinMatrices(animation, frame);
        EXPECT_FALSE(skin.empty());
        // The deformed vertices go to a buffer of their own with the same layout and size, so the
        // mesh keeps its bind pose and can be posed again from it.
        std::vector<uint8_t> deformed(mesh.VertexBytes().size());
        SkinVertices(*mesh.Layout(), mesh.VertexBytes().data(), deformed.data(), mesh.vertexCount, skin);
        return ReadSkinnedVertices(deformed, mesh);
    }
};

} // namespace

TEST(Md5JointMatrix, FollowsTheRuleForEachKindOfOrientation)
{
    struct Case {
        const char* what;
        Vector3 orientation; // stored (qy, qz, qx)
        bool mirrored;
        Vector3 rows[3];
    };
    // As one component, h leaves a squared length of 0.5 for the rest, so w = -h. The sign shows
    // in the last case's rows: a positive w would swap them to (0, 0, 1) and (0, -1, 0).
    const float h = std::sqrt(0.5f);
    const Case cases[] = {
        {"zero vector part: w = -1", {0, 0, 0}, true, {{1, 0, 0}, {0, 1, 0}, {0, 0, -1}}},
        {"not mirrored", {0, 0, 0}, false, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
        {"squared length 1.21: unit length, w = 0", {0, 0, 1.1f}, false, {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}},
        {"half turn about the stored X", {h, 0, 0}, false, {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}},
    };
    // Already in stored order (y, z, x), so this is the file's point (1, 2, 3). Mirroring has to
    // negate the third component of the translation as well as the third row, giving (2, 3, -1).
    const float position[3] = {2, 3, 1};
    for (const Case& c : cases) {
        const float orientation[3] = {c.orientation.x, c.orientation.y, c.orientation.z};
        Matrix43 m = Md5JointMatrix(position, orientation, c.mirrored);
        for (int r = 0; r < 3; ++r)
            ExpectNear(m.Row(r), c.rows[r]);
        ExpectNear(m.Translation(), {2, 3, c.mirrored ? -1.0f : 1.0f});
        SCOPED_TRACE(c.what);
    }
}

TEST_F(Md5Test, BuildsTheBindPoseFromTheWeightsInTheRendererAxes)
{
    Md5MeshFixture fixture = ArmMesh();
    // The joints of a mesh file are in model space, so moving the body means moving both: the root
    // goes to (1, 2, 3) and the arm, still one unit along X, to (2, 2, 3).
    fixture.joints[0].position[0] = 1;
    fixture.joints[0].position[1] = 2;
    fixture.joints[0].position[2] = 3;
    fixture.joints[1].position[0] = 2;
    fixture.joints[1].position[1] = 2;
    fixture.joints[1].position[2] = 3;
    Md5MeshPartFixture second;
    // The three vertices share the one weight on the arm's joint and so fall on the same point.
    // That gives the triangle no area, which the check on its normal below relies on. Weight
    // numbers start again at 0 in this mesh.
    second.vertices = {{0.25f, 0.75f, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}};
    second.weights = {Weight(1, 1.0f, {0, 0, 0})};
    second.triangles = {{2, 1, 0}};
    fixture.meshes.push_back(second);
    int32_t model = Load(WriteModel(fixture));
    ASSERT_GE(model, 0);
    const Model* entry = Stores().models.Get(model);
    EXPECT_STREQ(entry->name, "Doom3");
    ASSERT_GE(entry->skeleton, 0);
    // The fixture writes "Origin" and "Arm", so the loader is expected to store bone names in
    // lower case.
    EXPECT_EQ(Stores().skeletons.BoneName(0).value_or(""), "origin");
    EXPECT_EQ(Stores().skeletons.BoneName(1).value_or(""), "arm");
    EXPECT_EQ(Stores().skeletons.Parent(1), 0u);
    // A root's parent reads back as 0xFFFF, the file's -1 in 16 bits.
    EXPECT_EQ(Stores().skeletons.Parent(0), 0xFFFFu);

    const SceneMesh* mesh = MeshOf(model);
    ASSERT_NE(mesh, nullptr);
    std::vector<SkinnedVertex> vertices = ReadSkinnedVertices(*mesh);
    ASSERT_EQ(vertices.size(), 6u);
    // A root at the file's (1, 2, 3) ends at (2, 3, -1); its weight (0, 0, 1) lands 1 up.
    ExpectNear(vertices[0].position, {2, 4, -1});
    // The arm's joint (2, 2, 3) plus its weight (1, 0, 0) is the file's (3, 2, 3). The shared
    // vertex below is halfway between (1, 3, 3) and (2, 3, 3).
    ExpectNear(vertices[1].position, RendererAxes({3, 2, 3}));
    ExpectNear(vertices[2].position, RendererAxes({1.5f, 3, 3}));
    ExpectNear(vertices[3].position, RendererAxes({2, 2, 3}));
    EXPECT_FLOAT_EQ(vertices[3].u, 0.25f);
    EXPECT_FLOAT_EQ(vertices[3].v, 0.75f);
    EXPECT_EQ(vertices[0].indices[0], 0);
    EXPECT_EQ(vertices[0].weights[0], 255);
    EXPECT_EQ(vertices[1].indices[0], 1);
    // Half of 255 is 127.5 and is cut to 127, so the bytes add up to 254 and not 255. Later
    // position checks on the shared vertex have to allow for this.
    EXPECT_EQ(vertices[2].weights, (std::array<uint8_t, 4>{127, 127, 0, 0}));
    // Smooth normals of the one face of each mesh.
    Vector3 face = Normalize(Cross(vertices[1].position - vertices[0].position,
                                   vertices[2].position - vertices[0].position));
    for (int i = 0; i < 3; ++i)
        ExpectNear(vertices[i].normal, face);
    // A face without area has no direction, and its normal has to stay zero rather than become a
    // division by zero.
    ExpectNear(vertices[4].normal, {0, 0, 0});

    std::span<const uint16_t> indices = mesh->Indices();
    // The second mesh's triangle (2, 1, 0) is moved past the 3 vertices of the first and becomes
    // (5, 4, 3), with its winding kept.
    EXPECT_EQ(std::vector<uint16_t>(indices.begin(), indices.end()), (std::vector<uint16_t>{0, 1, 2, 5, 4, 3}));
    ASSERT_EQ(mesh->Subsets().size(), 2u);
    // Both subsets give the whole vertex range, because the offset of the second mesh is already
    // part of its indices.
    for (const Subset& subset : mesh->Subsets()) {
        EXPECT_EQ(subset.material, 0);
        EXPECT_EQ(subset.firstVertex, 0u);
        EXPECT_EQ(subset.vertexCount, 6u);
        EXPECT_EQ(subset.triangleCount, 1u);
    }
    EXPECT_EQ(mesh->Subsets()[1].firstIndex, 3u);

    // Animation 0 is the bind pose, one frame of mirrored matrices.
    EXPECT_EQ(AnimationNames(entry->skeleton), (std::vector<std::string>{"Base Frame"}));
    ASSERT_EQ(Stores().skeletons.FrameCount(0), 1u);
    ExpectNear(Stores().skeletons.Frame(0, 0)[0].Translation(), {2, 3, -1});
    ExpectNear(Stores().skeletons.Frame(0, 0)[0].Row(2), {0, 0, -1});
}

TEST_F(Md5Test, AnimationsBesideTheModelAndInItsAnimFolderAreLoaded)
{
    std::string model = WriteModel(ArmMesh());
    Md5AnimFixture anim;
    anim.hierarchy = {{"origin", -1, 0, 0}, {"arm", 0, 0, 0}};
    anim.baseframe = {{}, {{1, 0, 0}, {}}};
    // The hierarchy's flags are 0, so no joint reads a component and both frames can be empty: the
    // pose comes from the base frame alone.
    anim.frames = {{}, {}};
    folder.Write("models/arm/idle.md5anim", WriteMd5Anim(anim));
    folder.Write("models/arm/Anim/walk.MD5ANIM", WriteMd5Anim(anim));
    folder.Write("models/arm/Anim/walk.md5animx", WriteMd5Anim(anim));
    folder.Write("models/arm/Anim/notes.txt", {'x'});
    folder.Write("models/other/run.md5anim", WriteMd5Anim(anim));
    int32_t loaded = Load(model);
    ASSERT_GE(loaded, 0);
    int32_t skeleton = Stores().models.Get(loaded)->skeleton;
    // The capital extension and the Anim folder are accepted, while .md5animx, the text file and
    // the neighbouring model's folder are not. The bind pose keeps index 0 ahead of the files.
    EXPECT_EQ(AnimationNames(skeleton), (std::vector<std::string>{"Base Frame", "idle", "walk"}));
    EXPECT_EQ(Stores().skeletons.FrameCount(AnimationNamed(skeleton, "walk")), 2u);

    // The same inside a pack file.
    ZipWriter pk4;
    pk4.AddFile("models/md5/arm/arm.md5mesh", WriteMd5Mesh(ArmMesh()));
    // Here walk is added before idle, yet the names are expected in the same order as from the
    // folder.
    pk4.AddFile("models/md5/arm/Anim/walk.MD5ANIM", WriteMd5Anim(anim));
    pk4.AddFile("models/md5/arm/idle.md5anim", WriteMd5Anim(anim));
    pk4.AddFile("models/md5/other/run.md5anim", WriteMd5Anim(anim));
    std::string pack = folder.Write("doom3/base/pak000.pk4", pk4.Bytes());
    loaded = Load(pack + "/models/md5/arm/arm.md5mesh");
    ASSERT_GE(loaded, 0);
    skeleton = Stores().models.Get(loaded)->skeleton;
    // Pack files list their members in their own letter case.
    std::vector<std::string> names = AnimationNames(skeleton);
    for (std::string& name : names)
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    EXPECT_EQ(names, (std::vector<std::string>{"base frame", "idle", "walk"}));
}

TEST_F(Md5Test, APoseMovesTheVerticesOfItsBones)
{
    std::string model = WriteModel(ArmMesh());
    // Frame 1 turns the arm a quarter about the file's Z and lifts the whole body 5 units.
    const float s = std::sqrt(0.5f);
    Md5AnimFixture anim;
    // Flag bits 1, 2 and 4 take x, y and z of the position from the frame, and 8, 16 and 32 those
    // of the orientation. The last number is the first component: the arm reads components 0 to 2
    // and the root 3 to 5, so a loader that ignored it would swap the turn and the lift.
    anim.hierarchy = {{"origin", -1, 1 | 2 | 4, 3}, {"arm", 0, 8 | 16 | 32, 0}};
    anim.baseframe = {{}, {{1, 0, 0}, {}}};
    anim.frames = {{{{0, 0, 0, 0, 0, 0}}}, {{{0, 0, s}, {0, 0, 5}}}};
    folder.Write("models/arm/raise.md5anim", WriteMd5Anim(anim));
    int32_t loaded = Load(model);
    const SceneMesh* mesh = MeshOf(loaded);
    ASSERT_NE(mesh, nullptr);
    int32_t skeleton = Stores().models.Get(loaded)->skeleton;
    int32_t raise = AnimationNamed(skeleton, "raise");
    ASSERT_EQ(Stores().skeletons.FrameCount(raise), 2u);
    std::vector<SkinnedVertex> bind = ReadSkinnedVertices(*mesh);

    // The bind pose and a frame equal to it leave every vertex in place.
    for (int32_t animation : {0, raise}) {
        // The shared vertex loses 1/255 of its weight, which moves a coordinate of 1 by about
        // 0.004. The tolerance of 0.02 leaves room for that.
        std::vector<SkinnedVertex> posed = Posed(*mesh, animation, 0);
        for (size_t i = 0; i < posed.size(); ++i)
            ExpectNear(posed[i].position, bind[i].position, 0.02f);
    }

    // Doom 3's arithmetic for the joints: the arm's joint turns about the root and the whole
    // body is lifted. Each bone carries a point with it from the bind pose to the pose.
    const Quaternion still = FromFile({0, 0, 0});
    const Vector3 lift = {0, 0, 5};
    const JointPose rootBind = {{0, 0, 0}, still};
    const JointPose armBind = {{1, 0, 0}, still};
    const JointPose rootPosed = {lift, still};
    // The parent's pose is applied to the arm's offset and orientation, which puts the arm's joint
    // at (1, 0, 5). The offset has no flag and so stays at the base frame's (1, 0, 0).
    const JointPose armPosed = {lift + Rotate(still, {1, 0, 0}), Multiply(still, FromFile({0, 0, s}))};
    const Vector3 shared = Vector3{0, 1, 0} * 0.5f + Vector3{1, 1, 0} * 0.5f;
    const Vector3 expected[] = {
        Carried(rootBind, rootPosed, {0, 0, 1}),
        Carried(armBind, armPosed, {2, 0, 0}),
        // Blended per bone, as the renderer skins: each bone carries the shared bind position.
        Carried(rootBind, rootPosed, shared) * 0.5f + Carried(armBind, armPosed, shared) * 0.5f,
    };
    // In the file's axes the root's vertex goes to (0, 0, 6) and the arm's from (2, 0, 0) to (1,
    // -1, 5). The shared one is carried to (0.5, 1, 5) by the root and to (2, 0.5, 5) by the arm,
    // which blend to (1.25, 0.75, 5).
    std::vector<SkinnedVertex> posed = Posed(*mesh, raise, 1);
    ExpectNear(posed[0].position, RendererAxes(expected[0]), 1e-4f);
    ExpectNear(posed[1].position, RendererAxes(expected[1]), 1e-4f);
    // Blend bytes of 127 + 127 lose 1/255 of the weight.
    ExpectNear(posed[2].position, RendererAxes(expected[2]) * (254.0f / 255.0f), 1e-3f);
    // The arm's end really moved: a quarter turn takes it off the file's X axis.
    EXPECT_GT(Length(posed[1].position - bind[1].position), 1.0f);
}

TEST_F(Md5Test, APoseStaysRightWhenTheModelIsFittedForDisplay)
{
    std::string model = WriteModel(ArmMesh());
    const float s = std::sqrt(0.5f);
    Md5AnimFixture anim;
    anim.hierarchy = {{"origin", -1, 1 | 2 | 4, 3}, {"arm", 0, 8 | 16 | 32, 0}};
    anim.baseframe = {{}, {{1, 0, 0}, {}}};
    anim.frames = {{{{0, 0, s}, {0, 0, 5}}}};
    folder.Write("models/arm/raise.md5anim", WriteMd5Anim(anim));
    int32_t loaded = Load(model);
    const SceneMesh* mesh = MeshOf(loaded);
    ASSERT_NE(mesh, nullptr);
    int32_t raise = AnimationNamed(Stores().models.Get(loaded)->skeleton, "raise");
    // Copies are taken now because the fit changes the mesh itself; the same mesh pointer is read
    // again afterwards.
    std::vector<SkinnedVertex> bindBefore = ReadSkinnedVertices(*mesh);
    std::vector<SkinnedVertex> posedBefore = Posed(*mesh, raise, 0);

    // The fit scales and moves the mesh, the bind pose and the roots of every frame alike.
    FitModelForDisplay(Stores(), loaded);
    std::vector<SkinnedVertex> bind = ReadSkinnedVertices(*mesh);
    // The scale is measured, not assumed: it is the ratio of the distances between two vertices
    // before and after, which a shift cannot affect. The shift then follows from the first vertex
    // alone.
    const float scale = Length(bind[1].position - bind[0].position) /
                        Length(bindBefore[1].position - bindBefore[0].position);
    // With a scale near 1, frames left unfitted could pass unnoticed.
    EXPECT_GT(scale, 10.0f);
    const Vector3 shift = bind[0].position - bindBefore[0].position * scale;
    std::vector<SkinnedVertex> still = Posed(*mesh, 0, 0);
    std::vector<SkinnedVertex> posed = Posed(*mesh, raise, 0);
    // Vertices of one bone; the shared one's blend bytes (127 + 127) lose 1/255 of any shift.
    for (size_t i = 0; i < 2; ++i) {
        ASSERT_EQ(bind[i].weights[0], 255);
        ExpectNear(still[i].position, bind[i].position, 1e-3f);
        ExpectNear(posed[i].position, posedBefore[i].position * scale + shift, 1e-3f);
    }
}

TEST_F(Md5Test, BlocksAndLinesBeyondTheirCountsArePassedOver)
{
    Md5MeshFixture fixture = ArmMesh();
    Md5MeshPartFixture extra = fixture.meshes[0];
    fixture.meshes.push_back(extra);
    // Two equal meshes are written but one is announced, so the second must add neither vertices
    // nor a subset.
    fixture.declaredMeshes = 1;
    int32_t model = Load(WriteModel(fixture));
    const SceneMesh* mesh = MeshOf(model);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->vertexCount, 3u);
    EXPECT_EQ(mesh->Subsets().size(), 1u);

    // Two components; the second frame's first line holds three numbers and is passed over,
    // the next line still fills the frame.
    Md5AnimFixture anim;
    anim.hierarchy = {{"origin", -1, 1 | 2, 0}, {"arm", 0, 0, 0}};
    anim.baseframe = {{}, {{1, 0, 0}, {}}};
    anim.frames = {{{{7, 8}}}, {{{1, 2, 3}, {4}, {6}}}, {{{9, 9}}}};
    anim.declaredFrames = 4;
    folder.Write("models/arm/swing.md5anim", WriteMd5Anim(anim));
    // The model is loaded again because the animation was written after the first load.
    model = Load(folder / "models/arm/arm.md5mesh");
    int32_t animation = AnimationNamed(Stores().models.Get(model)->skeleton, "swing");
    ASSERT_GE(animation, 0);
    EXPECT_EQ(Stores().skeletons.AnimationName(animation).value_or(""), "swing");
    ASSERT_EQ(Stores().skeletons.FrameCount(animation), 4u);
    // tx and ty are the file's x and y: stored (y, z, x), root mirrored.
    const Vector3 roots[] = {{8, 0, -7}, {6, 0, -4}, {9, 0, -9}, {0, 0, 0}};
    // Frame 1 skips 1, 2, 3 and takes x = 4 and y = 6 from the next two lines, giving (6, 0, -4).
    // Frame 3 is announced but not written, so its components are zeros.
    for (uint32_t f = 0; f < 4; ++f)
        ExpectNear(Stores().skeletons.Frame(animation, f)[0].Translation(), roots[f]);
    // The arm is not a root: its matrix keeps its sign.
    ExpectNear(Stores().skeletons.Frame(animation, 0)[1].Translation(), {0, 0, 1});
}

TEST_F(Md5Test, FilesThatCannotBeBuiltGiveMinusOne)
{
    struct Case {
        const char* what;
        std::string text;
    };
    const std::string joints = "joints {\n\"a\" -1 ( 0 0 0 ) ( 0 0 0 )\n}\n";
    const std::string mesh = "mesh {\nnumverts 0\n}\n";
    const std::string padding = "// padding so that the file is long enough\n";
    // Each text departs from the good one below in a single point: the version, the place of a
    // count or the letter case of the first keyword.
    const Case cases[] = {
        {"version 11", "MD5Version 11\nnumJoints 1\nnumMeshes 1\n" + joints + mesh + padding},
        {"joints before their count", "MD5Version 10\nnumMeshes 1\n" + joints + "numJoints 1\n" + mesh + padding},
        {"a mesh before the count", "MD5Version 10\nnumJoints 1\n" + joints + mesh + "numMeshes 1\n" + padding},
        {"no MD5Version", "md5version 10\nnumJoints 1\nnumMeshes 1\n" + joints + mesh + padding},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Loaded(LoadMd5Mesh, Context(), "x.md5mesh", reinterpret_cast<const uint8_t*>(c.text.data()),
                              static_cast<uint32_t>(c.text.size())),
                  -1)
            << c.what;
    }
    // The same pieces in the right order do load, even with a mesh of no vertices, so the refusals
    // above come from the changes and not from the pieces.
    std::string good = "MD5Version 10\nnumJoints 1\nnumMeshes 1\n" + joints + mesh + padding;
    EXPECT_GE(Loaded(LoadMd5Mesh, Context(), "x.md5mesh", reinterpret_cast<const uint8_t*>(good.data()), uint32_t(good.size())), 0);
}

TEST_F(Md5Test, IndicesOutsideTheirTablesAreClampedOrLeftOut)
{
    Md5MeshFixture fixture = ArmMesh();
    Md5MeshPartFixture& part = fixture.meshes[0];
    part.weights.push_back(Weight(7, 1.0f, {5, 5, 5}));   // joint 7 of 2
    part.weights.push_back(Weight(-1, 1.0f, {5, 5, 5}));  // no joint
    part.vertices.push_back({0, 0, 4, 3});                // weights 4 and 5, and one past the table
    part.vertices.push_back({0, 0, -3, 4});               // the first weight before the table
    // The second triangle names vertex 9 of 5 and is dropped whole; the one after it moves up in
    // the index list.
    part.triangles = {{0, 1, 2}, {0, 1, 9}, {4, 3, 1}};
    int32_t model = Load(WriteModel(fixture));
    const SceneMesh* mesh = MeshOf(model);
    ASSERT_NE(mesh, nullptr);
    std::vector<SkinnedVertex> vertices = ReadSkinnedVertices(*mesh);
    ASSERT_EQ(vertices.size(), 5u);
    // Weights 4 and 5 have no valid joint and weight 6 does not exist, so nothing is added and the
    // vertex stays at the origin with no blend weight.
    ExpectNear(vertices[3].position, {0, 0, 0});
    EXPECT_EQ(vertices[3].weights, (std::array<uint8_t, 4>{0, 0, 0, 0}));
    // Of the weights -3, -2, -1 and 0 just the last one exists, and it places the vertex where
    // vertex 0 is.
    ExpectNear(vertices[4].position, RendererAxes({0, 0, 1}));
    std::span<const uint16_t> indices = mesh->Indices();
    EXPECT_EQ(std::vector<uint16_t>(indices.begin(), indices.begin() + 6), (std::vector<uint16_t>{0, 1, 2, 4, 3, 1}));
    EXPECT_EQ(mesh->Subsets()[0].triangleCount, 2u);

    std::string clamped = "MD5Version 10\nnumJoints 1\nnumMeshes 1\n"
                          "joints {\n\"a\" -1 ( 1 2 3 ) ( 0 0 0 )\n}\n"
                          "mesh {\nnumverts 2\nvert 0 ( 0 0 ) 0 1\nvert 99 ( 0.5 0.25 ) 0 1\nvert -1 ( 9 9 ) 0 1\n"
                          "numweights 1\nweight 5 0 1 ( 0 0 0 )\nnumtris 1\ntri 3 0 1 1\n}\n";
    ClearModelTables(Stores());
    model = Loaded(LoadMd5Mesh, Context(), "x.md5mesh", reinterpret_cast<const uint8_t*>(clamped.data()),
                        static_cast<uint32_t>(clamped.size()));
    mesh = MeshOf(model);
    ASSERT_NE(mesh, nullptr);
    vertices = ReadSkinnedVertices(*mesh);
    ASSERT_EQ(vertices.size(), 2u);
    // Vertex 99 of 2 is stored as the last one, 1, while vertex -1 is left out: its 9 would
    // otherwise show in vertex 0. Weight 5 and triangle 3 go to the single place their tables
    // have.
    EXPECT_FLOAT_EQ(vertices[1].u, 0.5f);
    EXPECT_FLOAT_EQ(vertices[1].v, 0.25f);
    EXPECT_FLOAT_EQ(vertices[0].u, 0.0f);
    ExpectNear(vertices[1].position, {2, 3, -1});
    EXPECT_EQ(mesh->Subsets()[0].triangleCount, 1u);
}

TEST_F(Md5Test, CountsInAShortFileClaimNoMoreThanItsLines)
{
    std::string text = "MD5Version 10\nnumJoints 65535\nnumMeshes 65535\n"
                       "joints {\n\"a\" -1 ( 0 0 0 ) ( 0 0 0 )\n}\n"
                       "mesh {\nnumverts 65535\nnumtris 65535\nnumweights 65535\nvert 65534 ( 0 0 ) 0 1\n}\n";
    int32_t model = Load(folder.Write("short/short.md5mesh", {text.begin(), text.end()}));
    ASSERT_GE(model, 0);
    const Skeleton* skeleton = Stores().skeletons.Get(Stores().models.Get(model)->skeleton);
    ASSERT_NE(skeleton, nullptr);
    // The text has 12 lines, so 20 is a generous limit for a loader that reserves by the file's
    // size and not by the 65535 it announces.
    EXPECT_LE(skeleton->boneCount, 20u);
    const SceneMesh* mesh = MeshOf(model);
    EXPECT_TRUE(mesh == nullptr || mesh->vertexCount <= 20u);

    // Frames that are announced but never listed are zeros; their number is bounded.
    Md5MeshFixture wide;
    Md5AnimFixture anim;
    // A chain of 40 joints, each the child of the one before; the first gets parent -1 from i - 1.
    for (int32_t i = 0; i < 40; ++i) {
        wide.joints.push_back(Joint("j" + std::to_string(i), i - 1, {1, 0, 0}));
        anim.hierarchy.push_back({"j" + std::to_string(i), i - 1, 0, 0});
        anim.baseframe.push_back({{1, 0, 0}, {}});
    }
    wide.meshes = ArmMesh().meshes;
    anim.declaredFrames = 65535;
    folder.Write("wide/wide.md5anim", WriteMd5Anim(anim));
    model = Load(WriteModel(wide, "wide/wide.md5mesh"));
    ASSERT_GE(model, 0);
    int32_t animation = AnimationNamed(Stores().models.Get(model)->skeleton, "wide");
    ASSERT_GE(animation, 0);
    EXPECT_GT(Stores().skeletons.FrameCount(animation), 1000u);
    // The announced 65535 frames of 40 bones would be 2621400 matrices. The limit of 1 << 20
    // allows at most 26214 frames, and the check above makes sure that the frames are cut and not
    // refused.
    EXPECT_LE(Stores().skeletons.FrameCount(animation) * 40u, 1u << 20);
}

TEST_F(Md5Test, DamagedTextNeverReadsOutsideItsBytes)
{
    Md5MeshFixture fixture = ArmMesh();
    fixture.meshes.push_back(fixture.meshes[0]);
    std::vector<uint8_t> mesh = WriteMd5Mesh(fixture);
    Md5AnimFixture anim;
    anim.hierarchy = {{"origin", -1, 1 | 2 | 4, 3}, {"arm", 0, 8 | 16 | 32, 0}};
    anim.baseframe = {{{0, 0, 1}, {0, 0, 0}}, {{1, 0, 0}, {0.1f, 0.2f, 0.3f}}};
    anim.frames = {{{{0, 0, 0.5f}, {1, 2, 3}}}, {{{0.5f, 0, 0}, {3, 2, 1}}}};
    std::vector<uint8_t> animation = WriteMd5Anim(anim);
    std::string model = WriteModel(fixture);

    uint32_t built = 0;
    ForEachMutation(mesh, 2000, 0x5D5, [&](const std::vector<uint8_t>& damaged) {
        // The tables are emptied before each load so that the models of earlier rounds do not pile
        // up. What a damaged file turns into is not checked, only that some still build and so get
        // past the header.
        ClearModelTables(Stores());
        if (Loaded(LoadMd5Mesh, Context(), model.c_str(), damaged.data(), static_cast<uint32_t>(damaged.size())) >= 0)
            ++built;
    });
    EXPECT_GT(built, 0u);

    // A skeleton of the arm's two bones with room for every damaged animation.
    ClearModelTables(Stores());
    // The animations are added to one skeleton that has to survive the whole run, so the tables
    // cannot be cleared in between and the room is 2001 for 2000 rounds.
    int32_t skeleton = Stores().skeletons.Create(2, 2001);
    Stores().skeletons.AddBone(nullptr, SKELETON_NO_BONE);
    Stores().skeletons.AddBone(nullptr, 0);
    uint32_t added = 0;
    ForEachMutation(animation, 2000, 0xA41, [&](const std::vector<uint8_t>& damaged) {
        if (Loaded(LoadMd5Anim, Context(), "damaged.md5anim", damaged.data(), static_cast<uint32_t>(damaged.size()), skeleton) >= 0)
            ++added;
    });
    EXPECT_GT(added, 0u);
}

TEST_F(Md5Test, TheSampleCharacterWavesItsArmAndKeepsItsFeet)
{
    std::string game = folder / "game";
    ASSERT_EQ(std::system((std::string(VAULTPEEK_SAMPLE_TOOL) + " " + game + " >/dev/null").c_str()), 0);
    int32_t model = Load(game + "/doom3/base/pak000.pk4/models/md5/characters/sentry/sentry.md5mesh");
    const SceneMesh* mesh = MeshOf(model);
    ASSERT_NE(mesh, nullptr);
    int32_t skeleton = Stores().models.Get(model)->skeleton;
    std::vector<std::string> names = AnimationNames(skeleton);
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[0], "Base Frame");
    // The third animation is addressed by its index, which the check for three names above makes
    // valid.
    int32_t wave = skeleton << 16 | 2;
    EXPECT_EQ(Stores().skeletons.FrameCount(wave), 8u);
    EXPECT_EQ(Stores().skeletons.BoneName(4).value_or(""), "right_arm");

    std::vector<SkinnedVertex> bind = ReadSkinnedVertices(*mesh);
    std::vector<SkinnedVertex> posed = Posed(*mesh, wave, 2);
    uint32_t armMoved = 0;
    for (size_t i = 0; i < bind.size(); ++i) {
        float moved = Length(posed[i].position - bind[i].position);
        // The first blend index tells which bone holds the vertex: those of bone 1 are the legs
        // and have to stay, those of bone 4 the right arm and have to move.
        if (bind[i].indices[0] == 1) {
            EXPECT_LT(moved, 1e-3f) << "leg vertex " << i;
        }
        if (bind[i].indices[0] == 4 && moved > 1.0f)
            ++armMoved;
    }
    EXPECT_GT(armMoved, 12u);
}
