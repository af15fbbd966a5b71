/*
 * Turns the frames of a skeleton's animations into glTF keyframes. Each joint's matrix is
 * decomposed frame by frame into translation, rotation and scale, gathered per joint in JointKeys,
 * and then stored as accessors that samplers and channels refer to. The channels of one animation
 * share a single time accessor, so each key list must hold exactly one element per frame. The
 * joints' nodes must already be in the document, because channels target them by index and their
 * rest scale is looked up.
 */
#include "model/gltf_animations.h"

#include "model/gltf_axes.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr uint32_t FIRST_ANIMATION = 1; // animation 0 is the bind pose
// A scale this close to 1 is rounding, not scaling.
constexpr float UNIT_SCALE_TOLERANCE = 1e-4f;

// The keys of one joint over the frames of an animation.
struct JointKeys {
    std::vector<float> translations;
    std::vector<float> rotations;
    std::vector<float> scales;
    bool scaled = false;
};

bool IsUnitScale(const Vector3& scale)
{
    return std::abs(scale.x - 1.0f) <= UNIT_SCALE_TOLERANCE && std::abs(scale.y - 1.0f) <= UNIT_SCALE_TOLERANCE &&
           std::abs(scale.z - 1.0f) <= UNIT_SCALE_TOLERANCE;
}

void AddKey(JointKeys& keys, const GltfTransform& transform)
{
    std::array<float, 4> q = transform.rotation;
    // Of a rotation's two quaternions the one nearer the previous key turns the short way.
    if (keys.rotations.size() >= 4) {
        const float* last = &keys.rotations[keys.rotations.size() - 4];
        // q and -q are the same rotation, but linear interpolation between opposite signs takes
        // the long way. With a last key of (0, 0, 0, 1) and q = (0, 0, 0, -1) the dot product is
        // -1, so q is stored as (0, 0, 0, 1).
        if (last[0] * q[0] + last[1] * q[1] + last[2] * q[2] + last[3] * q[3] < 0.0f) {
            for (float& c : q)
                c = -c;
        }
    }
    keys.translations.insert(keys.translations.end(),
                             {transform.translation.x, transform.translation.y, transform.translation.z});
    keys.rotations.insert(keys.rotations.end(), q.begin(), q.end());
    keys.scales.insert(keys.scales.end(), {transform.scale.x, transform.scale.y, transform.scale.z});
    // One scaled frame marks the whole animation. The scales of earlier frames are kept
    // regardless, so that a scale channel has as many keys as there are times.
    keys.scaled = keys.scaled || !IsUnitScale(transform.scale);
}

void AddChannel(tinygltf::Animation& animation, int input, int output, int node, const char* path)
{
    tinygltf::AnimationSampler sampler;
    sampler.input = input;
    sampler.output = output;
    sampler.interpolation = "LINEAR";
    animation.samplers.push_back(sampler);
    tinygltf::AnimationChannel channel;
    // The channel refers to the sampler just pushed, so the sampler has to go in first.
    channel.sampler = static_cast<int>(animation.samplers.size() - 1);
    channel.target_node = node;
    channel.target_path = path;
    animation.channels.push_back(channel);
}

std::vector<float> KeyTimes(uint32_t frames, uint32_t frameRate)
{
    // A rate of 0 falls back to the default of 24, where frame 12 lies at 0.5 seconds.
    double rate = frameRate != 0 ? frameRate : GLTF_DEFAULT_FRAME_RATE;
    std::vector<float> times(frames);
    for (uint32_t k = 0; k < frames; ++k)
        times[k] = static_cast<float>(k / rate);
    return times;
}

} // namespace

void AddGltfAnimations(GltfDocument& document, const SkeletonTable& skeletons, int32_t skeleton,
                       const GltfSkeleton& joints)
{
    const Skeleton* record = skeletons.Get(skeleton);
    // Bones and joint nodes are paired by index below, so a differing count adds no animations at
    // all.
    if (record == nullptr || joints.joints.size() != record->boneCount)
        return;
    for (uint32_t a = FIRST_ANIMATION; a < record->animationCount; ++a) {
        // An animation id holds the skeleton in its upper 16 bits and the animation in its lower
        // ones: skeleton 2, animation 3 is 0x20003.
        int32_t id = static_cast<int32_t>(static_cast<uint32_t>(skeleton) << 16 | a);
        uint32_t frames = skeletons.FrameCount(id);
        if (frames == 0)
            continue;
        std::vector<JointKeys> keys(record->boneCount);
        for (uint32_t k = 0; k < frames; ++k) {
            const Matrix43* frame = skeletons.Frame(id, k);
            for (uint32_t bone = 0; bone < record->boneCount; ++bone)
                AddKey(keys[bone], DecomposeTransform(GltfJointFrame(*record, joints, frame, bone)));
        }
        tinygltf::Animation animation;
        animation.name = GltfText(skeletons.AnimationName(id).value_or("animation " + std::to_string(a)));
        // glTF requires minimum and maximum on key times, hence the bounds here and not on the
        // values. Target 0 is used because this is not vertex data.
        int input = document.AddFloats(KeyTimes(frames, skeletons.FrameRate(id)), TINYGLTF_TYPE_SCALAR, 0, true);
        for (uint32_t bone = 0; bone < record->boneCount; ++bone) {
            int node = joints.joints[bone];
            AddChannel(animation, input, document.AddFloats(keys[bone].translations, TINYGLTF_TYPE_VEC3, 0, false),
                       node, "translation");
            AddChannel(animation, input, document.AddFloats(keys[bone].rotations, TINYGLTF_TYPE_VEC4, 0, false),
                       node, "rotation");
            // A joint at rest keeps its own scale between keys that do not give one.
            if (keys[bone].scaled || !document.Asset().nodes[node].scale.empty())
                AddChannel(animation, input, document.AddFloats(keys[bone].scales, TINYGLTF_TYPE_VEC3, 0, false),
                           node, "scale");
        }
        document.Asset().animations.push_back(std::move(animation));
    }
}
