#include "model/md5_model.h"

#include "model/model_stores.h"

#include <algorithm>
#include <string_view>

namespace {

// Frames times joints of one animation at most: far beyond any real animation, and a damaged
// count cannot make the skeleton store gigabytes of matrices.
constexpr uint32_t MD5_ANIMATION_MATRIX_LIMIT = 1u << 20;

// The components a joint's flag bits animate, in frame order, and where each goes in the
// stored permutation (y, z, x).
struct Md5AnimatedComponent {
    uint16_t flag;
    bool orientation;
    uint32_t slot;
};

constexpr Md5AnimatedComponent MD5_ANIMATED_COMPONENTS[] = {
    {1, false, 2}, {2, false, 0}, {4, false, 1}, // tx, ty, tz
    {8, true, 2},  {16, true, 0}, {32, true, 1}, // qx, qy, qz
};

struct Md5AnimFile {
    uint16_t frameCount = 0;
    uint16_t frameRate = 0;
    uint16_t componentCount = 0;
    std::vector<Md5Joint> joints;
    uint32_t hierarchyCount = 0; // joints filled by the hierarchy
    uint32_t baseCount = 0;      // joints filled by the baseframe
    bool hasFrameData = false;   // the bounds block has been read
    // The components each frame block listed; those a frame does not list are 0.
    std::vector<std::vector<float>> frames;
};

void ReadHierarchyLine(Md5Text& text, uint32_t line, Md5AnimFile& file, LoadError& error)
{
    if (text.TokenCount() < 4)
        error.WarnAtLine(line, "a hierarchy line needs a name, a parent, flags and a start");
    else if (file.hierarchyCount == file.joints.size())
        error.WarnAtLine(line, "more joints than the %zu of numJoints", file.joints.size());
    if (text.TokenCount() < 4 || file.hierarchyCount == file.joints.size())
        return;
    Md5Joint& joint = file.joints[file.hierarchyCount++];
    ShortString::Assign(joint.name, text.Token(0), 255);
    joint.parent = text.Int(1);
    joint.flags = static_cast<uint16_t>(text.Int(2));
    joint.start = static_cast<uint16_t>(text.Int(3));
}

void ReadBaseFrameLine(Md5Text& text, uint32_t line, Md5AnimFile& file, LoadError& error)
{
    if (text.TokenCount() < 6)
        error.WarnAtLine(line, "a baseframe line needs six numbers");
    if (text.TokenCount() < 6 || file.baseCount == file.joints.size())
        return;
    Md5Joint& joint = file.joints[file.baseCount++];
    text.Permuted(0, joint.position);
    text.Permuted(3, joint.orientation);
}

// A line that would reach beyond the component count is passed over whole.
void ReadFrameLine(Md5Text& text, uint32_t line, uint16_t componentCount, std::vector<float>& components,
                   LoadError& error)
{
    if (components.size() + text.TokenCount() > componentCount) {
        error.WarnAtLine(line, "more numbers than the %u of numAnimatedComponents; the line is passed over",
                         componentCount);
        return;
    }
    for (uint32_t i = 0; i < text.TokenCount(); ++i)
        components.push_back(text.Float(i));
}

// The skeleton keeps frame counts, rates and components in 16 bits: larger counts keep 65535.
uint16_t SkeletonCount(const Md5Text& text)
{
    return static_cast<uint16_t>(std::min<uint32_t>(text.Count(1), UINT16_MAX));
}

// Reads until the end or a stop: a version other than 10, a hierarchy before a joint count or
// bounds before a frame count. What was read until then stays, and the stop is a warning.
void ReadMd5AnimFile(Md5Text& text, Md5AnimFile& file, LoadError& error)
{
    for (uint32_t line = 0; line < text.LineCount(); ++line) {
        if (text.KeywordLine(line) == 0)
            continue;
        if (text.Is("md5version")) {
            if (text.Int(1) != MD5_VERSION) {
                error.WarnAtLine(line, "MD5Version %d is not read (only %d is); reading stops", text.Int(1),
                                 MD5_VERSION);
                return;
            }
        } else if (text.Is("numframes")) {
            file.frameCount = SkeletonCount(text);
        } else if (text.Is("framerate")) {
            file.frameRate = SkeletonCount(text);
        } else if (text.Is("numanimatedcomponents")) {
            file.componentCount = SkeletonCount(text);
        } else if (text.Is("numjoints")) {
            // Each joint needs a line of its own; a larger count claims nothing more.
            file.joints.assign(std::min<uint32_t>(text.Count(1), text.LineCount()), Md5Joint{});
            file.hierarchyCount = 0;
            file.baseCount = 0;
        } else if (text.Is("hierarchy")) {
            if (file.joints.empty()) {
                error.WarnAtLine(line, "a hierarchy before a numJoints count; reading stops");
                return;
            }
            line = text.ForEachBlockLine(line, error,
                                         [&](uint32_t at) { ReadHierarchyLine(text, at, file, error); });
        } else if (text.Is("bounds")) {
            if (file.frameCount == 0) {
                error.WarnAtLine(line, "bounds before a numFrames count; reading stops");
                return;
            }
            file.hasFrameData = true;
            line = text.ForEachBlockLine(line, error, [](uint32_t) {});
        } else if (text.Is("baseframe")) {
            line = text.ForEachBlockLine(line, error,
                                         [&](uint32_t at) { ReadBaseFrameLine(text, at, file, error); });
        } else if (text.Is("frame")) {
            std::vector<float>* components = nullptr;
            if (file.hasFrameData && file.frames.size() < file.frameCount)
                components = &file.frames.emplace_back();
            line = text.ForEachBlockLine(line, error, [&](uint32_t at) {
                if (components != nullptr)
                    ReadFrameLine(text, at, file.componentCount, *components, error);
            });
        }
    }
}

// The joint's matrix in one frame: its baseframe with the components its flags animate.
Matrix43 FrameJointMatrix(const Md5AnimFile& file, uint32_t index, const std::vector<float>* components)
{
    const Md5Joint& joint = file.joints[index];
    float position[3] = {joint.position[0], joint.position[1], joint.position[2]};
    float orientation[3] = {joint.orientation[0], joint.orientation[1], joint.orientation[2]};
    uint32_t component = joint.start;
    for (const Md5AnimatedComponent& animated : MD5_ANIMATED_COMPONENTS) {
        if ((joint.flags & animated.flag) == 0)
            continue;
        if (component < file.componentCount) {
            float value = components != nullptr && component < components->size() ? (*components)[component] : 0.0f;
            (animated.orientation ? orientation : position)[animated.slot] = value;
        }
        ++component;
    }
    // Only a root's matrix is in the model's space, which is the mirrored one.
    return Md5JointMatrix(position, orientation, IsMd5Root(joint, index));
}

// The file name after its folder, cut before its last '.'.
ShortString AnimationName(const char* name)
{
    std::string_view path = name;
    size_t separator = path.find_last_of("/\\");
    ShortString result;
    ShortString::Assign(result, name + (separator == std::string_view::npos ? 0 : separator + 1), 255);
    uint32_t dot = ShortString::FindLast(result, '.');
    if (dot > 0)
        result.length = static_cast<uint8_t>(dot - 1);
    return result;
}

} // namespace

int32_t LoadMd5Anim(const LoadContext& context, const char* name, const uint8_t* bytes, uint32_t size,
                    int32_t skeleton, LoadError& error)
{
    Scene* stores = context.stores;
    Md5Text text;
    if (stores == nullptr || name == nullptr) {
        error.Refuse(LOAD_NO_ROOM, "no renderer stores to load the animation into");
        return -1;
    }
    if (!text.Load(bytes, size, error))
        return -1;
    Md5AnimFile file;
    ReadMd5AnimFile(text, file, error);
    uint32_t joints = file.hierarchyCount;
    uint32_t frames = file.frameCount;
    if (joints > 0)
        frames = std::min(frames, MD5_ANIMATION_MATRIX_LIMIT / joints);
    ShortString animationName = AnimationName(name);
    int32_t animation = stores->skeletons.AddAnimation(skeleton, &animationName, frames);
    if (animation < 0) {
        error.Refuse(LOAD_NO_ROOM, "the skeleton takes no further animation");
        return -1;
    }
    stores->skeletons.SetFrameRate(animation, file.frameRate);
    std::vector<Matrix43> matrices(joints);
    for (uint32_t f = 0; f < frames; ++f) {
        const std::vector<float>* components = f < file.frames.size() ? &file.frames[f] : nullptr;
        for (uint32_t j = 0; j < joints; ++j)
            matrices[j] = FrameJointMatrix(file, j, components);
        stores->skeletons.AddFrame(animation, matrices);
    }
    return animation;
}

