/*
 * Holds skeletons with their bones, names and animation frames, and turns a stored frame into
 * skinning matrices or display lines. A skeleton is built in order: Create, then its bones, then
 * its animations, the first of which is the bind pose, and their frames. Lookups split an id into
 * its skeleton and index halves. World matrices are composed from parent to child, which relies on
 * AddBone keeping parents ahead of their children. For display, AccumulateVertexOffsets prepares
 * the numbers from which ComputeBoneTips sets tips and colours, and Draw reads these.
 */
#include "scene/skeleton_table.h"

#include "scene/mesh_table.h"
#include "scene/model_table.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr float SKELETON_AXES_SIZE = 2.0f;
// Negative because the vector it scales points to the parent: a leaf 4 units from its parent gets
// a tip 1 unit further out on the far side.
constexpr float SKELETON_LEAF_TIP_SCALE = -0.25f;
constexpr uint32_t SKELETON_BIND_ANIMATION = 0;

uint32_t SkeletonOf(uint32_t id)
{
    return id >> 16;
}

uint32_t IndexOf(uint32_t id)
{
    return id & 0xFFFF;
}

uint32_t MakeId(uint32_t skeleton, uint32_t index)
{
    return skeleton << 16 | index;
}

// v expressed in the axes of m (rows 0..2).
Vector3 InBoneAxes(const Vector3& v, const Matrix43& m)
{
    return {Dot(v, m.Row(0)), Dot(v, m.Row(1)), Dot(v, m.Row(2))};
}

// Animation 0, the bind pose, holds world matrices; every other animation holds matrices
// relative to the parent bone, composed towards the root.
void WorldMatrices(const Skeleton& s, uint32_t animation, const Matrix43* frame, Matrix43* world)
{
    // Goes upwards through the indices because AddBone only accepts a parent that is already
    // stored: world[parent] is finished by the time bone i needs it.
    for (uint32_t i = 0; i < s.boneCount; ++i) {
        uint32_t parent = IndexOf(s.bones[i].parentId);
        bool inWorld = animation == SKELETON_BIND_ANIMATION || parent == SKELETON_NO_BONE;
        world[i] = inWorld ? frame[i] : Matrix43::Multiply(frame[i], world[parent]);
    }
}
}

uint16_t NamePool::Append(const ShortString* name)
{
    if (name == nullptr)
        return SKELETON_NO_NAME;
    // One length byte goes before the characters: a first name of 5 takes bytes 0 to 5 and the
    // next one starts at offset 6.
    uint32_t size = name->length + 1u;
    if (used + size > SKELETON_NO_NAME)
        return SKELETON_NO_NAME;
    if (used + size > capacity) {
        // One step is enough, as a length that fits its byte makes a record of 256 bytes at most.
        // The cap keeps the capacity within 16 bits: 63488 + 2048 is 65536, which would be stored
        // as 0.
        uint32_t grown = std::min<uint32_t>(capacity + NAME_POOL_STEP, SKELETON_NO_NAME);
        auto larger = std::make_unique<uint8_t[]>(grown);
        if (used > 0)
            std::memcpy(larger.get(), bytes.get(), used);
        bytes = std::move(larger);
        capacity = static_cast<uint16_t>(grown);
    }
    uint16_t offset = used;
    bytes[offset] = name->length;
    std::memcpy(bytes.get() + offset + 1, name->characters, name->length);
    used = static_cast<uint16_t>(used + size);
    return offset;
}

std::optional<std::string_view> NamePool::Get(uint16_t offset) const
{
    if (offset == SKELETON_NO_NAME || offset >= used)
        return std::nullopt;
    uint8_t length = bytes[offset];
    // The view points into the pool, so it ends when an Append moves the bytes to a larger block
    // or the pool is destroyed.
    return std::string_view(reinterpret_cast<const char*>(bytes.get() + offset + 1), length);
}

bool SkeletonTable::Init(uint32_t skeletonCapacity, uint32_t scratchSize)
{
    capacity = skeletonCapacity;
    nextFree = 0;
    skeletons = std::make_unique<Skeleton[]>(capacity);
    scratchCapacity = scratchSize;
    scratch.assign(scratchCapacity, Matrix43::Identity());
    return true;
}

void SkeletonTable::Shutdown()
{
    skeletons.reset();
    // With capacity 0 every lookup fails and Create returns -1 until Init is called again.
    capacity = 0;
    nextFree = 0;
    scratch.clear();
    scratch.shrink_to_fit();
    scratchCapacity = 0;
}

Skeleton* SkeletonTable::Find(int32_t skeleton)
{
    if (skeleton < 0 || static_cast<uint32_t>(skeleton) >= capacity || skeletons[skeleton].boneCapacity == 0)
        return nullptr;
    return &skeletons[skeleton];
}

const Skeleton* SkeletonTable::Get(int32_t skeleton) const
{
    return const_cast<SkeletonTable*>(this)->Find(skeleton);
}

const Skeleton* SkeletonTable::FindAnimation(int32_t animationId) const
{
    // The cast selects the other overload, which changes nothing; without it this method would
    // call itself without end.
    return const_cast<SkeletonTable*>(this)->FindAnimation(animationId);
}

Skeleton* SkeletonTable::FindAnimation(int32_t animationId)
{
    if (animationId < 0)
        return nullptr;
    Skeleton* s = Find(static_cast<int32_t>(SkeletonOf(static_cast<uint32_t>(animationId))));
    if (s == nullptr || IndexOf(static_cast<uint32_t>(animationId)) >= s->animationCount)
        return nullptr;
    return s;
}

void SkeletonTable::AdvanceHint()
{
    // nextFree is the lowest free record, or capacity when all are in use. With records 0 to 2 in
    // use it is 3; Free(1) lowers it to 1, and the next Create takes 1 and moves it back to 3.
    while (nextFree < capacity && skeletons[nextFree].boneCapacity != 0)
        ++nextFree;
}

int32_t SkeletonTable::Create(uint32_t boneCapacity, uint32_t animationCapacity)
{
    if (nextFree >= capacity || boneCapacity == 0)
        return -1;
    uint32_t index = nextFree;
    Skeleton& s = skeletons[index];
    s = Skeleton{};
    // Bone index 0xFFFF marks a root, so 0xFFFF bones are the most a skeleton can hold.
    s.boneCapacity = static_cast<uint16_t>(std::min<uint32_t>(boneCapacity, SKELETON_NO_BONE));
    s.bones = std::make_unique<Bone[]>(s.boneCapacity);
    s.animationCapacity = static_cast<uint16_t>(std::min<uint32_t>(animationCapacity, 0xFFFF));
    s.animations = std::make_unique<Animation[]>(s.animationCapacity);
    // Must come after boneCapacity is set, or the new record would still look free and be handed
    // out again.
    AdvanceHint();
    return static_cast<int32_t>(index);
}

int32_t SkeletonTable::AddBone(const ShortString* name, uint32_t parentId)
{
    uint32_t skeleton = SkeletonOf(parentId);
    Skeleton* s = Find(static_cast<int32_t>(skeleton));
    // Frames are stored with boneCount as their stride, so a bone added after an animation would
    // shift where the stored frames begin.
    if (s == nullptr || s->boneCount == s->boneCapacity || s->animationCount > 0)
        return -1;
    Bone& bone = s->bones[s->boneCount];
    bone = Bone{};
    // boneCount does not include the new bone yet, so a bone cannot be its own parent: the third
    // bone, index 2, accepts 0 or 1, and any other index makes it a root.
    bone.parentId = IndexOf(parentId) < s->boneCount ? parentId : MakeId(skeleton, SKELETON_NO_BONE);
    bone.nameOffset = s->boneNames.Append(name);
    // A bare index, unlike the full id from AddAnimation; to serve as a parentId it needs the
    // skeleton in the high 16 bits.
    return s->boneCount++;
}

int32_t SkeletonTable::AddAnimation(int32_t skeleton, const ShortString* name, uint32_t frameCapacity)
{
    Skeleton* s = Find(skeleton);
    if (s == nullptr || s->animationCount == s->animationCapacity)
        return -1;
    Animation& animation = s->animations[s->animationCount];
    animation = Animation{};
    animation.frameCapacity = static_cast<uint16_t>(std::min<uint32_t>(frameCapacity, 0xFFFF));
    animation.nameOffset = s->animationNames.Append(name);
    // The first animation added gets index 0 and is therefore read as the bind pose, in world
    // space.
    return static_cast<int32_t>(MakeId(static_cast<uint32_t>(skeleton), s->animationCount++));
}

void SkeletonTable::AddFrame(int32_t animationId, std::span<const Matrix43> matrices)
{
    Skeleton* s = FindAnimation(animationId);
    if (s == nullptr || matrices.size() < s->boneCount)
        return;
    Animation& animation = s->animations[IndexOf(static_cast<uint32_t>(animationId))];
    if (animation.frameCount >= animation.frameCapacity)
        return;
    animation.frames.insert(animation.frames.end(), matrices.begin(), matrices.begin() + s->boneCount);
    ++animation.frameCount;
}

uint32_t SkeletonTable::FrameCount(int32_t animationId) const
{
    const Skeleton* s = FindAnimation(animationId);
    if (s == nullptr)
        return 0;
    return s->animations[IndexOf(static_cast<uint32_t>(animationId))].frameCount;
}

uint32_t SkeletonTable::FrameRate(int32_t animationId) const
{
    const Skeleton* s = FindAnimation(animationId);
    if (s == nullptr)
        return 0;
    return s->animations[IndexOf(static_cast<uint32_t>(animationId))].frameRate;
}

void SkeletonTable::SetFrameRate(int32_t animationId, uint32_t framesPerSecond)
{
    if (Skeleton* s = FindAnimation(animationId))
        s->animations[IndexOf(static_cast<uint32_t>(animationId))].frameRate =
            static_cast<uint16_t>(std::min<uint32_t>(framesPerSecond, 0xFFFF));
}

const Matrix43* SkeletonTable::Frame(int32_t animationId, uint32_t frame) const
{
    const Skeleton* s = FindAnimation(animationId);
    if (s == nullptr || s->boneCount == 0)
        return nullptr;
    const Animation& animation = s->animations[IndexOf(static_cast<uint32_t>(animationId))];
    if (frame >= animation.frameCount)
        return nullptr;
    // With 20 bones, frame 3 starts at matrix 60. The pointer lasts only until the vector
    // reallocates, so it must not be kept across AddFrame.
    return animation.frames.data() + static_cast<size_t>(frame) * s->boneCount;
}

uint32_t SkeletonTable::Parent(uint32_t boneId) const
{
    const Skeleton* s = Get(static_cast<int32_t>(SkeletonOf(boneId)));
    if (s == nullptr || IndexOf(boneId) >= s->boneCount)
        return 0xFFFFFFFF;
    return s->bones[IndexOf(boneId)].parentId;
}

uint32_t SkeletonTable::Children(uint32_t boneId, std::span<uint32_t, SKELETON_CHILD_LIST> list) const
{
    const Skeleton* s = Get(static_cast<int32_t>(SkeletonOf(boneId)));
    if (s == nullptr)
        return 0;
    uint32_t count = 0;
    for (uint32_t i = 0; i < s->boneCount; ++i) {
        // Whole ids are compared, so a boneId with index 0xFFFF finds the roots of its skeleton.
        if (s->bones[i].parentId != boneId)
            continue;
        if (count < SKELETON_CHILD_LIST)
            list[count] = MakeId(SkeletonOf(boneId), i);
        // Counts on past the end of the list, so a caller must limit the result to 32 before
        // reading the list.
        ++count;
    }
    return count;
}

std::optional<std::string_view> SkeletonTable::BoneName(uint32_t boneId) const
{
    const Skeleton* s = Get(static_cast<int32_t>(SkeletonOf(boneId)));
    if (s == nullptr || IndexOf(boneId) >= s->boneCount)
        return std::nullopt;
    return s->boneNames.Get(s->bones[IndexOf(boneId)].nameOffset);
}

std::optional<std::string_view> SkeletonTable::AnimationName(int32_t animationId) const
{
    const Skeleton* s = FindAnimation(animationId);
    if (s == nullptr)
        return std::nullopt;
    return s->animationNames.Get(s->animations[IndexOf(static_cast<uint32_t>(animationId))].nameOffset);
}

std::vector<Matrix43> SkeletonTable::ComputeSkinMatrices(int32_t animationId, uint32_t frame) const
{
    const Matrix43* pose = Frame(animationId, frame);
    if (pose == nullptr)
        return {};
    uint32_t skeleton = SkeletonOf(static_cast<uint32_t>(animationId));
    const Matrix43* reference = Frame(static_cast<int32_t>(MakeId(skeleton, 0)), 0);
    if (reference == nullptr)
        return {};
    const Skeleton& s = skeletons[skeleton];
    // A vertex goes back into its bone's frame of the bind pose and out through the posed bone.
    std::vector<Matrix43> skin(s.boneCount);
    // skin first receives the posed world matrices, and the loop then puts the inverse bind matrix
    // in front. A bone bound at z = 5 and posed at z = 7, without rotation, moves its vertices by
    // -5 + 7 = 2.
    WorldMatrices(s, IndexOf(static_cast<uint32_t>(animationId)), pose, skin.data());
    for (uint32_t i = 0; i < s.boneCount; ++i)
        skin[i] = Matrix43::Multiply(AffineInverse(reference[i]), skin[i]);
    return skin;
}

void SkeletonTable::AccumulateVertexOffsets(const Model& model, const MeshTable& meshes, std::span<const Matrix43> bind,
                                            BoneAccumulators& accumulators) const
{
    accumulators.fill(BoneAccumulator{});
    if (model.rowCount == 0 || model.rows == nullptr)
        return;
    const ModelRow& row = model.rows[0];
    for (uint32_t e = 0; e < row.entryCount; ++e) {
        const SceneMesh* mesh = meshes.Get(row.entries[e].meshIndex);
        if (mesh == nullptr)
            continue;
        mesh->ForEachInfluence([&](const Vector3& position, uint32_t bone, float weight) {
            if (bone >= bind.size())
                return;
            BoneAccumulator& a = accumulators[bone];
            Vector3 offset = (position - bind[bone].Translation()) * weight;
            a.x += offset.x;
            a.y += offset.y;
            a.z += offset.z;
            // Counts influences, not weights, so ComputeBoneTips can take a total of 1 or more as
            // a bone in use.
            a.total += 1.0f;
        });
    }
    for (BoneAccumulator& a : accumulators) {
        // Turns sums into means: weighted x offsets of 2 and 4 become 3, and total stays 2. Bones
        // without influences are passed over, as they would divide by 0.
        if (a.total > 0.0f) {
            a.x /= a.total;
            a.y /= a.total;
            a.z /= a.total;
        }
    }
}

void SkeletonTable::ComputeBoneTips(int32_t skeleton, std::span<const Matrix43> bind,
                                    const BoneAccumulators& accumulators)
{
    Skeleton* s = Find(skeleton);
    if (s == nullptr)
        return;
    uint32_t count = std::min<uint32_t>(s->boneCount, static_cast<uint32_t>(bind.size()));
    std::array<uint32_t, SKELETON_CHILD_LIST> children {};
    for (uint32_t i = 0; i < count; ++i) {
        Bone& bone = s->bones[i];
        Vector3 t = bind[i].Translation();
        float used = i < accumulators.size() ? accumulators[i].total : 0.0f;
        uint32_t childCount = Children(MakeId(static_cast<uint32_t>(skeleton), i), children);
        uint32_t parent = IndexOf(bone.parentId);
        if (childCount == 0 && used >= 1.0f) {
            const BoneAccumulator& a = accumulators[i];
            bone.displayTip = Vector3{a.x, a.y, a.z} + t;
            bone.displayColour = BONE_COLOUR_ADDED;
        } else if (childCount == 0) {
            // A lone root has nothing to point away from and keeps its tip.
            if (parent < count)
                bone.displayTip = InBoneAxes(bind[parent].Translation() - t, bind[i]) * SKELETON_LEAF_TIP_SCALE;
            bone.displayColour = BONE_COLOUR_LEAF;
        } else {
            Vector3 sum;
            uint32_t summed = 0;
            for (uint32_t c = 0; c < std::min(childCount, SKELETON_CHILD_LIST); ++c) {
                uint32_t child = IndexOf(children[c]);
                if (child < count) {
                    sum += bind[child].Translation();
                    ++summed;
                }
            }
            // The tip is the mean position of the children seen from the bone: with unrotated
            // axes, children at x = 2 and x = 4 and the bone at x = 1 give 3 - 1 = 2. Without a
            // child inside the bind pose the former tip stays.
            if (summed > 0)
                bone.displayTip = InBoneAxes(sum * (1.0f / static_cast<float>(summed)) - t, bind[i]);
            bone.displayColour = childCount == 1 ? BONE_COLOUR_ONE_CHILD : BONE_COLOUR_CHILDREN;
        }
        // Takes the alpha from 0xFF to 0x3F: 0xFFFFFF00 becomes 0x3FFFFF00, which is below
        // BONE_COLOUR_SHOWN_ABOVE, so Draw passes the bone over unless showUnused is set.
        if (used < 1.0f)
            bone.displayColour &= BONE_COLOUR_UNUSED_MASK;
    }
}

void SkeletonTable::Draw(int32_t animationId, uint32_t frame, bool showTransforms, bool showBones, bool showUnused,
                         LineSink& lines)
{
    const Matrix43* pose = Frame(animationId, frame);
    if (pose == nullptr)
        return;
    const Skeleton& s = skeletons[SkeletonOf(static_cast<uint32_t>(animationId))];
    uint32_t n = s.boneCount;
    // Larger skeletons widen the scratch instead of losing bones from the display.
    if (scratch.size() < n)
        scratch.resize(n);
    WorldMatrices(s, IndexOf(static_cast<uint32_t>(animationId)), pose, scratch.data());
    if (showTransforms) {
        for (uint32_t i = 0; i < n; ++i)
            lines.AddAxes(scratch[i].Translation(), SKELETON_AXES_SIZE, true);
    }
    if (!showBones)
        return;
    for (uint32_t i = 1; i < n; ++i) {
        const Bone& bone = s.bones[i];
        if (!showUnused && bone.displayColour <= BONE_COLOUR_SHOWN_ABOVE)
            continue;
        lines.AddLine(scratch[i].Translation(), bone.displayColour, TransformPoint(bone.displayTip, scratch[i]),
                      bone.displayColour, true);
    }
}

void SkeletonTable::Free(int32_t skeleton)
{
    if (skeleton < 0 || static_cast<uint32_t>(skeleton) >= capacity)
        return;
    // Releases bones, names and frames with the record. Ids hold nothing but positions, so an old
    // id reaches whatever skeleton is created in this slot next; callers must drop theirs.
    skeletons[skeleton] = Skeleton{};
    nextFree = std::min(nextFree, static_cast<uint32_t>(skeleton));
}

void SkeletonTable::Clear()
{
    // Keeps the table itself, unlike Shutdown, and brings nextFree back to 0, so that Create can
    // fill it again without Init.
    for (uint32_t i = 0; i < capacity; ++i)
        Free(static_cast<int32_t>(i));
}

void SkeletonTable::TransformRoots(int32_t skeleton, const Matrix43& m)
{
    Skeleton* s = Find(skeleton);
    if (s == nullptr || s->boneCount == 0)
        return;
    for (uint32_t a = 0; a < s->animationCount; ++a) {
        Animation& animation = s->animations[a];
        // The bind pose is in world space: all of it moves.
        uint32_t moved = a == SKELETON_BIND_ANIMATION ? s->boneCount : 1;
        for (uint32_t f = 0; f < animation.frameCount; ++f) {
            for (uint32_t i = 0; i < moved; ++i) {
                Matrix43& bone = animation.frames[static_cast<size_t>(f) * s->boneCount + i];
                // m goes on the right, where WorldMatrices puts the parent, so it acts after the
                // bone's own matrix and reaches the descendants of bone 0 in the relative
                // animations.
                bone = Matrix43::Multiply(bone, m);
            }
        }
    }
}
