/*
 * Turns a NOD file into one skinned mesh whose materials come from NAM text files or Targa
 * pictures. ReadNodFile lays out the file's tables and cuts their counts to the records present;
 * the NodFile accessors then read from the caller's bytes, which must outlive it.
 * CollectNodMaterials gives each distinct name used by the groups a material, and BuildNodMesh
 * writes the vertices in file order and gathers the triangles into one subset per material. The
 * model is claimed before the materials are sought, so a later failure is a warning and its index
 * is still returned.
 */
#include "model/nod_model.h"

#include "foundation/bounded_string.h"
#include "foundation/text_reader.h"
#include "image/image.h"
#include "image/texture_cache.h"
#include "image/tga.h"
#include "model/clean_path.h"
#include "model/front_mount_path.h"
#include "model/hand_over.h"
#include "model/map_roots.h"
#include "model/model_stores.h"
#include "model/record_fields.h"
#include "platform/real_file.h"
#include "platform/real_path.h"
#include "vfs/file_system.h"
#include "vfs/text_file.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>

namespace {

constexpr uint32_t NOD_VERSION = 7;
// Room for the version and the material count, four bytes each; the names start right after them.
constexpr uint32_t NOD_SMALLEST_FILE = 8;
constexpr uint64_t NOD_NAMES_OFFSET = 8;
constexpr uint64_t NOD_MATERIAL_COUNT_OFFSET = 4;

// The model header, from the end of the names.
constexpr uint64_t NOD_HEADER_SIZE = 42;
// Offsets within the header. The vertex and triangle counts are signed 32-bit numbers, the other
// counts 16-bit.
constexpr uint64_t NOD_HEADER_BONES = 0;
constexpr uint64_t NOD_HEADER_EXTRAS = 2;
constexpr uint64_t NOD_HEADER_VERTICES = 4;
constexpr uint64_t NOD_HEADER_TRIANGLES = 8;
constexpr uint64_t NOD_HEADER_GROUPS = 12;
constexpr uint64_t NOD_HEADER_FLAGS = 14;
constexpr uint8_t NOD_FLAG_LONG_VERTICES = 0x01;

constexpr uint64_t NOD_BONE_SIZE = 66;
constexpr uint64_t NOD_BONE_PARENT = 64;
constexpr uint64_t NOD_EXTRA_SIZE = 32;
constexpr uint32_t NOD_VERTEX_SIZE = 40;
constexpr uint32_t NOD_LONG_VERTEX_SIZE = 42;
constexpr uint64_t NOD_TRIANGLE_SIZE = 6;
constexpr uint64_t NOD_GROUP_SIZE = 28;
constexpr uint64_t NOD_GROUP_NAME = 0;
// A group stores only how many triangles and vertices it has. Where they start is the sum over the
// groups before it, which GroupRuns adds up.
constexpr uint64_t NOD_GROUP_TRIANGLES = 16;
constexpr uint64_t NOD_GROUP_VERTICES = 18;

// The vertex record.
constexpr uint32_t NOD_VERTEX_POSITION = 0;
constexpr uint32_t NOD_VERTEX_NORMAL = 12;
constexpr uint32_t NOD_VERTEX_U = 24;
constexpr uint32_t NOD_VERTEX_V = 28;
constexpr uint32_t NOD_VERTEX_WEIGHT = 32;
constexpr uint32_t NOD_VERTEX_BONE = 36;

constexpr char NOD_MODEL_NAME[] = "Redemption";
constexpr char NOD_TEXTURE_EXTENSION[] = ".tga";
constexpr char NOD_NAM_EXTENSION[] = ".nam";
constexpr char NOD_LIT_SHADER[] = "ps20_LitGeneric";
constexpr char NOD_FULL_BRIGHT_SHADER[] = "ps20_Tex0FullBright";

// The order matters: folders are tried from first to last below each root and the first match
// wins. The "." stands for the root itself.
constexpr const char* NOD_MATERIAL_FOLDERS[] = {
    "3d/Materials",     "Materials/Prague",   "Materials/Vienna",  ".",
    "Materials/London", "Materials/New_York", "Materials/General",
};

constexpr char NAM_DELIMITERS[] = " \t";
// Characters without the closing zero, for which the buffer in NamSettings has one more.
constexpr uint32_t NAM_TEXTURE_LIMIT = 31;

enum NamEffect : uint8_t {
    NAM_ADD_BLEND,
    NAM_FULLY_LIT,
    NAM_MASKED,
    NAM_ONE_SIDED,
    NAM_PASS,
    NAM_TEXTURE,
    NAM_TWO_SIDED,
};

struct NamKeyword {
    const char* keyword;
    NamEffect effect;
};

// Spelled in lower case because LoadNamMaterial has the lines tokenized in lower case and the
// comparison is exact.
constexpr NamKeyword NAM_KEYWORDS[] = {
    {"addblend", NAM_ADD_BLEND}, {"fullylit", NAM_FULLY_LIT}, {"masked", NAM_MASKED}, {"onesided", NAM_ONE_SIDED},
    {"pass", NAM_PASS},          {"texture", NAM_TEXTURE},    {"twosided", NAM_TWO_SIDED},
};

// What a NAM file says; later lines override earlier ones.
struct NamSettings {
    uint32_t blendMode = BLEND_MODE_OPAQUE;
    bool twoSided = false;
    bool fullyLit = false;
    // Still empty after the last line means that the file is refused.
    char texture[NAM_TEXTURE_LIMIT + 1] = {};
};

// The file's (x, y, z) in the renderer's axes.
Vector3 RendererAxes(const Vector3& v)
{
    // For example, (1, 2, 3) becomes (-1, 3, -2). The change mirrors space and so turns the
    // winding of triangles, which BuildNodMesh answers by reversing their corners.
    return {-v.x, v.z, -v.y};
}

// The records of a table at offset that lie inside the file, at most declared.
uint32_t RecordsInside(uint64_t offset, uint64_t declared, uint64_t recordSize, uint32_t size)
{
    // The subtraction below is unsigned and would wrap for a table past the end. With 900 bytes
    // left and 40-byte records, 30 declared records become 22; a partial one at the end does not
    // count.
    if (offset >= size)
        return 0;
    return static_cast<uint32_t>(std::min(declared, (size - offset) / recordSize));
}

// weight x 255 + 0.5, truncated, kept to a byte.
uint8_t WeightByte(float weight)
{
    float scaled = weight * 255.0f + 0.5f;
    // Written as a negated comparison so that NaN also gives 0; converting NaN to an integer is
    // undefined.
    if (!(scaled > 0.0f))
        return 0;
    return scaled >= 255.0f ? 255 : static_cast<uint8_t>(scaled);
}

// Lower-cased up to the first zero, at most 32 characters: two names match when their keys do.
std::string NameKey(const char* name)
{
    std::string key(name, strnlen(name, NOD_NAME_SIZE));
    for (char& c : key)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return key;
}

// root '/' folder '/' name, or folder '/' name relative to the current folder without a root;
// false when it does not fit a path buffer.
bool FolderPath(char (&path)[PATH_CAPACITY], const std::string& root, const char* folder, const char* name)
{
    bool whole = root.empty() ? FormatPath(path, "%s/%s", folder, name)
                              : FormatPath(path, "%s/%s/%s", root.c_str(), folder, name);
    CleanPath(path);
    return whole;
}

// The roots as a warning names them: "redemption or redemption/Resources.nob".
std::string RootsText(std::span<const std::string> roots)
{
    std::string text;
    for (const std::string& root : roots)
        text += (text.empty() ? "" : " or ") + (root.empty() ? std::string("the current folder") : root);
    return text;
}

// Cuts at the last dot, so "3d/Materials/arm.tga" with ".nam" becomes "3d/Materials/arm.nam". A
// path without a dot has the extension appended.
void ReplaceExtension(char (&path)[PATH_CAPACITY], const char* extension)
{
    char* dot = std::strrchr(path, '.');
    if (dot != nullptr)
        *dot = '\0';
    AppendBounded(path, PATH_CAPACITY - 1, extension);
}

// The cached Targa of a path, or the file read through the FileSystem and decoded; -1 when
// neither exists. diskOnly: a file that is not on disk is not read. A file that is there but
// is refused is a warning.
int32_t FindTarga(const LoadContext& context, const char* path, bool diskOnly, LoadError& error)
{
    TextureCache* cache = context.textures;
    if (cache == nullptr || context.fileSystem == nullptr)
        return -1;
    // The path is the cache key, so a picture loaded earlier is returned before the disk is looked
    // at, even with diskOnly.
    int32_t handle = cache->HashName(path);
    if (cache->Find(handle) != nullptr)
        return handle;
    if (diskOnly && !platform::IsFile(path))
        return -1;
    uint32_t size = 0;
    std::unique_ptr<uint8_t[]> bytes = context.fileSystem->ReadWholeFile(path, &size);
    if (!bytes)
        return -1;
    // Collects the decoder's complaints apart from the caller's error, to be passed on as a
    // warning under the picture's path.
    LoadError picture;
    handle = LoadIntoCache(DecodeTga, context, path, bytes.get(), size, picture);
    error.WarnAbout(path, picture);
    return handle;
}

// A material drawing the texture with linear filtering; the picture becomes a texture first.
int32_t TexturedMaterial(const LoadContext& context, const char* pixelShader, int32_t texture)
{
    // The stores must not be null; both callers test this first.
    Scene& stores = *context.stores;
    if (TextureCache* cache = context.textures) {
        if (Image* image = cache->Find(texture))
            image->Upload();
    }
    int32_t material = stores.materials.Append(stores.shaders.Find(pixelShader, SHADER_PIXEL_BASE));
    // The checker texture keeps its own filters, so the texture goes in first.
    stores.materials.SetStageTexture(material, 0, texture);
    stores.materials.SetStageFilters(material, 0, TEXF_LINEAR, TEXF_LINEAR, TEXF_LINEAR);
    return material;
}

// Applies the line that the reader has just tokenized, with the keyword in token 0. A line changes
// only what its keyword stands for: "onesided" after "masked" takes back the two sides but leaves
// the alpha test. An unknown keyword is a warning and changes nothing.
void ApplyNamLine(TextReader& reader, uint32_t line, NamSettings& settings, LoadError& error)
{
    std::string_view keyword = reader.Token(0);
    const NamKeyword* row = std::find_if(std::begin(NAM_KEYWORDS), std::end(NAM_KEYWORDS),
                                         [keyword](const NamKeyword& k) { return keyword == k.keyword; });
    if (row == std::end(NAM_KEYWORDS)) {
        error.WarnAtLine(line, "the keyword %s is not known", reader.Token(0));
        return;
    }
    switch (row->effect) {
    case NAM_ADD_BLEND:
        settings.blendMode = BLEND_MODE_ADDITIVE;
        settings.twoSided = true;
        break;
    case NAM_FULLY_LIT:
        settings.fullyLit = true;
        break;
    case NAM_MASKED:
        settings.blendMode = BLEND_MODE_ALPHA_TEST;
        settings.twoSided = true;
        break;
    case NAM_ONE_SIDED:
        settings.twoSided = false;
        break;
    case NAM_PASS:
        // A pass line has its texture in the third token, a texture line in the second.
        CopyBounded(settings.texture, NAM_TEXTURE_LIMIT, reader.Token(2));
        break;
    case NAM_TEXTURE:
        CopyBounded(settings.texture, NAM_TEXTURE_LIMIT, reader.Token(1));
        break;
    case NAM_TWO_SIDED:
        settings.twoSided = true;
        break;
    }
}

// Writes one vertex with at most two bones: its own with the stored weight and that bone's parent
// with the rest. A weight of 0.75 gives the bytes 191 and 64. The vertex must lie below both the
// file's and the mesh's count, as BuildNodMesh sees to.
void WriteVertex(const NodFile& file, MeshWriter& mesh, uint32_t vertex)
{
    const uint8_t* record = file.bytes + file.verticesOffset + uint64_t{vertex} * file.vertexStride;
    mesh.SetPosition(vertex, RendererAxes(ReadVector3(record + NOD_VERTEX_POSITION)));
    mesh.SetNormal(vertex, RendererAxes(ReadVector3(record + NOD_VERTEX_NORMAL)));
    // V is negated here, while U is taken as it stands.
    mesh.SetTexCoord(vertex, ReadF32(record + NOD_VERTEX_U), -ReadF32(record + NOD_VERTEX_V));
    float weight = ReadF32(record + NOD_VERTEX_WEIGHT);
    uint8_t bone = record[NOD_VERTEX_BONE];
    uint8_t indices[4] = {bone, 0, 0, 0};
    uint8_t weights[4] = {WeightByte(weight), 0, 0, 0};
    uint8_t parent = 0;
    // A bone outside the bone table has no parent to share the rest of the weight with.
    if (weight < 1.0f && file.BoneParent(bone, parent)) {
        indices[1] = parent;
        weights[1] = WeightByte(1.0f - weight);
    }
    mesh.SetBlendBytes(vertex, indices, weights);
}

// The groups of each material, in group order, with the first vertex and first triangle of
// every group (the sums over the groups before it).
struct NodGroupRuns {
    // Indexed like the list of materials; the values are group numbers.
    std::vector<std::vector<uint32_t>> groupsOfMaterial;
    // Indexed by group number, and filled for groups without a material too.
    std::vector<uint64_t> firstVertex;
    std::vector<uint64_t> firstTriangle;
};

// Makes one pass over the groups with running sums: groups of 10, 20 and 5 vertices start at
// vertices 0, 10 and 30.
NodGroupRuns GroupRuns(const NodFile& file, std::span<const NodMaterial> materials)
{
    // Uses the same key as CollectNodMaterials, so a group finds its entry even when the upper and
    // lower case of the names differ.
    std::unordered_map<std::string, uint32_t> entryOf;
    for (uint32_t i = 0; i < materials.size(); ++i)
        entryOf.emplace(NameKey(materials[i].name), i);
    NodGroupRuns runs;
    runs.groupsOfMaterial.resize(materials.size());
    runs.firstVertex.resize(file.groupCount);
    runs.firstTriangle.resize(file.groupCount);
    uint64_t vertex = 0;
    uint64_t triangle = 0;
    for (uint32_t g = 0; g < file.groupCount; ++g) {
        runs.firstVertex[g] = vertex;
        runs.firstTriangle[g] = triangle;
        // The sums grow before the name is tested, because a group without a material still
        // occupies its vertices and triangles; skipping it here would shift the groups after it.
        vertex += file.GroupVertices(g);
        triangle += file.GroupTriangles(g);
        const char* name = file.GroupName(g);
        if (name == nullptr)
            continue;
        auto entry = entryOf.find(NameKey(name));
        if (entry != entryOf.end())
            runs.groupsOfMaterial[entry->second].push_back(g);
    }
    return runs;
}

} // namespace

// Null when the group or its material index lies outside its table. Otherwise it points into the
// file's bytes at a field of NOD_NAME_SIZE, so readers must stop at that length and not rely on a
// closing zero.
const char* NodFile::GroupName(uint32_t group) const
{
    if (group >= groupCount)
        return nullptr;
    int32_t index = ReadI32(bytes + groupsOffset + group * NOD_GROUP_SIZE + NOD_GROUP_NAME);
    if (index < 0 || static_cast<uint32_t>(index) >= materialCount)
        return nullptr;
    return reinterpret_cast<const char*>(bytes + namesOffset + uint64_t{NOD_NAME_SIZE} * static_cast<uint32_t>(index));
}

// A group outside the table counts as empty.
uint16_t NodFile::GroupTriangles(uint32_t group) const
{
    return group < groupCount ? ReadU16(bytes + groupsOffset + group * NOD_GROUP_SIZE + NOD_GROUP_TRIANGLES) : 0;
}

uint16_t NodFile::GroupVertices(uint32_t group) const
{
    return group < groupCount ? ReadU16(bytes + groupsOffset + group * NOD_GROUP_SIZE + NOD_GROUP_VERTICES) : 0;
}

// Sets parent only on true; WriteVertex relies on the result before it uses the value.
bool NodFile::BoneParent(uint32_t bone, uint8_t& parent) const
{
    if (bone >= boneCount)
        return false;
    parent = bytes[bonesOffset + bone * NOD_BONE_SIZE + NOD_BONE_PARENT];
    return true;
}

// Accepts a file on its version and smallest size alone: tables that are cut short only lower the
// counts. On false the file is left empty. Offsets are worked out from the declared counts and not
// the lowered ones, so that a table is never looked for at a place that depends on where the file
// ends.
bool ReadNodFile(const uint8_t* bytes, uint32_t size, NodFile& file)
{
    file = NodFile{};
    if (bytes == nullptr || size < NOD_SMALLEST_FILE || ReadU32(bytes) != NOD_VERSION)
        return false;
    file.bytes = bytes;
    uint64_t declaredNames = ReadU32(bytes + NOD_MATERIAL_COUNT_OFFSET);
    file.namesOffset = NOD_NAMES_OFFSET;
    file.materialCount = RecordsInside(NOD_NAMES_OFFSET, declaredNames, NOD_NAME_SIZE, size);
    // The header follows all declared names. Three names of 32 bytes put it at 8 + 96 = 104. The
    // 64-bit sum cannot wrap, so a huge count ends up past the size and is caught below.
    uint64_t header = NOD_NAMES_OFFSET + NOD_NAME_SIZE * declaredNames;
    // Without a whole model header every other table is empty.
    if (header + NOD_HEADER_SIZE > size)
        return true;
    const uint8_t* h = bytes + header;
    uint64_t bones = ReadU16(h + NOD_HEADER_BONES);
    uint64_t extras = ReadU16(h + NOD_HEADER_EXTRAS);
    // Negative counts become zero before widening; as unsigned numbers they would throw off the
    // offsets of the tables that follow.
    uint64_t vertices = static_cast<uint64_t>(std::max(ReadI32(h + NOD_HEADER_VERTICES), 0));
    uint64_t triangles = static_cast<uint64_t>(std::max(ReadI32(h + NOD_HEADER_TRIANGLES), 0));
    uint64_t groups = ReadU16(h + NOD_HEADER_GROUPS);
    // Long records carry two bytes of no known meaning after the 40 that are read.
    file.vertexStride = (h[NOD_HEADER_FLAGS] & NOD_FLAG_LONG_VERTICES) != 0 ? NOD_LONG_VERTEX_SIZE : NOD_VERTEX_SIZE;

    // The tables follow one another: bones, extras, vertices, triangles, groups. With the header
    // at 104, two bones and one extra, the bones start at 146 and the vertices at 146 + 132 + 32 =
    // 310.
    file.bonesOffset = header + NOD_HEADER_SIZE;
    file.boneCount = RecordsInside(file.bonesOffset, bones, NOD_BONE_SIZE, size);
    // The extras are stepped over and not read, but their size has to be counted to find the
    // vertices.
    file.verticesOffset = file.bonesOffset + bones * NOD_BONE_SIZE + extras * NOD_EXTRA_SIZE;
    file.vertexCount = RecordsInside(file.verticesOffset, vertices, file.vertexStride, size);
    file.trianglesOffset = file.verticesOffset + vertices * file.vertexStride;
    file.triangleCount = RecordsInside(file.trianglesOffset, triangles, NOD_TRIANGLE_SIZE, size);
    file.groupsOffset = file.trianglesOffset + triangles * NOD_TRIANGLE_SIZE;
    file.groupCount = RecordsInside(file.groupsOffset, groups, NOD_GROUP_SIZE, size);
    return true;
}

int32_t LoadNodModel(const LoadContext& context, const char* name, const uint8_t* bytes, uint32_t size,
                     LoadError& error)
{
    Scene* stores = context.stores;
    NodFile file;
    if (stores == nullptr) {
        error.Refuse(LOAD_NO_ROOM, "no renderer stores to load the model into");
        return -1;
    }
    if (!ReadNodFile(bytes, size, file)) {
        error.Refuse(LOAD_NOT_RECOGNISED, "not a Redemption NOD file (expected version %u and at least %u bytes)",
                     NOD_VERSION, NOD_SMALLEST_FILE);
        return -1;
    }
    // From here on the model index is returned whatever happens; without materials or a mesh the
    // model stays claimed with nothing attached.
    int32_t model = ClaimModel(*stores, NOD_MODEL_NAME, -1);
    if (model < 0) {
        error.Refuse(LOAD_NO_ROOM, "the model table is full");
        return -1;
    }
    std::vector<NodMaterial> materials =
        CollectNodMaterials(context, file, NodMaterialRoots(context, name != nullptr ? name : ""), error);
    if (materials.empty()) {
        error.Warn("no group of the file names a material of its %u", file.materialCount);
        return model;
    }
    // Sized for the triangles that the file holds. BuildNodMesh may write fewer, since it drops
    // those it cannot use.
    MeshWriter mesh(*stores, HAND_OVER_SKINNED_SHADER, file.vertexCount, 3 * file.triangleCount,
                    static_cast<uint32_t>(materials.size()), HAND_OVER_SKINNED_ELEMENTS);
    if (mesh.MeshIndex() < 0 || !BuildNodMesh(file, mesh, materials)) {
        error.Warn("the renderer cannot take a mesh of %u vertices and %u triangles", file.vertexCount,
                   file.triangleCount);
        // Attach is not reached on this path, so the model never refers to the mesh and it has to
        // be given back here.
        if (mesh.MeshIndex() >= 0)
            stores->meshes.Free(mesh.MeshIndex());
        return model;
    }
    mesh.Attach(model);
    return model;
}


// Lists the names in the order in which groups first use them, leaving out names that no group
// uses. The first loop only lists, the second loads, so a material shared by many groups is sought
// once.
std::vector<NodMaterial> CollectNodMaterials(const LoadContext& context, const NodFile& file,
                                             std::span<const std::string> roots, LoadError& error)
{
    std::vector<NodMaterial> materials;
    std::unordered_map<std::string, size_t> listed;
    for (uint32_t g = 0; g < file.groupCount; ++g) {
        const char* name = file.GroupName(g);
        if (name == nullptr)
            continue;
        // For a name already listed, emplace changes nothing and entry leads to the earlier place;
        // for a new one it holds the place that emplace_back is about to fill.
        auto [entry, added] = listed.emplace(NameKey(name), materials.size());
        if (added) {
            materials.emplace_back();
            std::memcpy(materials.back().name, name, NOD_NAME_SIZE);
        }
        ++materials[entry->second].groupCount;
    }
    for (NodMaterial& material : materials) {
        char fileName[PATH_CAPACITY];
        bool whole = FormatPath(fileName, "%s%s", material.name, NOD_TEXTURE_EXTENSION);
        // A file name that does not fit the buffer gets the default material without a search.
        material.material = whole ? FindNodMaterial(context, roots, fileName, error) : 0;
    }
    return materials;
}


// The order is the order of search: the folder derived from the model's path comes before the
// front mount path. The list is never empty, and an empty string in it means the current folder,
// as FolderPath and RootsText take it.
std::vector<std::string> NodMaterialRoots(const LoadContext& context, std::string_view modelPath)
{
    std::vector<std::string> roots;
    // In one spelling, so that a model's own pack file counts once.
    std::string game = platform::HostSpelling(NodGameFolder(modelPath));
    if (!game.empty())
        roots.push_back(game);
    std::string front = platform::HostSpelling(FrontMountPath(context.fileSystem));
    if (!front.empty() && !platform::EqualsIgnoreCase(front, game))
        roots.push_back(front);
    // Without either, the names are looked for from the current folder.
    if (roots.empty())
        roots.emplace_back();
    return roots;
}

// Goes root by root and folder by folder, trying the NAM file before the Targa in each. A Targa in
// an earlier folder therefore wins over a NAM file in a later one. The result is never negative:
// 0, the default material, stands for failure.
int32_t FindNodMaterial(const LoadContext& context, std::span<const std::string> roots, const char* fileName,
                        LoadError& error)
{
    if (context.stores == nullptr || fileName == nullptr)
        return 0;
    for (const std::string& root : roots) {
        for (const char* folder : NOD_MATERIAL_FOLDERS) {
            char candidate[PATH_CAPACITY];
            if (!FolderPath(candidate, root, folder, fileName))
                continue;
            ReplaceExtension(candidate, NOD_NAM_EXTENSION);
            // A NAM file on disk ends the search even when it is refused; the default material is
            // then used and no later folder is tried.
            if (platform::IsFile(candidate)) {
                LoadError nam;
                int32_t material = LoadNamMaterial(context, roots, candidate, nam);
                error.WarnAbout(candidate, nam);
                return material < 0 ? 0 : material;
            }
            ReplaceExtension(candidate, NOD_TEXTURE_EXTENSION);
            // With diskOnly false the Targa may come from wherever the FileSystem reads, whereas
            // the NAM file above must be on disk.
            int32_t texture = FindTarga(context, candidate, false, error);
            if (texture != -1)
                return TexturedMaterial(context, NOD_LIT_SHADER, texture);
        }
    }
    error.Warn("no NAM or Targa file for the material %s in any material folder below %s", fileName,
               RootsText(roots).c_str());
    return 0;
}


// Reads all lines before looking for the texture, because a later line may name another one. On
// failure the error is refused and the result is -1, which FindNodMaterial turns into the default
// material.
int32_t LoadNamMaterial(const LoadContext& context, std::span<const std::string> roots, const char* path,
                        LoadError& error)
{
    Scene* stores = context.stores;
    TextReader reader;
    // The file system must be tested before LoadTextFile, whose argument dereferences it.
    if (stores == nullptr || path == nullptr || context.fileSystem == nullptr ||
        !LoadTextFile(*context.fileSystem, reader, path, COMMENT_SEMICOLON)) {
        error.Refuse(LOAD_MISSING, "the NAM file cannot be read");
        return -1;
    }
    NamSettings settings;
    for (uint32_t line = 0; line < reader.LineCount(); ++line) {
        if (reader.Tokenize(line, NAM_DELIMITERS, CASE_LOWER) > 0)
            ApplyNamLine(reader, line, settings, error);
    }
    if (settings.texture[0] == '\0') {
        error.Refuse(LOAD_DAMAGED, "the NAM file names no texture");
        return -1;
    }
    // The texture is sought through all roots and folders again, not just beside the NAM file, and
    // only as a file on disk or a picture already in the cache.
    for (const std::string& root : roots) {
        for (const char* folder : NOD_MATERIAL_FOLDERS) {
            char candidate[PATH_CAPACITY];
            if (!FolderPath(candidate, root, folder, settings.texture))
                continue;
            int32_t texture = FindTarga(context, candidate, true, error);
            if (texture == -1)
                continue;
            // The fullylit setting only picks the shader; sides and blending are set on the
            // material once it exists.
            int32_t material =
                TexturedMaterial(context, settings.fullyLit ? NOD_FULL_BRIGHT_SHADER : NOD_LIT_SHADER, texture);
            stores->materials.SetFlag(material, MAT_TWO_SIDED, settings.twoSided);
            stores->materials.SetBlendMode(material, settings.blendMode);
            return material;
        }
    }
    error.Refuse(LOAD_MISSING, "no material folder below %s holds the texture %s", RootsText(roots).c_str(),
                 settings.texture);
    return -1;
}


// The file stores triangles group by group, and groups of one material may lie apart; here they
// are gathered so that a material draws one unbroken run of indices. The materials must be those
// collected from the same file. False only when the mesh cannot be written.
bool BuildNodMesh(const NodFile& file, MeshWriter& mesh, std::span<const NodMaterial> materials)
{
    if (!mesh.Writable())
        return false;
    uint32_t vertexCount = std::min(file.vertexCount, mesh.VertexCount());
    for (uint32_t v = 0; v < vertexCount; ++v)
        WriteVertex(file, mesh, v);
    NodGroupRuns runs = GroupRuns(file, materials);
    // Runs on across the materials. A dropped triangle does not advance it, so the runs have no
    // gaps and each subset starts where the one before ended.
    uint32_t index = 0;
    for (size_t m = 0; m < materials.size(); ++m) {
        uint32_t first = index;
        uint32_t written = 0;
        for (uint32_t g : runs.groupsOfMaterial[m]) {
            uint64_t firstVertex = runs.firstVertex[g];
            for (uint64_t t = runs.firstTriangle[g]; t < runs.firstTriangle[g] + file.GroupTriangles(g); ++t) {
                // Group counts may add up to more triangles than the table or the index buffer
                // holds; the rest of the group is then left out.
                if (t >= file.triangleCount || index + 3 > mesh.IndexCount())
                    break;
                // Corners are numbered from the group's first vertex: in a group starting at
                // vertex 30, the stored corners 0, 1, 2 are written as 32, 31, 30.
                const uint8_t* corners = file.bytes + file.trianglesOffset + t * NOD_TRIANGLE_SIZE;
                // Reversed: the file's winding is the mirror of the renderer's.
                const uint64_t triangle[3] = {ReadU16(corners + 4) + firstVertex, ReadU16(corners + 2) + firstVertex,
                                              ReadU16(corners) + firstVertex};
                // All three corners are tested before any index is written, so a triangle is
                // either written whole or not at all.
                if (std::any_of(std::begin(triangle), std::end(triangle),
                                [vertexCount](uint64_t vertex) { return vertex >= vertexCount; }))
                    continue;
                for (uint64_t vertex : triangle)
                    mesh.SetIndex(index++, static_cast<uint32_t>(vertex));
                ++written;
            }
        }
        // Added even when no triangle was written, so that subsets and materials stay in step.
        mesh.AddSubset(materials[m].material, 0, vertexCount, first, written);
    }
    return true;
}
