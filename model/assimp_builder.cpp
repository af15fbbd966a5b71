/*
 * Turns a scene imported by Assimp into the renderer's materials, skeleton, meshes and animations.
 * BuildAssimpMaterials and BuildAssimpSkeleton come first, since BuildAssimpMeshes takes both
 * results: it places each mesh by the node tree, gathers neighbouring placements into groups and
 * writes each group as one renderer mesh. BuildAssimpAnimations needs the finished model, because
 * it measures vertex offsets from its meshes, and then samples the channels into frames at a fixed
 * rate. Names link a mesh's bones, the tree's nodes and the animation channels, with boneOfName as
 * the shared index. Matrices pass through RowMatrix before they are multiplied.
 */
#include "model/assimp_builder.h"

#include "model/hand_over.h"
#include "model/texture_search.h"

#include <assimp/scene.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>

namespace {

constexpr char ASSIMP_PIXEL_SHADER[] = "ps20_LitGeneric";
constexpr char ASSIMP_BIND_POSE_NAME[] = "Base Frame";
constexpr uint32_t ASSIMP_FRAME_RATE = 24;
// Stands in when an animation states no positive rate, so the division into seconds is by a
// positive number.
constexpr double ASSIMP_DEFAULT_TICKS_PER_SECOND = 25.0;
// Blend indices are bytes.
constexpr uint32_t ASSIMP_BONE_LIMIT = 256;
// One below 0xFFFF, since the bind pose takes an animation of its own beside the file's.
constexpr uint32_t ASSIMP_ANIMATION_LIMIT = 0xFFFE;
// Frames times bones of one animation at most, as for md5 animations.
constexpr uint32_t ASSIMP_ANIMATION_MATRIX_LIMIT = 1u << 20;
constexpr uint32_t ASSIMP_FRAME_LIMIT = 0xFFFF;
// Uncompressed embedded pictures are handed to the Targa reader: type 2, 32 bits, top-left.
constexpr uint32_t TARGA_HEADER_SIZE = 18;
constexpr uint8_t TARGA_TRUE_COLOUR = 2;
constexpr uint8_t TARGA_TOP_LEFT_ALPHA8 = 0x28;
constexpr uint64_t EMBEDDED_TEXEL_LIMIT = uint64_t{1} << 26;
// The texture name Assimp gives a Quake model that names no skin.
constexpr std::string_view ASSIMP_NO_SKIN = "$texture_dummy";

// Assimp's column-vector matrix as the renderer's row-vector one.
Matrix43 RowMatrix(const aiMatrix4x4& a)
{
    // Each inner list is one row of the source, so reading [column][row] below transposes it. The
    // translation a4, b4, c4 ends up in row 3, and the source's last row is dropped.
    const float columns[4][4] = {{a.a1, a.a2, a.a3, a.a4}, {a.b1, a.b2, a.b3, a.b4},
                                 {a.c1, a.c2, a.c3, a.c4}, {a.d1, a.d2, a.d3, a.d4}};
    Matrix43 m;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 3; ++column)
            m.m[row][column] = columns[column][row];
    }
    return m;
}

Matrix43 WorldOf(const aiNode* node)
{
    Matrix43 world = Matrix43::Identity();
    // Row vectors meet the leftmost matrix first, so each ancestor is multiplied on the right:
    // local, then parent, then grandparent. A null node gives the identity.
    for (; node != nullptr; node = node->mParent)
        world = Matrix43::Multiply(world, RowMatrix(node->mTransformation));
    return world;
}

ShortString ShortOf(const aiString& name, const char* fallback)
{
    ShortString result;
    ShortString::Assign(result, name.length > 0 ? name.C_Str() : fallback, 255);
    return result;
}

// Walks the tree below root, parents first, children in order, on a stack of its own so that
// no depth of a file's tree exhausts the program's.
void ForEachNode(const aiNode* root, const std::function<void(const aiNode*)>& visit)
{
    std::vector<const aiNode*> pending = {root};
    while (!pending.empty()) {
        const aiNode* node = pending.back();
        pending.pop_back();
        if (node == nullptr)
            continue;
        visit(node);
        // Pushed last to first, so that the first child is popped next and the children are
        // visited in file order.
        for (unsigned i = node->mNumChildren; i > 0; --i)
            pending.push_back(node->mChildren[i - 1]);
    }
}

std::vector<uint8_t> TargaOf(const aiTexture& texture)
{
    // The vector starts zeroed, so the header fields not set here, such as the colour map and the
    // origin, are 0.
    std::vector<uint8_t> bytes(TARGA_HEADER_SIZE);
    bytes[2] = TARGA_TRUE_COLOUR;
    // Sides are 16-bit little-endian: 300 is stored as 0x2C, 0x01. The caller has already turned
    // away sides above 0xFFFF, which would lose their upper bits here.
    bytes[12] = static_cast<uint8_t>(texture.mWidth);
    bytes[13] = static_cast<uint8_t>(texture.mWidth >> 8);
    bytes[14] = static_cast<uint8_t>(texture.mHeight);
    bytes[15] = static_cast<uint8_t>(texture.mHeight >> 8);
    bytes[16] = 32;
    bytes[17] = TARGA_TOP_LEFT_ALPHA8;
    const uint8_t* texels = reinterpret_cast<const uint8_t*>(texture.pcData);
    // Assimp's texels lie in memory as blue, green, red, alpha, which is the order of a 32-bit
    // Targa, so they are copied as they are.
    bytes.insert(bytes.end(), texels, texels + size_t{texture.mWidth} * texture.mHeight * sizeof(aiTexel));
    return bytes;
}

int32_t EmbeddedTexture(const aiTexture& texture, int index, const TextureSearch& textures,
                        const std::string& modelPath, LoadError& error)
{
    // The made-up name carries the model's path and the picture's index, which keeps the embedded
    // pictures of different models apart; the extension added below tells the format.
    std::string name = modelPath + "/embedded " + std::to_string(index);
    if (texture.pcData == nullptr)
        return 0;
    // In Assimp a height of 0 marks a picture still in its file format, with mWidth as its length
    // in bytes. The format hint becomes the extension.
    if (texture.mHeight == 0) {
        std::string hint(texture.achFormatHint, strnlen(texture.achFormatHint, sizeof(texture.achFormatHint)));
        return textures.LoadBytes(name + "." + (hint.empty() ? "png" : hint),
                                  reinterpret_cast<const uint8_t*>(texture.pcData), texture.mWidth, error);
    }
    // The product is taken in 64 bits. 8192 x 8192 is exactly the limit and passes; at four bytes
    // a texel that is 256 MiB plus the header, which still fits the 32-bit size given to
    // LoadBytes.
    if (uint64_t{texture.mWidth} * texture.mHeight > EMBEDDED_TEXEL_LIMIT || texture.mWidth > 0xFFFF ||
        texture.mHeight > 0xFFFF)
        return 0;
    std::vector<uint8_t> targa = TargaOf(texture);
    return textures.LoadBytes(name + ".tga", targa.data(), static_cast<uint32_t>(targa.size()), error);
}

// The skeleton bones of every vertex of a mesh with their weights.
using VertexWeights = std::vector<std::vector<BoneInfluence>>;

VertexWeights WeightsOf(const aiMesh& mesh, const AssimpSkeleton& skeleton)
{
    VertexWeights weights(mesh.mNumVertices);
    for (unsigned b = 0; b < mesh.mNumBones; ++b) {
        const aiBone* bone = mesh.mBones[b];
        // A bone may be absent from the skeleton, for example beyond the 256-bone limit. Its
        // weights are dropped, and a vertex left with none is placed by its node instead.
        auto found = skeleton.boneOfName.find(bone->mName.C_Str());
        if (found == skeleton.boneOfName.end())
            continue;
        for (unsigned w = 0; w < bone->mNumWeights; ++w) {
            const aiVertexWeight& weight = bone->mWeights[w];
            // Only positive weights are kept, so the total that WriteVertices divides by is above
            // zero for every vertex with a list.
            if (weight.mVertexId < mesh.mNumVertices && weight.mWeight > 0.0f)
                weights[weight.mVertexId].push_back({found->second, weight.mWeight});
        }
    }
    return weights;
}

// Each bone's matrix from the mesh's space to the model's at rest: its offset, then the bone.
std::vector<Matrix43> RestMatrices(const aiMesh& mesh, const AssimpSkeleton& skeleton)
{
    // Bones this mesh does not name keep the identity; they are never looked up, because WeightsOf
    // lists only bones of the same mesh.
    std::vector<Matrix43> rest(skeleton.bones.size(), Matrix43::Identity());
    for (unsigned b = 0; b < mesh.mNumBones; ++b) {
        const aiBone* bone = mesh.mBones[b];
        auto found = skeleton.boneOfName.find(bone->mName.C_Str());
        if (found != skeleton.boneOfName.end())
            rest[found->second] = Matrix43::Multiply(RowMatrix(bone->mOffsetMatrix), skeleton.bind[found->second]);
    }
    return rest;
}

// A scene mesh as the node tree places it.
struct Placement {
    // Borrowed from the Assimp scene, which must outlive the placements.
    const aiMesh* mesh = nullptr;
    Matrix43 world;
    // Set only when the scene has a skeleton and the mesh has bones. The world matrix then serves
    // just the vertices without weights.
    bool skinned = false;
};

// A mesh that several nodes refer to gets one placement for each of them, so its vertices are
// written once per use.
std::vector<Placement> Placements(const aiScene& scene, const AssimpSkeleton& skeleton)
{
    std::vector<Placement> placements;
    // Parents come first, so each node's world matrix is its parent's, found before it.
    std::unordered_map<const aiNode*, Matrix43> worlds;
    ForEachNode(scene.mRootNode, [&](const aiNode* node) {
        // The root's parent is not in the map, so its local matrix is its world matrix.
        auto parent = worlds.find(node->mParent);
        Matrix43 local = RowMatrix(node->mTransformation);
        Matrix43 world = parent == worlds.end() ? local : Matrix43::Multiply(local, parent->second);
        worlds[node] = world;
        for (unsigned i = 0; i < node->mNumMeshes; ++i) {
            if (node->mMeshes[i] >= scene.mNumMeshes)
                continue;
            const aiMesh* mesh = scene.mMeshes[node->mMeshes[i]];
            // The primitive type is a set of bits, so a mesh that mixes triangles with lines or
            // points passes; WriteTriangles leaves the other faces out.
            if (mesh == nullptr || mesh->mNumVertices == 0 || mesh->mVertices == nullptr ||
                (mesh->mPrimitiveTypes & aiPrimitiveType_TRIANGLE) == 0)
                continue;
            placements.push_back({mesh, world, skeleton.skeleton >= 0 && mesh->mNumBones > 0});
        }
    });
    return placements;
}

// Placements that share one renderer mesh.
struct MeshGroup {
    // A group is the run of placements from first to first + count, without gaps. The index total
    // counts three for each face, an upper bound since faces may be skipped later.
    size_t first = 0;
    size_t count = 0;
    uint32_t vertices = 0;
    uint32_t indices = 0;
};

// Goes through the placements once in order and extends only the last group. A change between
// static and skinned opens a new one: static, static, skinned, static makes three groups.
std::vector<MeshGroup> GroupPlacements(std::span<const Placement> placements)
{
    std::vector<MeshGroup> groups;
    for (size_t i = 0; i < placements.size(); ++i) {
        const aiMesh& mesh = *placements[i].mesh;
        // Kept in 64 bits so that the sums tested against the limits cannot wrap.
        uint64_t vertices = mesh.mNumVertices;
        uint64_t indices = uint64_t{3} * mesh.mNumFaces;
        // A mesh past the limits has a group of its own, which the writer cuts.
        bool fits = !groups.empty() && placements[groups.back().first].skinned == placements[i].skinned &&
                    groups.back().vertices + vertices <= SceneMesh::MESH_COUNT_LIMIT &&
                    groups.back().indices + indices <= SceneMesh::MESH_COUNT_LIMIT &&
                    groups.back().count < SceneMesh::SUBSET_LIMIT && groups.back().first + groups.back().count == i;
        if (!fits)
            groups.push_back({i, 0, 0, 0});
        MeshGroup& group = groups.back();
        ++group.count;
        group.vertices += static_cast<uint32_t>(vertices);
        group.indices += static_cast<uint32_t>(indices);
    }
    return groups;
}

void WriteVertices(MeshWriter& writer, const Placement& placement, uint32_t firstVertex,
                   const AssimpSkeleton& skeleton)
{
    const aiMesh& mesh = *placement.mesh;
    VertexWeights weights;
    std::vector<Matrix43> rest;
    if (placement.skinned) {
        // Worked out once for the whole mesh; the loop below only looks up entries by vertex and
        // bone.
        weights = WeightsOf(mesh, skeleton);
        rest = RestMatrices(mesh, skeleton);
    }
    for (unsigned v = 0; v < mesh.mNumVertices; ++v) {
        const Vector3 position = {mesh.mVertices[v].x, mesh.mVertices[v].y, mesh.mVertices[v].z};
        Vector3 normal;
        if (mesh.mNormals != nullptr)
            normal = {mesh.mNormals[v].x, mesh.mNormals[v].y, mesh.mNormals[v].z};
        uint32_t at = firstVertex + v;
        // A skinned mesh can still hold vertices without any kept weight; the node's world matrix
        // places those.
        if (placement.skinned && !weights[v].empty()) {
            Vector3 placed;
            Vector3 turned;
            float total = 0.0f;
            // The weights of a vertex need not add up to 1. With 0.5 and 0.25 the total is 0.75
            // and the shares are 2/3 and 1/3; without the division the vertex would be pulled
            // towards the origin.
            for (const BoneInfluence& pair : weights[v])
                total += pair.weight;
            for (const BoneInfluence& pair : weights[v]) {
                // Blends the position as each bone carries it at rest, so the stored vertex is in
                // the model's space and not in the mesh's.
                placed += TransformPoint(position, rest[pair.bone]) * (pair.weight / total);
                turned += TransformDirection(normal, rest[pair.bone]) * (pair.weight / total);
            }
            writer.SetPosition(at, placed);
            writer.SetNormal(at, Normalize(turned));
            writer.SetInfluences(at, weights[v]);
        } else {
            writer.SetPosition(at, TransformPoint(position, placement.world));
            writer.SetNormal(at, Normalize(TransformDirection(normal, placement.world)));
        }
        if (mesh.mTextureCoords[0] != nullptr)
            writer.SetTexCoord(at, mesh.mTextureCoords[0][v].x, mesh.mTextureCoords[0][v].y);
    }
}

// The mesh's triangles from index on; faces of other kinds and corners outside the mesh are
// left out. The number of triangles written.
uint32_t WriteTriangles(MeshWriter& writer, const aiMesh& mesh, uint32_t firstVertex, uint32_t& index)
{
    uint32_t written = 0;
    for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
        const aiFace& face = mesh.mFaces[f];
        // The room left is tested for a whole triangle, so that no triangle is written in part.
        if (face.mNumIndices != 3 || face.mIndices == nullptr || index + 3 > writer.IndexCount())
            continue;
        // All three corners are tested before the first is written; a bad third corner would
        // otherwise leave two stray indices behind.
        if (std::any_of(face.mIndices, face.mIndices + 3, [&](unsigned corner) { return corner >= mesh.mNumVertices; }))
            continue;
        for (unsigned k = 0; k < 3; ++k)
            writer.SetIndex(index++, firstVertex + face.mIndices[k]);
        ++written;
    }
    return written;
}

// The vector has one entry for each scene material, so the mesh's index fits directly; an index
// outside it falls back to material 0.
int32_t MaterialOf(const aiMesh& mesh, std::span<const int32_t> materials)
{
    return mesh.mMaterialIndex < materials.size() ? materials[mesh.mMaterialIndex] : 0;
}

// The local matrix of a node at a time of an animation: its channel's keys, or its rest matrix.
aiMatrix4x4 LocalAt(const aiNode& node, const aiNodeAnim* channel, double time)
{
    if (channel == nullptr)
        return node.mTransformation;
    aiVector3D scaling(1.0f, 1.0f, 1.0f);
    aiVector3D position;
    aiQuaternion rotation;
    aiMatrix4x4 rest = node.mTransformation;
    // Fills in the rest values first, so a channel with only rotation keys keeps the node's own
    // position and scaling.
    rest.Decompose(scaling, rotation, position);
    auto between = [time](const auto* keys, unsigned count, auto& value, auto blend) {
        if (keys == nullptr || count == 0)
            return;
        unsigned next = 0;
        // Finds the first key later than time. Before the first key or after the last, the nearest
        // value is held; between keys at 10 and 20, time 15 gives t = 0.5.
        while (next < count && keys[next].mTime <= time)
            ++next;
        if (next == 0 || next == count) {
            value = keys[next == 0 ? 0 : count - 1].mValue;
            return;
        }
        const auto& a = keys[next - 1];
        const auto& b = keys[next];
        double span = b.mTime - a.mTime;
        float t = span > 0.0 ? static_cast<float>((time - a.mTime) / span) : 0.0f;
        blend(value, a.mValue, b.mValue, t);
    };
    auto linear = [](aiVector3D& out, const aiVector3D& a, const aiVector3D& b, float t) { out = a + (b - a) * t; };
    between(channel->mPositionKeys, channel->mNumPositionKeys, position, linear);
    between(channel->mScalingKeys, channel->mNumScalingKeys, scaling, linear);
    between(channel->mRotationKeys, channel->mNumRotationKeys, rotation,
            [](aiQuaternion& out, const aiQuaternion& a, const aiQuaternion& b, float t) {
                aiQuaternion::Interpolate(out, a, b, t);
            });
    return aiMatrix4x4(scaling, rotation.Normalize(), position);
}

void AddAnimation(Scene& stores, const aiAnimation& animation, uint32_t number,
                  const AssimpSkeleton& skeleton, LoadError& error)
{
    // emplace keeps the first channel when two name the same node.
    std::unordered_map<std::string, const aiNodeAnim*> channels;
    for (unsigned c = 0; c < animation.mNumChannels; ++c) {
        if (animation.mChannels[c] != nullptr)
            channels.emplace(animation.mChannels[c]->mNodeName.C_Str(), animation.mChannels[c]);
    }
    double ticksPerSecond =
        animation.mTicksPerSecond > 0.0 ? animation.mTicksPerSecond : ASSIMP_DEFAULT_TICKS_PER_SECOND;
    // A zero, negative or non-finite duration leaves seconds at 0, which gives a single frame.
    bool timed = std::isfinite(animation.mDuration) && animation.mDuration > 0.0;
    double seconds = timed ? animation.mDuration / ticksPerSecond : 0.0;
    uint32_t bones = static_cast<uint32_t>(skeleton.bones.size());
    // 256 bones allow 2^20 / 256 = 4096 frames; with 10 bones the matrix limit would allow 104857,
    // so the frame limit of 65535 decides.
    uint32_t limit = std::min(ASSIMP_FRAME_LIMIT, ASSIMP_ANIMATION_MATRIX_LIMIT / bones);
    // The extra frame covers the start: 50 ticks at 25 a second are 2 seconds, hence 49 frames.
    // The minimum is taken as a double, before the cast, so a huge duration cannot overflow the
    // integer.
    uint32_t frames = static_cast<uint32_t>(std::min<double>(std::floor(seconds * ASSIMP_FRAME_RATE) + 1.0, limit));
    std::string fallback = "Animation " + std::to_string(number);
    ShortString name = ShortOf(animation.mName, fallback.c_str());
    int32_t added = stores.skeletons.AddAnimation(skeleton.skeleton, &name, frames);
    if (added < 0) {
        error.Warn("the skeleton takes no further animation: %s is left out", fallback.c_str());
        return;
    }
    stores.skeletons.SetFrameRate(added, ASSIMP_FRAME_RATE);
    // A root's frames are in the model's space: below its parent's world matrix at rest.
    std::vector<std::optional<Matrix43>> above(bones);
    for (uint32_t b = 0; b < bones; ++b) {
        // Only a bone whose parent is not a bone gets a matrix here. The others stay empty, and
        // their frames remain relative to the parent bone.
        const aiNode* parent = skeleton.bones[b]->mParent;
        if (parent == nullptr || !skeleton.boneOfName.contains(parent->mName.C_Str()))
            above[b] = WorldOf(parent);
    }
    std::vector<Matrix43> matrices(bones);
    for (uint32_t f = 0; f < frames; ++f) {
        // Converts the frame number to the file's ticks: at 25 ticks a second, frame 24 is 1
        // second, or tick 25.
        double time = static_cast<double>(f) / ASSIMP_FRAME_RATE * ticksPerSecond;
        for (uint32_t b = 0; b < bones; ++b) {
            const aiNode* node = skeleton.bones[b];
            auto channel = channels.find(node->mName.C_Str());
            Matrix43 local = RowMatrix(LocalAt(*node, channel == channels.end() ? nullptr : channel->second, time));
            matrices[b] = above[b] ? Matrix43::Multiply(local, *above[b]) : local;
        }
        stores.skeletons.AddFrame(added, matrices);
    }
}

} // namespace

std::vector<int32_t> BuildAssimpMaterials(Scene& stores, const aiScene& scene, const TextureSearch& textures,
                                          const std::string& modelPath, LoadError& error)
{
    std::vector<int32_t> materials;
    uint8_t shader = stores.shaders.Find(ASSIMP_PIXEL_SHADER, SHADER_PIXEL_BASE);
    for (unsigned m = 0; m < scene.mNumMaterials; ++m) {
        const aiMaterial* source = scene.mMaterials[m];
        int32_t material = stores.materials.Append(shader);
        // An entry is added even when the material could not be made, with 0 in its place.
        // Skipping it would shift every later material index.
        materials.push_back(std::max(material, 0));
        if (source == nullptr || material < 0)
            continue;
        aiString path;
        // The diffuse texture is preferred, and the base colour is asked only when there is none.
        // With neither, stage 0 is set to -1 and no texture is searched for.
        if (source->GetTexture(aiTextureType_DIFFUSE, 0, &path) != AI_SUCCESS &&
            source->GetTexture(aiTextureType_BASE_COLOR, 0, &path) != AI_SUCCESS) {
            stores.materials.SetStageTexture(material, 0, -1);
            continue;
        }
        // Embedded pictures are tried before the path is treated as a file name, because a scene
        // may refer to them by index, such as *0.
        auto [embedded, index] = scene.GetEmbeddedTextureAndIndex(path.C_Str());
        int32_t texture = 0;
        if (embedded != nullptr)
            texture = EmbeddedTexture(*embedded, index, textures, modelPath, error);
        else if (std::string_view(path.C_Str()).starts_with(ASSIMP_NO_SKIN))
            texture = textures.LoadNamedAfterModel(error);
        else
            texture = textures.Load(path.C_Str(), error);
        stores.materials.SetStageTexture(material, 0, texture);
        stores.materials.SetStageFilters(material, 0, TEXF_LINEAR, TEXF_LINEAR, TEXF_LINEAR);
    }
    return materials;
}

AssimpSkeleton BuildAssimpSkeleton(Scene& stores, const aiScene& scene)
{
    AssimpSkeleton result;
    std::unordered_map<std::string, bool> named;
    for (unsigned m = 0; m < scene.mNumMeshes; ++m) {
        const aiMesh* mesh = scene.mMeshes[m];
        // The names are gathered over all meshes, so the whole scene shares one skeleton.
        for (unsigned b = 0; mesh != nullptr && b < mesh->mNumBones; ++b)
            named.emplace(mesh->mBones[b]->mName.C_Str(), true);
    }
    if (named.empty())
        return result;
    // A bone's ancestors below the root are bones too, so that each bone's parent is one.
    std::unordered_map<const aiNode*, bool> wanted;
    ForEachNode(scene.mRootNode, [&](const aiNode* node) {
        if (!named.contains(node->mName.C_Str()))
            return;
        // Marks the node and climbs to just below the root; the root itself counts only if a mesh
        // names it. If only a hand is named under root, arm, hand, then arm and hand become bones.
        for (const aiNode* up = node; up != nullptr && (up != scene.mRootNode || up == node); up = up->mParent)
            wanted[up] = true;
    });
    ForEachNode(scene.mRootNode, [&](const aiNode* node) {
        // The visit order gives a parent a lower number than its children. The limit is tested
        // before emplace, so boneOfName never holds a name without a bone, and of several nodes
        // with one name only the first becomes a bone.
        if (wanted.contains(node) && result.bones.size() < ASSIMP_BONE_LIMIT &&
            result.boneOfName.emplace(node->mName.C_Str(), static_cast<uint32_t>(result.bones.size())).second)
            result.bones.push_back(node);
    });
    // One more than the file's animations, for the bind pose that BuildAssimpAnimations adds.
    uint32_t animations = std::min<uint32_t>(scene.mNumAnimations, ASSIMP_ANIMATION_LIMIT) + 1;
    result.skeleton = stores.skeletons.Create(static_cast<uint32_t>(result.bones.size()), animations);
    if (result.skeleton < 0) {
        // Clears the bones gathered so far, so the caller gets the same empty result as for a
        // scene without bones and the meshes are built as static.
        result = {};
        return result;
    }
    // A bone id holds the skeleton in the upper 16 bits and the bone in the lower: bone 5 of
    // skeleton 3 is 0x00030005. A bone without a parent bone has SKELETON_NO_BONE in the lower
    // half.
    const uint32_t high = static_cast<uint32_t>(result.skeleton) << 16;
    for (const aiNode* node : result.bones) {
        uint32_t parentId = high | SKELETON_NO_BONE;
        if (node->mParent != nullptr) {
            auto parent = result.boneOfName.find(node->mParent->mName.C_Str());
            if (parent != result.boneOfName.end())
                parentId = high | parent->second;
        }
        ShortString name = ShortOf(node->mName, "bone");
        stores.skeletons.AddBone(&name, parentId);
        // Appended in the order of bones, so a bone number indexes both vectors.
        result.bind.push_back(WorldOf(node));
    }
    return result;
}

void BuildAssimpAnimations(Scene& stores, const aiScene& scene, const AssimpSkeleton& skeleton,
                           int32_t model, LoadError& error)
{
    if (skeleton.skeleton < 0 || stores.models.Get(model) == nullptr)
        return;
    BoneAccumulators accumulators;
    // The accumulators must be filled from the model's meshes before ComputeBoneTips uses them.
    stores.skeletons.AccumulateVertexOffsets(*stores.models.Get(model), stores.meshes, skeleton.bind, accumulators);
    stores.skeletons.ComputeBoneTips(skeleton.skeleton, skeleton.bind, accumulators);
    ShortString bindPoseName;
    ShortString::Assign(bindPoseName, ASSIMP_BIND_POSE_NAME, 255);
    // The bind pose goes in ahead of the file's animations, as a single frame made of the bones'
    // rest matrices.
    stores.skeletons.AddFrame(stores.skeletons.AddAnimation(skeleton.skeleton, &bindPoseName, 1), skeleton.bind);
    for (unsigned a = 0; a < scene.mNumAnimations && a < ASSIMP_ANIMATION_LIMIT; ++a) {
        // Counted from 1 for the fallback name, so an unnamed first animation is called Animation
        // 1.
        if (scene.mAnimations[a] != nullptr)
            AddAnimation(stores, *scene.mAnimations[a], a + 1, skeleton, error);
    }
}

int32_t BuildAssimpMeshes(Scene& stores, const aiScene& scene, const char* modelName,
                          std::span<const int32_t> materials, const AssimpSkeleton& skeleton, LoadError& error)
{
    std::vector<Placement> placements = Placements(scene, skeleton);
    std::vector<MeshGroup> groups = GroupPlacements(placements);
    // Asks for at least one row even when the scene yields no groups, and for no more than a model
    // may have.
    uint32_t capacity = static_cast<uint32_t>(std::clamp<size_t>(groups.size(), 1, Model::ROW_LIMIT));
    int32_t model = ClaimModel(stores, modelName, skeleton.skeleton, capacity);
    if (model < 0)
        return -1;
    for (const MeshGroup& group : groups) {
        // GroupPlacements never mixes the two kinds, so the first placement speaks for the whole
        // group.
        bool skinned = placements[group.first].skinned;
        MeshWriter writer(stores, skinned ? HAND_OVER_SKINNED_SHADER : HAND_OVER_STATIC_SHADER, group.vertices,
                          group.indices, static_cast<uint32_t>(group.count),
                          skinned ? HAND_OVER_SKINNED_ELEMENTS : HAND_OVER_STATIC_ELEMENTS);
        if (writer.MeshIndex() < 0) {
            // Later groups would find the table just as full, so the loop ends. The count covers
            // everything from this group on: of 10 placements, a group starting at 7 leaves out 3.
            error.Warn("the mesh table is full: %zu of the file's meshes are left out",
                       placements.size() - group.first);
            break;
        }
        if (!writer.Writable()) {
            // The mesh was already claimed from the table, so it is given back before the group is
            // skipped.
            stores.meshes.Free(writer.MeshIndex());
            continue;
        }
        uint32_t firstVertex = 0;
        uint32_t index = 0;
        bool withoutNormals = false;
        for (size_t p = group.first; p < group.first + group.count; ++p) {
            const Placement& placement = placements[p];
            WriteVertices(writer, placement, firstVertex, skeleton);
            // Taken before WriteTriangles moves index on, so the subset starts at its own first
            // triangle.
            uint32_t firstIndex = index;
            uint32_t triangles = WriteTriangles(writer, *placement.mesh, firstVertex, index);
            writer.AddSubset(MaterialOf(*placement.mesh, materials), firstVertex, placement.mesh->mNumVertices,
                             firstIndex, triangles);
            // One mesh without normals is enough for ComputeNormals to run on the group's writer.
            withoutNormals = withoutNormals || placement.mesh->mNormals == nullptr;
            firstVertex += placement.mesh->mNumVertices;
        }
        if (withoutNormals)
            writer.ComputeNormals();
        // Comes last, once vertices, indices, subsets and normals are in place.
        if (!writer.Attach(model))
            error.Warn("the mesh table is full: part of a mesh of %u vertices is left out", group.vertices);
    }
    return model;
}
