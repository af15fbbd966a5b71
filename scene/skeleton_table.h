#pragma once

#include "foundation/short_string.h"
#include "scene/line_sink.h"
#include "scene/matrix.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

class MeshTable;
struct Model;

// A bone id is skeleton index x 65536 + bone index; an animation id the same with the
// animation index. A root bone's parent id has SKELETON_NO_BONE as its bone index.
constexpr uint32_t SKELETON_NO_BONE = 0xFFFF;
constexpr uint16_t SKELETON_NO_NAME = 0xFFFF;
constexpr uint32_t SKELETON_CHILD_LIST = 32;
constexpr uint32_t SKELETON_ACCUMULATOR_COUNT = 256;

constexpr uint32_t BONE_COLOUR_ADDED = 0xFFFF00FF;
constexpr uint32_t BONE_COLOUR_LEAF = 0xFFFF0000;
constexpr uint32_t BONE_COLOUR_ONE_CHILD = 0xFFFFFF00;
constexpr uint32_t BONE_COLOUR_CHILDREN = 0xFF00FFFF;
// A bone no vertex uses keeps a quarter of its alpha; the display hides it unless asked.
constexpr uint32_t BONE_COLOUR_UNUSED_MASK = 0x3FFFFFFF;
constexpr uint32_t BONE_COLOUR_SHOWN_ABOVE = 0x80000000;

struct Bone {
    uint32_t parentId = 0;
    uint16_t nameOffset = SKELETON_NO_NAME;
    Vector3 displayTip = {0.0f, 0.0f, 1.0f}; // in the bone's own frame
    uint32_t displayColour = BONE_COLOUR_ADDED;
};

struct Animation {
    uint16_t frameCapacity = 0;
    uint16_t frameCount = 0;
    uint16_t nameOffset = SKELETON_NO_NAME;
    uint16_t frameRate = 0; // frames a second as the file gives them, 0 when it gives none
    // Frame k occupies the bone-count matrices starting at k x bone count; storage grows with
    // the frames actually added.
    std::vector<Matrix43> frames;
};

// ShortStrings one after another, addressed by their 16-bit offset.
struct NamePool {
    static constexpr uint32_t NAME_POOL_STEP = 2048;

    uint16_t capacity = 0;
    uint16_t used = 0;
    std::unique_ptr<uint8_t[]> bytes;

    // The new name's offset, or SKELETON_NO_NAME without a name or when 16-bit offsets run out.
    uint16_t Append(const ShortString* name);
    std::optional<std::string_view> Get(uint16_t offset) const;
};

// In use while boneCapacity is not 0.
struct Skeleton {
    uint16_t boneCapacity = 0;
    uint16_t boneCount = 0;
    std::unique_ptr<Bone[]> bones;
    NamePool boneNames;
    uint16_t animationCapacity = 0;
    uint16_t animationCount = 0;
    std::unique_ptr<Animation[]> animations;
    NamePool animationNames;
};

// Per bone: summed offsets of the vertices it moves from its bind position, and their count.
struct BoneAccumulator {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float total = 0.0f;
};
using BoneAccumulators = std::array<BoneAccumulator, SKELETON_ACCUMULATOR_COUNT>;

class SkeletonTable {
public:
    static constexpr uint32_t SKELETON_CAPACITY = 8;
    static constexpr uint32_t SKELETON_SCRATCH_CAPACITY = 64;

    bool Init(uint32_t skeletonCapacity, uint32_t scratchCapacity);
    // Frees every skeleton, the records and the scratch.
    void Shutdown();

    // The skeleton index, or -1 when the table is full or no bone fits.
    int32_t Create(uint32_t boneCapacity, uint32_t animationCapacity);
    // Bones come first: once a skeleton has an animation, or when it is full, the result is -1.
    // A parent that is not yet in the skeleton makes the bone a root.
    int32_t AddBone(const ShortString* name, uint32_t parentId);
    int32_t AddAnimation(int32_t skeleton, const ShortString* name, uint32_t frameCapacity);
    // Takes the first bone-count matrices; fewer, or a full animation, add nothing.
    void AddFrame(int32_t animationId, std::span<const Matrix43> matrices);
    // Zeroes the accumulators and sums, per bone, the weighted offsets of the vertices of the
    // model's row 0 from that bone's bind translation.
    void AccumulateVertexOffsets(const Model& model, const MeshTable& meshes, std::span<const Matrix43> bind,
                                 BoneAccumulators& accumulators) const;
    // Display tip and colour of every bone from the bind pose and the vertex offsets.
    void ComputeBoneTips(int32_t skeleton, std::span<const Matrix43> bind, const BoneAccumulators& accumulators);

    uint32_t FrameCount(int32_t animationId) const;
    // Frames a second; 0 when the animation's file gives no rate or the animation does not exist.
    uint32_t FrameRate(int32_t animationId) const;
    void SetFrameRate(int32_t animationId, uint32_t framesPerSecond);
    // The bone-count matrices of that frame, or null when it does not exist.
    const Matrix43* Frame(int32_t animationId, uint32_t frame) const;
    // The parent id, or 0xFFFFFFFF for an unknown bone.
    uint32_t Parent(uint32_t boneId) const;
    // How many bones have that parent; the first SKELETON_CHILD_LIST ids go into list.
    uint32_t Children(uint32_t boneId, std::span<uint32_t, SKELETON_CHILD_LIST> list) const;
    std::optional<std::string_view> BoneName(uint32_t boneId) const;
    std::optional<std::string_view> AnimationName(int32_t animationId) const;
    const Skeleton* Get(int32_t skeleton) const;

    // Animation 0 is the bind pose in world space; the frames of every other animation are
    // relative to the parent bone. One matrix per bone: the inverse of the bind pose (frame 0 of
    // animation 0), then the bone's world matrix in the frame. Empty when either frame does not
    // exist.
    std::vector<Matrix43> ComputeSkinMatrices(int32_t animationId, uint32_t frame) const;
    // Axes at every bone and lines from each bone to its tip, both on top, at the bones' world
    // matrices in the frame.
    void Draw(int32_t animationId, uint32_t frame, bool showTransforms, bool showBones, bool showUnused,
              LineSink& lines);

    void Free(int32_t skeleton);
    void Clear();
    // Moves every bone of the bind pose and bone 0 of every other stored frame; the other bones
    // follow through their parents.
    void TransformRoots(int32_t skeleton, const Matrix43& m);

private:
    Skeleton* Find(int32_t skeleton);
    Skeleton* FindAnimation(int32_t animationId);
    const Skeleton* FindAnimation(int32_t animationId) const;
    void AdvanceHint();

    uint32_t capacity = 0;
    uint32_t nextFree = 0;
    std::unique_ptr<Skeleton[]> skeletons;
    uint32_t scratchCapacity = 0;
    std::vector<Matrix43> scratch;
};
