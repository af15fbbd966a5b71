/*
 * Turns a skeleton and its animations into .x text appended to the caller's XText: skin weights
 * inside a mesh, a tree of frames, and a set of animation keys. The three parts refer to each
 * other by bone name, so they all take it from BoneFrameName. Matrices come from the skeleton
 * table under packed ids: animation 0 for the skin offsets, animation 1 for the frames, a later
 * one for the keys. A missing matrix array is written as identity, and a skeleton without a record
 * adds no text.
 */
#include "model/x_skeleton_text.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace {

constexpr uint32_t X_BIND_ANIMATION = 0;
constexpr uint32_t X_FRAME_ANIMATION = 1;
// Skeletons of eight or more animations export animation 7; smaller ones their last, so that a
// model of a few animations keeps one.
constexpr uint32_t X_EXPORTED_ANIMATION = 7;
constexpr uint32_t X_SKIN_PAIRS = 4;
constexpr uint32_t X_MAX_WEIGHTS_PER_VERTEX = 4;
// Three corners times four weights: an upper bound, not a value measured from the mesh.
constexpr uint32_t X_MAX_WEIGHTS_PER_FACE = 12;
// Goes together with X_KEY_VALUES: the type announces matrix keys, and each key then holds the 16
// numbers AddMatrix writes.
constexpr uint32_t X_KEY_TYPE_MATRIX = 4;
constexpr uint32_t X_KEY_VALUES = 16;
constexpr uint32_t X_TICKS_PER_SECOND = 10000;
constexpr uint32_t X_FRAMES_PER_SECOND = 24;
// 1/255, which maps a weight byte to 0..1: 255 prints as 1.000000 and 51 as 0.200000.
constexpr float X_WEIGHT_UNIT = 0.003921569f;

// Packs the skeleton above the low 16 bits: skeleton 2, animation 7 gives 0x20007. An animation
// number of 65536 or more would spill into the skeleton's bits.
uint32_t AnimationId(int32_t skeleton, uint32_t animation)
{
    return static_cast<uint32_t>(skeleton) << 16 | animation;
}

uint32_t BoneId(int32_t skeleton, uint32_t bone)
{
    return static_cast<uint32_t>(skeleton) << 16 | bone;
}

// A name usable as a .x identifier; fallback when there is none.
std::string IdentifierOf(std::optional<std::string_view> name, const std::string& fallback)
{
    // An empty name must leave here too, because identifier[0] is read below.
    if (!name || name->empty())
        return fallback;
    std::string identifier;
    for (char c : *name) {
        // std::isalnum is undefined for negative values, which a plain char above 127 can be.
        auto byte = static_cast<unsigned char>(c);
        identifier += std::isalnum(byte) || c == '_' || c == '-' ? c : '_';
    }
    // A leading digit or '-' gets an underscore in front: "3-arm" becomes "_3-arm".
    if (std::isdigit(static_cast<unsigned char>(identifier[0])) || identifier[0] == '-')
        identifier.insert(identifier.begin(), '_');
    return identifier;
}

// The rigid inverse: transposed rotation, translation -(t . r0, t . r1, t . r2).
Matrix43 RigidInverse(const Matrix43& m)
{
    // Transposing undoes the rotation only while the three rows are perpendicular and of unit
    // length, so the input must carry no scale.
    Matrix43 inverse;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            inverse.m[r][c] = m.m[c][r];
    }
    Vector3 t = m.Translation();
    // With rows (0,1,0), (-1,0,0), (0,0,1) and translation (5,0,0), the dot products are 0, -5 and
    // 0, so the inverse translation is (0,5,0).
    for (int c = 0; c < 3; ++c)
        inverse.m[3][c] = -Dot(t, m.Row(c));
    return inverse;
}

// Bone matrices of frame 0 of an animation, falling back to the bind pose; null when the
// skeleton has neither.
const Matrix43* FirstFrame(const SkeletonTable& skeletons, int32_t skeleton, uint32_t animation)
{
    const Matrix43* frame = skeletons.Frame(AnimationId(skeleton, animation), 0);
    return frame != nullptr ? frame : skeletons.Frame(AnimationId(skeleton, X_BIND_ANIMATION), 0);
}

// Lets callers pass on a null frame unchecked. Otherwise the frame is an array indexed by bone, so
// bone must be below the skeleton's bone count.
Matrix43 BoneMatrix(const Matrix43* frame, uint32_t bone)
{
    return frame != nullptr ? frame[bone] : Matrix43::Identity();
}

// One vertex's share in a bone, with the weight still a byte; it is scaled only when printed.
struct SkinPair {
    uint32_t vertex;
    uint8_t weight;
};

} // namespace

std::string BoneFrameName(const SkeletonTable& skeletons, int32_t skeleton, uint32_t bone)
{
    return IdentifierOf(skeletons.BoneName(BoneId(skeleton, bone)), "Bone" + std::to_string(bone));
}

// Vertices store their bones, but the file lists vertices per bone, so a first pass regroups the
// pairs by bone and a second prints them.
void AddSkinWeights(XText& text, const SkeletonTable& skeletons, int32_t skeleton, const SceneMesh& mesh,
                    uint32_t d)
{
    const Skeleton* record = skeletons.Get(skeleton);
    const VertexLayout* layout = mesh.Layout();
    if (record == nullptr || layout == nullptr || !layout->Has(ELEMENT_BLEND_INDICES) ||
        !layout->Has(ELEMENT_BLEND_WEIGHTS))
        return;
    // Bone indices are bytes: bones past 255 hold no vertex.
    std::vector<std::vector<SkinPair>> pairs(std::min<uint32_t>(record->boneCount, 256));
    std::span<const uint8_t> bytes = mesh.VertexBytes();
    for (uint32_t v = 0; v < mesh.vertexCount; ++v) {
        const uint8_t* vertex = bytes.data() + static_cast<size_t>(v) * mesh.stride;
        for (uint32_t k = 0; k < X_SKIN_PAIRS; ++k) {
            uint8_t weight = vertex[layout->offsets[ELEMENT_BLEND_WEIGHTS] + k];
            uint8_t bone = vertex[layout->offsets[ELEMENT_BLEND_INDICES] + k];
            // A zero weight marks an unused slot whose bone byte is ignored. The range test keeps
            // a byte beyond the skeleton's bones from indexing past the lists.
            if (weight != 0 && bone < pairs.size())
                pairs[bone].push_back({v, weight});
        }
    }
    // The header comes before the blocks and must state how many follow, so bones are counted by
    // the same test that skips them below: 40 bones with 3 in use give 3.
    uint32_t used = 0;
    for (const std::vector<SkinPair>& list : pairs)
        used += list.empty() ? 0 : 1;
    const char* k = Indent(d + 1);
    text.Printf("\r\n%sXSkinMeshHeader\r\n%s{\r\n%s\t%u;\r\n%s\t%u;\r\n%s\t%u;\r\n%s}\r\n", k, k, k,
                X_MAX_WEIGHTS_PER_VERTEX, k, X_MAX_WEIGHTS_PER_FACE, k, used, k);
    const Matrix43* bind = skeletons.Frame(AnimationId(skeleton, X_BIND_ANIMATION), 0);
    for (uint32_t j = 0; j < pairs.size(); ++j) {
        const std::vector<SkinPair>& list = pairs[j];
        if (list.empty())
            continue;
        text.Printf("\r\n%sSkinWeights\r\n%s{\r\n%s\t\"", k, k, k);
        text.Add(BoneFrameName(skeletons, skeleton, j));
        text.Printf("\";\r\n%s\t%zu;\r\n", k, list.size());
        for (size_t i = 0; i < list.size(); ++i)
            text.Printf("%s\t%u%c\r\n", k, list[i].vertex, i + 1 == list.size() ? ';' : ',');
        // The weights are matched to the vertex numbers above by position, so both loops must walk
        // the list in the same order.
        for (size_t i = 0; i < list.size(); ++i)
            text.Printf("%s\t%.6f%c\r\n", k, static_cast<double>(static_cast<float>(list[i].weight) * X_WEIGHT_UNIT),
                        i + 1 == list.size() ? ';' : ',');
        text.Printf("%s\t", k);
        // The skin offset undoes the bone's bind matrix; without a bind frame it is the inverse of
        // identity, which is identity again.
        text.AddMatrix(RigidInverse(BoneMatrix(bind, j)));
        text.Printf("\r\n%s}\r\n", k);
    }
}

void AddFrameHierarchy(XText& text, const SkeletonTable& skeletons, int32_t skeleton, uint32_t d)
{
    const Skeleton* record = skeletons.Get(skeleton);
    if (record == nullptr || record->boneCount == 0)
        return;
    const uint32_t count = record->boneCount;
    std::vector<std::vector<uint32_t>> children(count);
    std::vector<uint32_t> roots;
    for (uint32_t i = 0; i < count; ++i) {
        // Only the low 16 bits name the parent, and only an earlier bone is accepted. A bone
        // naming itself, a later bone or 0xFFFF becomes a root, so no cycle can form and the walk
        // below reaches each bone exactly once.
        uint32_t parent = record->bones[i].parentId & 0xFFFF;
        if (parent < i)
            children[parent].push_back(i);
        else
            roots.push_back(i);
    }
    const Matrix43* frame = FirstFrame(skeletons, skeleton, X_FRAME_ANIMATION);
    // Explicit stack: a chain of thousands of bones must not exhaust the call stack.
    struct Visit {
        uint32_t bone;
        uint32_t depth;
        bool closing;
    };
    std::vector<Visit> stack;
    // Pushed in reverse, because the stack hands back the last entry first and the lowest bone
    // should be written first.
    for (auto root = roots.rbegin(); root != roots.rend(); ++root)
        stack.push_back({*root, d, false});
    while (!stack.empty()) {
        Visit visit = stack.back();
        stack.pop_back();
        const char* indent = Indent(visit.depth);
        if (visit.closing) {
            text.Printf("%s}\r\n", indent);
            continue;
        }
        text.Printf("\r\n%sFrame ", indent);
        text.Add(BoneFrameName(skeletons, skeleton, visit.bone));
        text.Printf("\r\n%s{\r\n%s\tFrameTransformMatrix\r\n%s\t{\r\n%s\t\t", indent, indent, indent, indent);
        text.AddMatrix(BoneMatrix(frame, visit.bone));
        text.Printf("\r\n%s\t}\r\n", indent);
        // The closing entry goes under the children, so its brace comes after the whole subtree.
        // Bone 0 with children 1 and 2 writes: open 0, open 1, close 1, open 2, close 2, close 0.
        stack.push_back({visit.bone, visit.depth, true});
        const std::vector<uint32_t>& list = children[visit.bone];
        for (auto child = list.rbegin(); child != list.rend(); ++child)
            stack.push_back({*child, visit.depth + 1, false});
    }
}

void AddAnimationSet(XText& text, const SkeletonTable& skeletons, int32_t skeleton)
{
    const Skeleton* record = skeletons.Get(skeleton);
    if (record == nullptr || record->animationCount <= X_FRAME_ANIMATION)
        return;
    // Ten animations export number 7, three export number 2. The count is at least 2 here, so the
    // subtraction cannot wrap.
    uint32_t exported = std::min<uint32_t>(X_EXPORTED_ANIMATION, record->animationCount - 1u);
    uint32_t animation = AnimationId(skeleton, exported);
    uint32_t frames = skeletons.FrameCount(animation);
    if (frames == 0)
        return;
    const char* i0 = Indent(0);
    text.Printf("\r\n%sAnimationSet ", i0);
    text.Add(IdentifierOf(skeletons.AnimationName(animation), "Animation"));
    text.Printf("\r\n%s{", i0);
    for (uint32_t bone = 0; bone < record->boneCount; ++bone) {
        text.Printf("\r\n%s\tAnimation\r\n%s\t{\r\n%s\t\t{ ", i0, i0, i0);
        // A name in braces refers to an existing Frame, so it must be spelled exactly as
        // AddFrameHierarchy wrote it.
        text.Add(BoneFrameName(skeletons, skeleton, bone));
        text.Printf(" }\r\n%s\t\tAnimationKey\r\n%s\t\t{\r\n%s\t\t\t%u;\r\n%s\t\t\t%u;\r\n", i0, i0, i0,
                    X_KEY_TYPE_MATRIX, i0, frames);
        for (uint32_t k = 0; k < frames; ++k) {
            // Multiplying before dividing keeps the rounding from adding up: frames 1, 2 and 24
            // fall on ticks 416, 833 and 10000, whereas 24 steps of 416 would end at 9984.
            text.Printf("%s\t\t\t%u;%u;", i0, k * X_TICKS_PER_SECOND / X_FRAMES_PER_SECOND, X_KEY_VALUES);
            // A frame the table lacks still yields an identity key, so the number of keys matches
            // the count written above.
            text.AddMatrix(BoneMatrix(skeletons.Frame(animation, k), bone));
            text.Add(k + 1 == frames ? ";\r\n" : ",\r\n");
        }
        text.Printf("%s\t\t}\r\n%s\t}\r\n", i0, i0);
    }
    text.Printf("%s}\r\n", i0);
}
