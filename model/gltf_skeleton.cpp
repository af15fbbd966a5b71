#include "model/gltf_skeleton.h"

#include "model/gltf_axes.h"

#include <string>

namespace {

constexpr uint32_t BIND_POSE_ANIMATION = 0;
constexpr char COMMON_ROOT_NAME[] = "skeleton";

int32_t AnimationId(int32_t skeleton, uint32_t animation)
{
    // The skeleton fills the upper 16 bits and the animation the lower: skeleton 3, animation 2
    // gives 0x30002. Shifting as unsigned keeps a negative skeleton index well defined.
    return static_cast<int32_t>(static_cast<uint32_t>(skeleton) << 16 | animation);
}

// The parent's bone index, or SKELETON_NO_BONE for a root.
uint32_t ParentOf(const Skeleton& skeleton, uint32_t bone)
{
    // The constant doubles as the mask that takes the bone index out of the id. A parent not
    // numbered below its child counts as none, so parents are always built before their children
    // and no cycle can form.
    uint32_t parent = skeleton.bones[bone].parentId & SKELETON_NO_BONE;
    return parent < bone ? parent : SKELETON_NO_BONE;
}

bool Mirrors(const Matrix43& m)
{
    // The sign of the determinant: the identity gives 1, and negating one of its rows gives -1, a
    // mirror.
    return Dot(Cross(m.Row(0), m.Row(1)), m.Row(2)) < 0.0f;
}

void SetTransform(tinygltf::Node& node, const Matrix43& m)
{
    GltfTransform transform = DecomposeTransform(m);
    node.translation = {transform.translation.x, transform.translation.y, transform.translation.z};
    node.rotation = {transform.rotation[0], transform.rotation[1], transform.rotation[2], transform.rotation[3]};
    // glTF takes a missing scale as 1, 1, 1, so it is written only when it differs.
    if (transform.scale.x != 1.0f || transform.scale.y != 1.0f || transform.scale.z != 1.0f)
        node.scale = {transform.scale.x, transform.scale.y, transform.scale.z};
}

} // namespace

Matrix43 GltfJointFrame(const Skeleton& skeleton, const GltfSkeleton& joints, const Matrix43* frame, uint32_t bone)
{
    // A joint's world matrix is its axes, its renderer world matrix, then the mirror into
    // glTF's axes; seen from its parent's, only the root keeps that mirror.
    Matrix43 own = Matrix43::Multiply(joints.jointAxes, frame[bone]);
    bool root = ParentOf(skeleton, bone) == SKELETON_NO_BONE;
    // In a child's transform the outer mirrors of the joint and its parent cancel, leaving the
    // parent's axes to be undone. jointAxes is the identity or a mirror, each its own inverse, so
    // multiplying by it does that.
    return Matrix43::Multiply(own, root ? GltfMirror() : joints.jointAxes);
}

GltfSkeleton AddGltfSkeleton(GltfDocument& document, const SkeletonTable& skeletons, int32_t skeleton)
{
    GltfSkeleton made;
    const Skeleton* record = skeletons.Get(skeleton);
    const Matrix43* bind = skeletons.Frame(AnimationId(skeleton, BIND_POSE_ANIMATION), 0);
    if (record == nullptr || bind == nullptr || record->boneCount == 0)
        return made;
    if (!Mirrors(bind[0]))
        made.jointAxes = GltfMirror();
    // The bind pose holds world matrices: a joint's own transform is its world matrix seen
    // from its parent's.
    std::vector<Matrix43> worlds;
    std::vector<float> inverseBinds;
    std::vector<int> roots;
    for (uint32_t bone = 0; bone < record->boneCount; ++bone) {
        uint32_t parent = ParentOf(*record, bone);
        worlds.push_back(Matrix43::Multiply(Matrix43::Multiply(made.jointAxes, bind[bone]), GltfMirror()));
        tinygltf::Node node;
        node.name = GltfText(skeletons.BoneName(static_cast<uint32_t>(skeleton) << 16 | bone)
                                 .value_or("bone " + std::to_string(bone)));
        SetTransform(node, parent == SKELETON_NO_BONE
                               ? worlds[bone]
                               : Matrix43::Multiply(worlds[bone], AffineInverse(worlds[parent])));
        int index = document.AddNode(std::move(node));
        made.joints.push_back(index);
        if (parent == SKELETON_NO_BONE)
            roots.push_back(index);
        else
            document.Asset().nodes[made.joints[parent]].children.push_back(index);
        std::array<float, 16> inverse = ColumnMajor(AffineInverse(worlds[bone]));
        inverseBinds.insert(inverseBinds.end(), inverse.begin(), inverse.end());
    }
    // A skin's joints need one common root: several root bones go below a node of their own.
    made.root = roots.front();
    if (roots.size() > 1) {
        tinygltf::Node common;
        common.name = COMMON_ROOT_NAME;
        common.children = std::move(roots);
        made.root = document.AddNode(std::move(common));
    }
    tinygltf::Skin skin;
    skin.joints = made.joints;
    skin.skeleton = made.root;
    skin.inverseBindMatrices = document.AddFloats(inverseBinds, TINYGLTF_TYPE_MAT4, 0, false);
    document.Asset().skins.push_back(skin);
    made.skin = static_cast<int>(document.Asset().skins.size() - 1);
    return made;
}
