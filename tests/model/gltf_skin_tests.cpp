/*
 * Checks that a skinned model written as glTF moves as the renderer moves it. Each test obtains a
 * model from the sample game, from small MD5 files written here or from bones and vertices built
 * in the stores, then exports it, validates the file and reads it back. One side of the comparison
 * poses the file's nodes and skins its vertices by glTF's rules, the other asks the skeleton store
 * for skin matrices and converts the results to glTF's axes. Joints and vertices must agree at two
 * frames of each animation compared.
 */
#include "model/gltf_axes.h"
#include "model/gltf_writer.h"
#include "model/hand_over.h"
#include "platform/file_writer.h"
#include "scene/mesh_builder.h"
#include "scene/skinning.h"
#include "tests/model/gltf_test_support.h"
#include "tests/model/model_test_support.h"
#include "tests/model/skinned_test_support.h"
#include "tools/fixtures/md5_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

// The writers write at any real path the test names.
platform::RealFileWriter realFiles;

// Relative to the test's folder, and present only after the sample tool has filled its game
// folder.
constexpr char SENTRY[] = "game/doom3/base/pak000.pk4/models/md5/characters/sentry/sentry.md5mesh";

// A glTF asset posed the way a viewer poses it: a node's own transform is its rest pose with
// an animation's key k put in, and its world matrix is that seen from its parent's.
class GltfPose {
public:
    // Keeps a reference to the asset, which therefore has to outlive the pose. glTF lists children
    // only, so the links are turned round here; a node missing from the map is a root.
    explicit GltfPose(const tinygltf::Model& model) : model(model)
    {
        for (size_t n = 0; n < model.nodes.size(); ++n) {
            for (int child : model.nodes[n].children)
                parents[child] = static_cast<int>(n);
        }
    }

    // The world matrix of every node at key k of the animation (-1: at rest).
    std::vector<Matrix43> Worlds(int animation, size_t k) const
    {
        // Every node starts from its rest parts, and a channel replaces just the one part it
        // targets. A joint with only rotation keys thus keeps its resting translation and scale.
        std::vector<NodeParts> parts;
        for (const tinygltf::Node& node : model.nodes)
            parts.push_back(RestParts(node));
        if (animation >= 0) {
            for (const tinygltf::AnimationChannel& channel : model.animations[animation].channels) {
                const tinygltf::AnimationSampler& sampler = model.animations[animation].samplers[channel.sampler];
                // Key k is taken straight from the output values and the key times are not looked
                // at. With k = 2 a translation starts at value 6 and a rotation at value 8.
                // Nothing checks k, so the caller must keep it below the number of keys.
                std::vector<float> values = AccessorValues<float>(model, sampler.output);
                NodeParts& node = parts[channel.target_node];
                if (channel.target_path == "translation")
                    node.t = {values[3 * k], values[3 * k + 1], values[3 * k + 2]};
                else if (channel.target_path == "rotation")
                    node.r = {values[4 * k], values[4 * k + 1], values[4 * k + 2], values[4 * k + 3]};
                else if (channel.target_path == "scale")
                    node.s = {values[3 * k], values[3 * k + 1], values[3 * k + 2]};
            }
        }
        std::vector<Matrix43> worlds(model.nodes.size());
        for (size_t n = 0; n < model.nodes.size(); ++n)
            worlds[n] = World(static_cast<int>(n), parts);
        return worlds;
    }

    // The positions of a skinned primitive's vertices with the joints at those worlds.
    std::vector<Vector3> SkinnedPositions(const tinygltf::Skin& skin, const tinygltf::Primitive& primitive,
                                          const std::vector<Matrix43>& worlds) const
    {
        // Matrices here apply from left to right: the inverse bind takes a vertex from the mesh
        // into the joint's space, and the joint's world matrix takes it to the pose. The mesh
        // node's own transform is left out, as glTF prescribes for skinned meshes.
        std::vector<float> inverseBinds = AccessorValues<float>(model, skin.inverseBindMatrices);
        std::vector<Matrix43> jointMatrices;
        for (size_t j = 0; j < skin.joints.size(); ++j)
            jointMatrices.push_back(Matrix43::Multiply(RowMatrix(&inverseBinds[16 * j]), worlds[skin.joints[j]]));
        std::vector<float> positions = AccessorValues<float>(model, primitive.attributes.at("POSITION"));
        // These bytes are slots in the skin's joint list, not node indices, so they select from
        // jointMatrices and not from worlds. Each vertex has four slots and four weights: vertex 1
        // uses entries 4 to 7 of both arrays.
        std::vector<uint8_t> joints = AccessorValues<uint8_t>(model, primitive.attributes.at("JOINTS_0"));
        std::vector<float> weights = AccessorValues<float>(model, primitive.attributes.at("WEIGHTS_0"));
        std::vector<Vector3> skinned;
        for (size_t v = 0; v < positions.size() / 3; ++v) {
            Vector3 p = {positions[3 * v], positions[3 * v + 1], positions[3 * v + 2]};
            Vector3 sum;
            // A slot with weight 0 adds nothing but is still looked up, so its joint index has to
            // be within the list too.
            for (size_t k = 0; k < 4; ++k)
                sum += TransformPoint(p, jointMatrices[joints[4 * v + k]]) * weights[4 * v + k];
            skinned.push_back(sum);
        }
        return skinned;
    }

private:
    // The defaults are the values glTF assumes for a part that a node leaves out. The rotation is
    // a quaternion with w last, so 0, 0, 0, 1 is no turn.
    struct NodeParts {
        std::array<double, 3> t = {0, 0, 0};
        std::array<double, 4> r = {0, 0, 0, 1};
        std::array<double, 3> s = {1, 1, 1};
    };

    // Only separate translation, rotation and scale are read; a node placed by a matrix would
    // count as unmoved.
    static NodeParts RestParts(const tinygltf::Node& node)
    {
        NodeParts parts;
        if (node.translation.size() == 3)
            parts.t = {node.translation[0], node.translation[1], node.translation[2]};
        if (node.rotation.size() == 4)
            parts.r = {node.rotation[0], node.rotation[1], node.rotation[2], node.rotation[3]};
        if (node.scale.size() == 3)
            parts.s = {node.scale[0], node.scale[1], node.scale[2]};
        return parts;
    }

    Matrix43 World(int node, const std::vector<NodeParts>& parts) const
    {
        // The node's own transform comes first and its parent's world after it, up to the root.
        // Nothing is kept between calls, so shared ancestors are computed again for each node.
        Matrix43 own = TrsMatrix(parts[node].t, parts[node].r, parts[node].s);
        auto parent = parents.find(node);
        return parent == parents.end() ? own : Matrix43::Multiply(own, World(parent->second, parts));
    }

    const tinygltf::Model& model;
    std::map<int, int> parents;
};

// The match is exact, including case, and -1 means that the file has no such animation.
int AnimationNamed(const tinygltf::Model& model, const std::string& name)
{
    for (size_t a = 0; a < model.animations.size(); ++a) {
        if (model.animations[a].name == name)
            return static_cast<int>(a);
    }
    return -1;
}

class GltfSkinTest : public SkinnedModelTest {
protected:
    // Loads a model, writes it as .glb, checks the file and reads it back.
    bool Export(const std::string& path, tinygltf::Model& written)
    {
        model = Load(path);
        EXPECT_GE(model, 0) << path;
        return model >= 0 && WriteAndRead(written);
    }

    // Writes whichever model the member names, so that has to be set first. Write and validator
    // failures are recorded without stopping, and the result tells only whether the file could be
    // read back.
    bool WriteAndRead(tinygltf::Model& written)
    {
        std::string output = folder / "model.glb";
        EXPECT_TRUE(WriteModelGltf(realFiles, Stores(), output, model));
        EXPECT_TRUE(PassesGltfValidator(output));
        return LoadGlb(output, written);
    }

    int32_t AnimationIdNamed(const std::string& name)
    {
        int32_t skeleton = Stores().models.Get(model)->skeleton;
        const Skeleton* record = Stores().skeletons.Get(skeleton);
        for (uint32_t a = 0; a < record->animationCount; ++a) {
            // An animation id holds the skeleton in its upper 16 bits and the animation's place in
            // the lower 16. Animation 2 of skeleton 1 is 0x10002. The shift is done unsigned and
            // the result is cast back.
            int32_t id = static_cast<int32_t>(static_cast<uint32_t>(skeleton) << 16 | a);
            // An animation without a name compares as an empty string, so it is passed over in a
            // search for a real name.
            if (Stores().skeletons.AnimationName(id).value_or("") == name)
                return id;
        }
        return -1;
    }

    // The renderer's vertices of the model's mesh posed in a frame, in glTF's axes.
    std::vector<Vector3> RendererPose(int32_t animation, uint32_t frame)
    {
        const SceneMesh& mesh = *MeshOf(model);
        std::vector<Matrix43> skin = Stores().skeletons.ComputeSkinMatrices(animation, frame);
        // The posed vertices go into a buffer of the same size and layout, which leaves the mesh's
        // own bytes at the bind pose for the next frame.
        std::vector<uint8_t> posed(mesh.VertexBytes().size());
        SkinVertices(*mesh.Layout(), mesh.VertexBytes().data(), posed.data(), mesh.vertexCount, skin);
        std::vector<Vector3> positions;
        for (const SkinnedVertex& vertex : ReadSkinnedVertices(posed, mesh))
            positions.push_back(GltfPoint(vertex.position));
        return positions;
    }

    // Every exported animation, at two of its frames, poses the joints and the vertices as the
    // renderer's skinning does in that frame.
    void ExpectPosesMatch(const tinygltf::Model& written, const std::vector<std::string>& animations,
                          uint32_t frameRate)
    {
        const tinygltf::Node* skinned = nullptr;
        // The last node with a skin wins, which is enough for files that hold a single skinned
        // mesh.
        for (const tinygltf::Node& node : written.nodes)
            skinned = node.skin >= 0 ? &node : skinned;
        ASSERT_NE(skinned, nullptr);
        const tinygltf::Skin& skin = written.skins[skinned->skin];
        const tinygltf::Primitive& primitive = written.meshes[skinned->mesh].primitives.at(0);
        GltfPose pose(written);
        for (const std::string& name : animations) {
            int exported = AnimationNamed(written, name);
            int32_t animation = AnimationIdNamed(name);
            ASSERT_GE(exported, 0) << name;
            // The first sampler's key times stand for the whole animation, and there has to be one
            // key for each stored frame. That makes the frame number usable as the key index
            // below.
            std::vector<float> times =
                AccessorValues<float>(written, written.animations[exported].samplers.at(0).input);
            ASSERT_EQ(times.size(), Stores().skeletons.FrameCount(animation)) << name;
            // Neither frame is the first, so a pose stuck at the start would show. In the
            // animations built here, which have six frames, 5 is also the last one.
            for (uint32_t frame : {2u, 5u}) {
                ASSERT_LT(frame, times.size());
                // Key times are in seconds: frame 5 is due at 5 / 24, about 0.208, or at 5 / 30,
                // about 0.167.
                EXPECT_NEAR(times[frame], static_cast<float>(frame) / static_cast<float>(frameRate), 1e-6f);
                std::vector<Matrix43> worlds = pose.Worlds(exported, frame);
                // The renderer's bone in the frame: its bind pose, then its skin matrix.
                std::vector<Matrix43> skinMatrices = Stores().skeletons.ComputeSkinMatrices(animation, frame);
                // Clearing the lower 16 bits gives animation 0 of the same skeleton, whose only
                // use here is its frame 0, the bind pose. Id 0x10002 becomes 0x10000.
                const Matrix43* bind = Stores().skeletons.Frame(animation & 0xFFFF0000, 0);
                for (size_t j = 0; j < skin.joints.size(); ++j) {
                    // The skin matrix begins by undoing the bind pose, so putting the bind pose in
                    // front of it leaves the bone's place in this frame. Joint j of the skin is
                    // taken to be bone j of the skeleton.
                    Vector3 joint = Matrix43::Multiply(bind[j], skinMatrices[j]).Translation();
                    EXPECT_TRUE(VectorNear(worlds[skin.joints[j]].Translation(), GltfPoint(joint), 1e-4f))
                        << name << " frame " << frame << " joint " << j;
                }
                std::vector<Vector3> expected = RendererPose(animation, frame);
                std::vector<Vector3> actual = pose.SkinnedPositions(skin, primitive, worlds);
                // The one primitive uses every vertex, which keeps them in the mesh's order.
                ASSERT_EQ(actual.size(), expected.size());
                for (size_t v = 0; v < actual.size(); ++v)
                    EXPECT_TRUE(VectorNear(actual[v], expected[v], 1e-4f)) << name << " frame " << frame << " vertex " << v;
            }
        }
    }

    int32_t model = -1;
};

// The orientation is the x, y and z of a unit quaternion; MD5 files leave w to be worked out from
// them.
Md5JointFixture Joint(const std::string& name, int32_t parent, std::array<float, 3> position,
                      std::array<float, 3> orientation)
{
    Md5JointFixture joint;
    joint.name = name;
    joint.parent = parent;
    std::copy(position.begin(), position.end(), joint.position);
    std::copy(orientation.begin(), orientation.end(), joint.orientation);
    return joint;
}

// An md5mesh and one md5anim in its Anim folder.
void WriteMd5Files(const std::string& path, const Md5MeshFixture& mesh, const std::string& animation,
                   const Md5AnimFixture& anim)
{
    // Keeps the slash, so "x/arm/arm.md5mesh" gives "x/arm/". The Anim folder is created first,
    // and its tree includes the folder the mesh goes into. A failed assertion leaves only this
    // function, and the test then fails when it loads the model.
    std::string folder = path.substr(0, path.find_last_of('/') + 1);
    ASSERT_TRUE(platform::CreateFolderTree(folder + "Anim"));
    std::vector<uint8_t> meshBytes = WriteMd5Mesh(mesh);
    ASSERT_TRUE(platform::WriteRealFile(path, meshBytes.data(), meshBytes.size()));
    std::vector<uint8_t> animBytes = WriteMd5Anim(anim);
    ASSERT_TRUE(platform::WriteRealFile(folder + "Anim/" + animation + ".md5anim", animBytes.data(), animBytes.size()));
}

// A turned root with a bent arm; two of its three vertices share their weight between both
// joints, in parts whose weight bytes add up to 255.
void WriteBentArm(const std::string& folder)
{
    Md5MeshFixture mesh;
    // Joints in the mesh file are placed in model space, while the baseframe below is relative to
    // the parent. The arm is at 1, 2, 3 here and at 0, 0, 3 there. The root's z part is the sine
    // of 15 degrees, a turn of 30.
    mesh.joints = {Joint("root", -1, {1, 2, 0}, {0, 0, 0.2588190f}), Joint("arm", 0, {1, 2, 3}, {0.3f, 0.1f, 0})};
    Md5MeshPartFixture part;
    // After the texture coordinates come the first weight and the number of weights. Vertex 1
    // takes weights 1 and 2, and vertex 2 takes weights 3 and 4. As bytes 0.2 is 51 and 0.8 is
    // 204, exactly 255 together, so rounding cannot spoil the sum.
    part.vertices = {{0.0f, 0.0f, 0, 1}, {1.0f, 0.0f, 1, 2}, {0.5f, 1.0f, 3, 2}};
    part.weights = {{0, 1.0f, {1, 0, 0}}, {0, 0.2f, {0, 1, 1}}, {1, 0.8f, {0, 1, 0}},
                    {0, 0.8f, {2, 0, 1}}, {1, 0.2f, {0, 0, 2}}};
    part.triangles = {{0, 2, 1}};
    mesh.meshes = {part};
    Md5AnimFixture bend;
    bend.frameRate = 30;
    // The flags tell which parts a frame replaces, and the last number is where the joint's values
    // start in it. The root takes y and the z of its turn from values 0 and 1, the arm the x and y
    // of its turn from values 2 and 3. Parts without a flag stay as in the baseframe.
    bend.hierarchy = {{"root", -1, 2 | 32, 0}, {"arm", 0, 8 | 16, 2}};
    bend.baseframe = {{{1, 2, 0}, {0, 0, 0.2588190f}}, {{0, 0, 3}, {0.3f, 0.1f, 0}}};
    for (int f = 0; f < 6; ++f) {
        // Runs from 0 to 1 over the six frames, so the root's y goes from 2 to 3.
        float t = static_cast<float>(f) / 5.0f;
        bend.frames.push_back({{{2.0f + t, 0.1f * t, -0.4f * t, 0.3f * t}}});
    }
    WriteMd5Files(folder + "/arm/arm.md5mesh", mesh, "bend", bend);
}

// A lid on a hinge and, after them, a body: two root bones, as some weapons and props have
// them. The last joint is the second root, which the validator checks.
void WriteTwoRoots(const std::string& folder)
{
    Md5MeshFixture mesh;
    mesh.joints = {Joint("lid", -1, {2, 0, 1}, {0, 0, 0.2588190f}), Joint("hinge", 0, {2, 1, 1}, {0.3f, 0, 0}),
                   Joint("body", -1, {0, 0, 0}, {0, 0, 0})};
    Md5MeshPartFixture part;
    // Vertex 2 blends the hinge with the body, bones under different roots, so one skin has to
    // cover both trees. Its weights 0.6 and 0.4 are 153 and 102 as bytes, again 255 together.
    part.vertices = {{0.0f, 0.0f, 0, 1}, {1.0f, 0.0f, 1, 1}, {0.5f, 1.0f, 2, 2}};
    part.weights = {{2, 1.0f, {1, 0, 0}}, {0, 1.0f, {0, 1, 0}}, {1, 0.6f, {0, 0, 1}}, {2, 0.4f, {1, 1, 0}}};
    part.triangles = {{0, 2, 1}};
    mesh.meshes = {part};
    Md5AnimFixture swing;
    // The lid takes x and the z of its turn from values 0 and 1, and the hinge the x of its turn
    // from value 2. The body has no flags and stays where the baseframe puts it. No frame rate is
    // set, and the test expects 24.
    swing.hierarchy = {{"lid", -1, 1 | 32, 0}, {"hinge", 0, 8, 2}, {"body", -1, 0, 0}};
    swing.baseframe = {{{2, 0, 1}, {0, 0, 0.2588190f}}, {{0, 1, 0}, {0.3f, 0, 0}}, {{0, 0, 0}, {0, 0, 0}}};
    for (int f = 0; f < 6; ++f) {
        float t = static_cast<float>(f) / 5.0f;
        swing.frames.push_back({{{2.0f + t, 0.2f * t, 0.3f - 0.5f * t}}});
    }
    WriteMd5Files(folder + "/lid/lid.md5mesh", mesh, "swing", swing);
}

} // namespace

TEST_F(GltfSkinTest, TheSampleCharactersAnimationsPoseItAsTheRendererDoes)
{
    ASSERT_EQ(std::system((std::string(VAULTPEEK_SAMPLE_TOOL) + " " + folder / "game" + " >/dev/null").c_str()), 0);
    tinygltf::Model written;
    ASSERT_TRUE(Export(folder / SENTRY, written));
    ASSERT_EQ(written.skins.size(), 1u);
    std::vector<std::string> names;
    for (const tinygltf::Node& node : written.nodes)
        names.push_back(node.name);
    // The mesh's node, then the joints named as the bones.
    EXPECT_EQ(names, (std::vector<std::string>{"origin", "pelvis", "chest", "head", "right_arm", "Doom3"}));
    // Base Frame is the bind pose, not an animation.
    std::vector<std::string> animations;
    for (const tinygltf::Animation& animation : written.animations)
        animations.push_back(animation.name);
    // Lower case serves only the comparison of names. The names as written go on to the pose
    // check, since the lookups there are exact about case.
    std::vector<std::string> lower = animations;
    for (std::string& name : lower)
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    EXPECT_EQ(lower, (std::vector<std::string>{"idle", "wave"}));
    // Doom 3's mirrored bind pose leaves every joint to turn and move, never to scale.
    for (const tinygltf::Node& node : written.nodes)
        EXPECT_TRUE(node.scale.empty()) << node.name;
    for (const tinygltf::Animation& animation : written.animations) {
        for (const tinygltf::AnimationChannel& channel : animation.channels)
            EXPECT_NE(channel.target_path, "scale") << animation.name;
    }
    ExpectPosesMatch(written, animations, 24);
}

TEST_F(GltfSkinTest, BlendedWeightsAndATurnedRootFollowTheFileAndItsFrameRate)
{
    WriteBentArm(folder.Path());
    tinygltf::Model written;
    ASSERT_TRUE(Export(folder / "arm/arm.md5mesh", written));
    std::vector<float> weights =
        AccessorValues<float>(written, written.meshes.at(0).primitives.at(0).attributes.at("WEIGHTS_0"));
    // All four weights of a vertex count, used or not, and have to add up to 1 for the blend to
    // keep its size.
    for (size_t v = 0; v < weights.size() / 4; ++v)
        EXPECT_NEAR(weights[4 * v] + weights[4 * v + 1] + weights[4 * v + 2] + weights[4 * v + 3], 1.0f, 1e-6f);
    ExpectPosesMatch(written, {"bend"}, 30);
}

TEST_F(GltfSkinTest, SeveralRootBonesMeetBelowTheSkinsSkeletonNode)
{
    WriteTwoRoots(folder.Path());
    tinygltf::Model written;
    ASSERT_TRUE(Export(folder / "lid/lid.md5mesh", written));
    ASSERT_EQ(written.skins.size(), 1u);
    const tinygltf::Skin& skin = written.skins[0];
    ASSERT_GE(skin.skeleton, 0);
    const tinygltf::Node& common = written.nodes[skin.skeleton];
    EXPECT_EQ(common.name, "skeleton");
    // Slots 0 and 2 are the lid and the body, the two roots. The hinge in slot 1 must hang below
    // the lid instead.
    EXPECT_EQ(common.children, (std::vector<int>{skin.joints[0], skin.joints[2]}));
    // It only holds the roots: it neither moves them nor is a joint of the skin.
    EXPECT_TRUE(common.translation.empty() && common.rotation.empty() && common.scale.empty());
    EXPECT_EQ(std::count(skin.joints.begin(), skin.joints.end(), skin.skeleton), 0);
    EXPECT_EQ(written.nodes[skin.joints[0]].children, std::vector<int>{skin.joints[1]});
    const std::vector<int>& scene = written.scenes.at(0).nodes;
    // The holder is in the scene once and no joint is there directly, so each joint is reached
    // only through the holder.
    EXPECT_EQ(std::count(scene.begin(), scene.end(), skin.skeleton), 1);
    for (int joint : skin.joints)
        EXPECT_EQ(std::count(scene.begin(), scene.end(), joint), 0) << joint;
    ExpectPosesMatch(written, {"swing"}, 24);
}

TEST_F(GltfSkinTest, AJointThatAFrameScalesGetsScaleKeys)
{
    // Two bones a unit apart along x; the second doubles in size over the animation.
    int32_t skeleton = Stores().skeletons.Create(2, 2);
    ShortString root;
    ShortString tip;
    ShortString::Assign(root, "root", 255);
    ShortString::Assign(tip, "tip", 255);
    ASSERT_EQ(Stores().skeletons.AddBone(&root, SKELETON_NO_BONE), 0);
    ASSERT_EQ(Stores().skeletons.AddBone(&tip, 0), 1);
    const Matrix43 bind[2] = {Matrix43::Identity(), Matrix43::FromTranslation({1, 0, 0})};
    // The unnamed animation has to come before "grow", because the pose check reads the bind pose
    // from animation 0.
    Stores().skeletons.AddFrame(Stores().skeletons.AddAnimation(skeleton, nullptr, 1), bind);
    ShortString grow;
    ShortString::Assign(grow, "grow", 255);
    int32_t animation = Stores().skeletons.AddAnimation(skeleton, &grow, 6);
    for (int f = 0; f < 6; ++f) {
        Matrix43 frame[2] = {Matrix43::RotationY(0.1f * static_cast<float>(f)), Matrix43::FromTranslation({1, 0, 0})};
        // Goes from 1 at frame 0 over 1.4 at frame 2 to 2 at frame 5, the same on all three axes.
        // The root only turns, by 0.1 radians a frame.
        float scale = 1.0f + 0.2f * static_cast<float>(f);
        for (int axis = 0; axis < 3; ++axis)
            frame[1].m[axis][axis] = scale;
        Stores().skeletons.AddFrame(animation, frame);
    }
    // Sets the fixture's own member, which the export and the pose check work on, since no file is
    // loaded in this test.
    model = ClaimModel(Stores(), "stick", skeleton);
    std::vector<MeshVertex> vertices(3);
    vertices[0].position = {0, 0, 0};
    vertices[1].position = {2, 0, 0};
    vertices[2].position = {2, 1, 0};
    // One vertex follows the root alone, one the tip alone, and the third mixes them 0.8 to 0.2,
    // so scaled and unscaled bones meet in one blend.
    vertices[0].influences[0] = {0, 1.0f};
    vertices[1].influences[0] = {1, 1.0f};
    vertices[2].influences = {{{1, 0.8f}, {0, 0.2f}}};
    vertices[0].influenceCount = vertices[1].influenceCount = 1;
    vertices[2].influenceCount = 2;
    int32_t mesh = Stores().meshes.Allocate();
    const uint16_t indices[] = {0, 1, 2};
    const MeshRange ranges[] = {{0, 0, 1}};
    ASSERT_TRUE(BuildMesh(*Stores().meshes.Get(mesh), Stores().shaders.Find("vs20_SkinnedLitGeneric", SHADER_VERTEX_BASE),
                          vertices, indices, ranges));
    Stores().models.Get(model)->AddMesh(0, mesh);

    tinygltf::Model written;
    ASSERT_TRUE(WriteAndRead(written));
    std::vector<std::string> scaled;
    for (const tinygltf::AnimationChannel& channel : written.animations.at(0).channels) {
        if (channel.target_path == "scale")
            scaled.push_back(written.nodes[channel.target_node].name);
    }
    // The root turns without changing size, so a scale channel for it would be wrong as well.
    EXPECT_EQ(scaled, std::vector<std::string>{"tip"});
    // Without a rate of its own the animation runs at 24 frames a second.
    ExpectPosesMatch(written, {"grow"}, 24);
}
