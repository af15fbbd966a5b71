/*
 * Turns the text of an md5mesh into a skinned mesh, a skeleton and its animations in the scene's
 * stores. LoadMd5Mesh first parses the whole text into plain tables, so a refused file leaves the
 * stores untouched; it then creates the skeleton, derives bind matrices from the joints and passes
 * both to BuildMd5Mesh. That adds the bones, claims a model and has WriteMeshPart fill one common
 * vertex and index range, block after block. The bind matrices tie the steps together: they place
 * the vertices, yield the bone tips and become the bind pose's single frame. The md5anim files
 * come last, since they are added to the finished skeleton.
 */
#include "model/md5_model.h"

#include "foundation/bounded_string.h"
#include "foundation/ptr_array.h"
#include "model/clean_path.h"
#include "model/hand_over.h"
#include "model/model_stores.h"
#include "vfs/file_system.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <strings.h>

namespace {

constexpr char MD5_MODEL_NAME[] = "Doom3";
constexpr char MD5_BIND_POSE_NAME[] = "Base Frame";
constexpr char MD5_ANIMATION_EXTENSION[] = ".md5anim";
// Animation files lie beside the model and in its "Anim" folder.
constexpr const char* MD5_ANIMATION_FOLDERS[] = {".", "Anim"};
constexpr int32_t MD5_ANIMATION_LIST_STEP = 256;
// Caps the animation capacity requested from SkeletonTable::Create, with the bind pose counted in.
constexpr uint32_t MD5_ANIMATION_LIMIT = 0xFFFF;

// The parsed file before anything is built. The count lines size both tables and the blocks fill
// them in order, so a record that the file declares but does not supply keeps its default values.
struct Md5MeshFile {
    std::vector<Md5Joint> joints;
    std::vector<Md5Mesh> meshes;
};

// Records set by a file each need a line of their own, so the mesh tables of one file
// together hold at most one record per line: a count in a short file cannot claim more memory.
class Md5RecordBudget {
public:
    explicit Md5RecordBudget(uint32_t lines) : left(lines) {}

    template <typename T>
    void Allocate(std::vector<T>& table, uint32_t wanted)
    {
        // The table's old records go back into the budget first, so a repeated count line is not
        // charged twice. With 100 lines, a count of 60 leaves 40; a second count of 80 for the
        // same table starts from 100 again and leaves 20.
        left += static_cast<uint32_t>(table.size());
        uint32_t kept = std::min(wanted, left);
        // Assigning also resets records read earlier, so a count line that follows its records
        // discards them.
        table.assign(kept, T{});
        left -= kept;
    }

private:
    uint32_t left;
};

// The record an index names: beyond the table the last one; a negative index names none. An
// index outside the table is a warning.
template <typename T>
T* RecordAt(std::vector<T>& table, int32_t index, Md5Text& text, uint32_t line, LoadError& error)
{
    if (index < 0 || static_cast<size_t>(index) >= table.size())
        error.WarnAtLine(line, "%s %d lies outside its %zu records", text.Token(0), index, table.size());
    if (table.empty() || index < 0)
        return nullptr;
    // With 4 records, index 9 yields record 3, which the caller then overwrites.
    return &table[std::min<size_t>(static_cast<size_t>(index), table.size() - 1)];
}

// Fills the joints in line order, which gives them the numbers that parents and weights refer to.
// Returns the line closing the block, so the caller's loop goes on with the line after it.
uint32_t ReadJoints(Md5Text& text, uint32_t line, std::vector<Md5Joint>& joints, LoadError& error)
{
    size_t filled = 0;
    return text.ForEachBlockLine(line, error, [&](uint32_t jointLine) {
        // Parentheses separate tokens in a block line and are not tokens themselves: name, parent,
        // three position and three orientation numbers make 8.
        if (text.TokenCount() < 8)
            error.WarnAtLine(jointLine, "a joint needs a name, a parent and six numbers");
        else if (filled == joints.size())
            error.WarnAtLine(jointLine, "more joints than the %zu of numJoints", joints.size());
        if (text.TokenCount() < 8 || filled == joints.size())
            return;
        Md5Joint& joint = joints[filled++];
        ShortString::Assign(joint.name, text.Token(0), 255);
        joint.parent = text.Int(1);
        text.Permuted(2, joint.position);
        text.Permuted(5, joint.orientation);
    });
}

// Stores one line of a mesh block. Records go to the index they state, not to the next free place,
// so their order is free and a repeated index overwrites. A count must precede its records,
// because an empty table has no record to give.
void ReadMeshLine(Md5Text& text, uint32_t line, Md5Mesh& mesh, Md5RecordBudget& budget, LoadError& error)
{
    if (text.Is("numverts")) {
        budget.Allocate(mesh.vertices, text.Count(1));
    } else if (text.Is("numtris")) {
        budget.Allocate(mesh.triangles, text.Count(1));
    } else if (text.Is("numweights")) {
        budget.Allocate(mesh.weights, text.Count(1));
    } else if (text.Is("vert")) {
        if (Md5Vertex* vertex = RecordAt(mesh.vertices, text.Int(1), text, line, error))
            *vertex = {text.Float(2), text.Float(3), text.Int(4), text.Int(5)};
    } else if (text.Is("tri")) {
        if (Md5Triangle* triangle = RecordAt(mesh.triangles, text.Int(1), text, line, error)) {
            // A negative corner wraps to a huge unsigned number, -1 to 4294967295, and so fails
            // the range test in WriteMeshPart, which drops the triangle.
            for (uint32_t k = 0; k < 3; ++k)
                triangle->corners[k] = static_cast<uint32_t>(text.Int(2 + k));
        }
    } else if (text.Is("weight")) {
        if (Md5Weight* weight = RecordAt(mesh.weights, text.Int(1), text, line, error)) {
            weight->joint = text.Int(2);
            weight->bias = text.Float(3);
            text.Permuted(4, weight->position);
        }
    }
}

// False, with the reason, when the file is not to be built: a version other than 10, or a
// joints or mesh block before a non-zero count.
bool ReadMd5MeshFile(Md5Text& text, Md5MeshFile& file, LoadError& error)
{
    // One budget serves all mesh blocks of the file; a budget per block would let many blocks each
    // claim a full file's worth of records.
    Md5RecordBudget budget(text.LineCount());
    size_t nextMesh = 0;
    for (uint32_t line = 0; line < text.LineCount(); ++line) {
        if (text.KeywordLine(line) == 0)
            continue;
        if (text.Is("md5version")) {
            if (text.Int(1) != MD5_VERSION) {
                error.Refuse(LOAD_UNSUPPORTED, "line %u: MD5Version %d is not read (only %d is)", line + 1,
                             text.Int(1), MD5_VERSION);
                return false;
            }
        } else if (text.Is("numjoints")) {
            // Joints and mesh blocks need a line each as well.
            file.joints.assign(std::min<uint32_t>(text.Count(1), text.LineCount()), Md5Joint{});
        } else if (text.Is("nummeshes")) {
            file.meshes.assign(std::min<uint32_t>(text.Count(1), text.LineCount()), Md5Mesh{});
        } else if (text.Is("joints")) {
            if (file.joints.empty()) {
                error.Refuse(LOAD_DAMAGED, "line %u: joints before a numJoints count", line + 1);
                return false;
            }
            line = ReadJoints(text, line, file.joints, error);
        } else if (text.Is("mesh")) {
            if (file.meshes.empty()) {
                error.Refuse(LOAD_DAMAGED, "line %u: a mesh before a numMeshes count", line + 1);
                return false;
            }
            // Blocks beyond the declared count are passed over.
            Md5Mesh* mesh = nextMesh < file.meshes.size() ? &file.meshes[nextMesh++] : nullptr;
            if (mesh == nullptr)
                error.WarnAtLine(line, "a mesh beyond the %zu of numMeshes is passed over", file.meshes.size());
            // A surplus block is still walked to its closing line, so that its contents are not
            // taken for keyword lines.
            line = text.ForEachBlockLine(line, error, [&](uint32_t meshLine) {
                if (mesh != nullptr)
                    ReadMeshLine(text, meshLine, *mesh, budget, error);
            });
        }
    }
    return true;
}

// Compares from the last dot and ignores case: "walk.MD5ANIM" matches, "walk.md5anim.bak" does
// not.
bool IsAnimationName(const std::string& name)
{
    size_t dot = name.rfind('.');
    return dot != std::string::npos && strcasecmp(name.c_str() + dot, MD5_ANIMATION_EXTENSION) == 0;
}

// The md5anim files of each animation folder, in listing order.
void FindAnimationFiles(FileSystem* fileSystem, const char* name, PtrArray<std::string>& files)
{
    if (fileSystem == nullptr)
        return;
    std::string_view model = name;
    size_t separator = model.find_last_of("/\\");
    // Keeps the trailing separator: "models/imp/imp.md5mesh" gives "models/imp/". A name without a
    // folder gives an empty string, so the patterns become relative.
    std::string folder(model.substr(0, separator == std::string_view::npos ? 0 : separator + 1));
    for (const char* subfolder : MD5_ANIMATION_FOLDERS) {
        char pattern[PATH_CAPACITY];
        FormatPath(pattern, "%s%s/*", folder.c_str(), subfolder);
        CleanPath(pattern);
        size_t length = std::strlen(pattern);
        // The prefix below is the pattern minus its final '*'. A pattern that does not end in one
        // after formatting and cleaning would lose a character of the path instead, so it is
        // skipped.
        if (length == 0 || pattern[length - 1] != '*')
            continue;
        std::string prefix(pattern, length - 1);
        for (const ListedItem& item : fileSystem->List(pattern).items) {
            if (IsAnimationName(item.name))
                files.Append(std::make_unique<std::string>(prefix + item.name));
        }
    }
}

// Adds the joints in file order, which puts a parent before its children, as a joint whose parent
// does not come earlier is treated as a root.
void AddBones(SkeletonTable& skeletons, int32_t skeleton, std::span<const Md5Joint> joints)
{
    // A parent id carries the skeleton in its upper 16 bits and the bone in its lower 16: skeleton
    // 2 with bone 5 is 0x00020005.
    const uint32_t high = static_cast<uint32_t>(skeleton) << 16;
    std::vector<int32_t> boneOf(joints.size(), -1);
    for (uint32_t i = 0; i < joints.size(); ++i) {
        uint32_t parentId = high | SKELETON_NO_BONE;
        // The root test has to come first, since it rules out parents that cannot index boneOf. A
        // parent that AddBone refused is still negative here, and its child is then attached to no
        // bone.
        if (!IsMd5Root(joints[i], i) && boneOf[static_cast<uint32_t>(joints[i].parent)] >= 0)
            parentId = high | static_cast<uint32_t>(boneOf[static_cast<uint32_t>(joints[i].parent)]);
        boneOf[i] = skeletons.AddBone(&joints[i].name, parentId);
    }
}

// The weights of a vertex that lie inside the weight table and name a joint.
template <typename F>
void ForEachWeight(const Md5Mesh& mesh, const Md5Vertex& vertex, size_t jointCount, F visit)
{
    const int64_t count = static_cast<int64_t>(mesh.weights.size());
    // Clamping keeps the range inside the table: with 10 weights, first 8 and count 5 visit
    // weights 8 and 9, and a negative count visits none. The sum is taken in 64 bits because two
    // large 32-bit values from the file could overflow.
    int64_t begin = std::clamp<int64_t>(vertex.firstWeight, 0, count);
    int64_t end = std::clamp<int64_t>(int64_t{vertex.firstWeight} + vertex.weightCount, begin, count);
    for (int64_t w = begin; w < end; ++w) {
        const Md5Weight& weight = mesh.weights[static_cast<size_t>(w)];
        if (weight.joint >= 0 && static_cast<size_t>(weight.joint) < jointCount)
            visit(weight);
    }
}

// Writes one mesh block's vertices from firstVertex on and its triangles from index on; a
// triangle naming a vertex outside its mesh is left out. The record budget keeps every vertex
// number within 32 bits.
void WriteMeshPart(MeshWriter& writer, const Md5Mesh& mesh, uint32_t firstVertex, uint32_t& index,
                   std::span<const Matrix43> bind)
{
    std::vector<Vector3> positions(mesh.vertices.size());
    std::vector<Vector3> normals(mesh.vertices.size());
    std::vector<BoneInfluence> pairs;
    for (size_t k = 0; k < mesh.vertices.size(); ++k) {
        const Md5Vertex& vertex = mesh.vertices[k];
        pairs.clear();
        ForEachWeight(mesh, vertex, bind.size(), [&](const Md5Weight& weight) {
            const Vector3 at = {weight.position[0], weight.position[1], weight.position[2]};
            // Each weight holds the vertex in its joint's own frame, so the position is the sum of
            // the bind-transformed points scaled by bias. The biases are used as read and are not
            // normalized here.
            positions[k] += TransformPoint(at, bind[static_cast<size_t>(weight.joint)]) * weight.bias;
            pairs.push_back({static_cast<uint32_t>(weight.joint), weight.bias});
        });
        uint32_t v = firstVertex + static_cast<uint32_t>(k);
        writer.SetTexCoord(v, vertex.u, vertex.v);
        writer.SetPosition(v, positions[k]);
        if (!pairs.empty())
            writer.SetInfluences(v, pairs);
    }
    const uint32_t first = index;
    uint32_t written = 0;
    for (const Md5Triangle& triangle : mesh.triangles) {
        const uint32_t* c = triangle.corners;
        // The test against the mesh's own vertices guards the positions and normals indexed below;
        // the one against the writer matters when it holds fewer vertices than were requested.
        bool inside = std::all_of(c, c + 3, [&](uint32_t corner) {
            return corner < mesh.vertices.size() && uint64_t{firstVertex} + corner < writer.VertexCount();
        });
        if (!inside || index + 3 > writer.IndexCount())
            continue;
        for (uint32_t k = 0; k < 3; ++k)
            writer.SetIndex(index++, firstVertex + c[k]);
        // The face normal is scaled to unit length before it is added, so large and small
        // triangles count equally. Faces with normals (0,0,1) and (1,0,0) give a shared vertex
        // about (0.707, 0, 0.707).
        Vector3 face = Normalize(Cross(positions[c[1]] - positions[c[0]], positions[c[2]] - positions[c[0]]));
        for (uint32_t k = 0; k < 3; ++k)
            normals[c[k]] += face;
        ++written;
    }
    // Normals can be written only once all triangles have added their share.
    for (size_t k = 0; k < mesh.vertices.size(); ++k)
        writer.SetNormal(firstVertex + static_cast<uint32_t>(k), Normalize(normals[k]));
    // The corners are already numbered across the whole mesh, hence the full vertex range. The
    // start counts indices while the length counts triangles, without those left out.
    writer.AddSubset(0, 0, writer.VertexCount(), first, written);
}

} // namespace

int32_t LoadMd5Mesh(const LoadContext& context, const char* name, const uint8_t* bytes, uint32_t size,
                    LoadError& error)
{
    Scene* stores = context.stores;
    Md5Text text;
    Md5MeshFile file;
    if (stores == nullptr || name == nullptr) {
        error.Refuse(LOAD_NO_ROOM, "no renderer stores to load the model into");
        return -1;
    }
    if (!text.Load(bytes, size, error) || !ReadMd5MeshFile(text, file, error))
        return -1;
    PtrArray<std::string> animationFiles;
    animationFiles.Init();
    animationFiles.SetGrowthStep(MD5_ANIMATION_LIST_STEP);
    FindAnimationFiles(context.fileSystem, name, animationFiles);

    SkeletonTable& skeletons = stores->skeletons;
    // The files are listed beforehand because the animation capacity is fixed here: one for the
    // bind pose plus one per file, so 3 files ask for 4.
    int32_t skeleton = skeletons.Create(static_cast<uint32_t>(file.joints.size()),
                                        std::min(animationFiles.count + 1, MD5_ANIMATION_LIMIT));
    std::vector<Matrix43> bind;
    // Every joint is mirrored here, unlike in LoadMd5Anim, which mirrors roots only: these
    // matrices map straight into the model's space without going through a parent.
    for (const Md5Joint& joint : file.joints)
        bind.push_back(Md5JointMatrix(joint.position, joint.orientation, true));
    int32_t model = BuildMd5Mesh(context, skeleton, file.joints, file.meshes, bind, error);
    if (model < 0) {
        error.Refuse(LOAD_NO_ROOM, "the model table is full");
        // BuildMd5Mesh does not release the skeleton when it fails; that is left to this caller.
        skeletons.Free(skeleton);
        return -1;
    }
    // Without a skeleton the model remains as a plain mesh, and the animation files found are not
    // read.
    if (skeleton < 0)
        return model;
    BoneAccumulators accumulators;
    // Reads the vertices back from the stores, so it must follow BuildMd5Mesh; the bone tips are
    // then computed from what it accumulated.
    skeletons.AccumulateVertexOffsets(*stores->models.Get(model), stores->meshes, bind, accumulators);
    skeletons.ComputeBoneTips(skeleton, bind, accumulators);
    ShortString bindPoseName;
    ShortString::Assign(bindPoseName, MD5_BIND_POSE_NAME, 255);
    skeletons.AddFrame(skeletons.AddAnimation(skeleton, &bindPoseName, 1), bind);

    for (uint32_t i = 0; i < animationFiles.count; ++i) {
        const std::string& path = *animationFiles.items[i];
        uint32_t animationSize = 0;
        std::unique_ptr<uint8_t[]> animation = context.fileSystem->ReadWholeFile(path, &animationSize);
        if (!animation)
            continue;
        // A fresh error per file keeps a failed animation from failing the model: its reason
        // reaches the caller as a warning and the loop continues.
        LoadError animationError;
        LoadMd5Anim(context, path.c_str(), animation.get(), animationSize, skeleton, animationError);
        error.WarnAbout(path.c_str(), animationError);
    }
    return model;
}


int32_t BuildMd5Mesh(const LoadContext& context, int32_t skeleton, std::span<const Md5Joint> joints,
                     std::span<const Md5Mesh> meshes, std::span<const Matrix43> bind, LoadError& error)
{
    Scene* stores = context.stores;
    if (stores == nullptr)
        return -1;
    // A negative skeleton is allowed; the model is then built without bones.
    if (skeleton >= 0)
        AddBones(stores->skeletons, skeleton, joints);
    int32_t model = ClaimModel(*stores, MD5_MODEL_NAME, skeleton);
    if (model < 0)
        return -1;
    uint64_t vertexTotal = 0;
    uint64_t indexTotal = 0;
    for (const Md5Mesh& mesh : meshes) {
        vertexTotal += mesh.vertices.size();
        indexTotal += 3 * mesh.triangles.size();
    }
    // Totals are summed in 64 bits and held at the 32-bit limit, as a plain cast would turn
    // 4294967302 into 6.
    auto count = [](uint64_t total) { return static_cast<uint32_t>(std::min<uint64_t>(total, UINT32_MAX)); };
    MeshWriter writer(*stores, HAND_OVER_SKINNED_SHADER, count(vertexTotal), count(indexTotal), count(meshes.size()),
                      HAND_OVER_SKINNED_ELEMENTS);
    // From here on the claimed model is returned even if its mesh cannot be made, so a valid index
    // does not prove that there is geometry.
    if (writer.MeshIndex() < 0)
        return model;
    if (!writer.Writable()) {
        // The mesh was claimed but never attached to the model, so it has to be freed here.
        stores->meshes.Free(writer.MeshIndex());
        return model;
    }
    uint32_t firstVertex = 0;
    uint32_t index = 0;
    for (const Md5Mesh& mesh : meshes) {
        WriteMeshPart(writer, mesh, firstVertex, index, bind);
        // Advances by the block's full vertex count, whatever triangles were dropped: after a
        // block of 100 vertices, corner 7 of the next becomes 107. The index position is advanced
        // inside WriteMeshPart, by written triangles only.
        firstVertex += static_cast<uint32_t>(mesh.vertices.size());
    }
    if (!writer.Attach(model))
        error.Warn("the renderer's tables hold only part of the %u vertices and %u triangles", writer.VertexCount(),
                   writer.IndexCount() / 3);
    return model;
}

