#include "model/vmt_material.h"

#include "foundation/bounded_string.h"
#include "foundation/text_reader.h"
#include "image/tth.h"
#include "model/load_model_file.h"
#include "model/map_roots.h"
#include "model/model_stores.h"
#include "vfs/file_system.h"

#include <string_view>

namespace {

constexpr char VMT_PIXEL_SHADER[] = "ps20_LitGeneric";
constexpr char VMT_WATER_TEXTURE[] = "water\\oilfieldwatera";
constexpr char VMT_DELIMITERS[] = " \t";

enum VmtShaderEffect : uint8_t {
    VMT_SHADER_NONE,
    VMT_SHADER_MATERIAL,
    VMT_SHADER_WATER, // a material with the water texture
};

struct VmtShaderRow {
    const char* prefix;
    VmtShaderEffect effect;
};

// Shader names by their beginning, in this order for names that share a first letter.
constexpr VmtShaderRow VMT_SHADERS[] = {
    {"cable", VMT_SHADER_MATERIAL},
    {"eyes", VMT_SHADER_MATERIAL},
    {"lightmappedgeneric", VMT_SHADER_MATERIAL},
    {"patch", VMT_SHADER_NONE}, // the block's "include" supplies the material
    {"refract", VMT_SHADER_MATERIAL},
    {"teeth", VMT_SHADER_MATERIAL},
    {"unlitgeneric", VMT_SHADER_MATERIAL},
    {"unlittwotexture", VMT_SHADER_MATERIAL},
    {"vertexlitgeneric", VMT_SHADER_MATERIAL},
    {"water", VMT_SHADER_WATER},
    {"worldvertextransition", VMT_SHADER_WATER},
};

enum VmtKeyEffect : uint8_t {
    VMT_KEY_NONE,
    VMT_KEY_ADDITIVE,
    VMT_KEY_ALPHA_TEST,
    VMT_KEY_ALPHA_BLEND,
    VMT_KEY_BASE_TEXTURE,
    VMT_KEY_NO_CULL,
    VMT_KEY_TRANSLUCENT,
};

struct VmtKeyRow {
    const char* prefix;
    VmtKeyEffect effect;
};

// Keys by their beginning; of two keys sharing a beginning the longer comes first.
constexpr VmtKeyRow VMT_KEYS[] = {
    {"$additive", VMT_KEY_ADDITIVE},
    {"$alphatest", VMT_KEY_ALPHA_TEST},
    {"$alpha", VMT_KEY_ALPHA_BLEND},
    {"$basetexture2", VMT_KEY_NONE},
    {"$basetexture", VMT_KEY_BASE_TEXTURE},
    {"$nocull", VMT_KEY_NO_CULL},
    {"$translucent", VMT_KEY_TRANSLUCENT},
};

// The roots a VMT's textures are looked for under, in order: a VMT of a map's pak finds them in
// that pak first and then in the game's VPK, as the game does; any other VMT under one root.
struct TextureRoots {
    const char* first;
    const char* fallback = nullptr;
};

template <typename Row, size_t N>
const Row* FindRow(const Row (&rows)[N], std::string_view token)
{
    for (const Row& row : rows) {
        if (token.starts_with(row.prefix))
            return &row;
    }
    return nullptr;
}

int32_t LoadVmtAtDepth(const char* firstRoot, const char* secondRoot, const char* name, uint32_t depth);
void SetTextureFromRoots(const char* textureName, const TextureRoots& roots, int32_t material);

int32_t NewMaterial(RendererStores& stores)
{
    return stores.materials.Append(stores.shaders.Find(VMT_PIXEL_SHADER, SHADER_PIXEL_BASE));
}

void ApplyKey(RendererStores& stores, VmtKeyEffect effect, TextReader& reader, const TextureRoots& roots,
              int32_t material)
{
    MaterialTable& materials = stores.materials;
    switch (effect) {
    case VMT_KEY_ADDITIVE:
        materials.SetBlendMode(material, BLEND_MODE_ADDITIVE);
        break;
    case VMT_KEY_ALPHA_TEST:
        materials.SetBlendMode(material, BLEND_MODE_ALPHA_TEST);
        break;
    case VMT_KEY_ALPHA_BLEND:
        materials.SetBlendMode(material, BLEND_MODE_ALPHA_BLEND);
        break;
    case VMT_KEY_BASE_TEXTURE:
        if (reader.TokenCount() >= 2) {
            SetTextureFromRoots(reader.Token(1), roots, material);
            materials.SetStageFilters(material, 0, TEXF_LINEAR, TEXF_LINEAR, TEXF_LINEAR);
        }
        break;
    case VMT_KEY_NO_CULL:
        materials.SetFlag(material, MAT_TWO_SIDED);
        break;
    case VMT_KEY_TRANSLUCENT:
        materials.SetFlag(material, MAT_TWO_SIDED);
        materials.SetBlendMode(material, BLEND_MODE_ALPHA_BLEND);
        break;
    case VMT_KEY_NONE:
        break;
    }
}

int32_t ParseVmtAtDepth(const uint8_t* bytes, uint32_t size, const TextureRoots& roots, uint32_t includeDepth)
{
    RendererStores* stores = CurrentModelStores();
    TextReader reader;
    if (stores == nullptr || bytes == nullptr ||
        !reader.LoadMemory(reinterpret_cast<const char*>(bytes), size, COMMENT_SLASHES))
        return -1;
    int32_t material = -1;
    int32_t depth = 0;
    for (uint32_t line = 0; line < reader.LineCount(); ++line) {
        if (reader.Tokenize(line, VMT_DELIMITERS, CASE_LOWER) == 0)
            continue;
        std::string_view token = reader.Token(0);
        if (depth == 0) {
            depth = 1;
            const VmtShaderRow* shader = FindRow(VMT_SHADERS, token);
            if (shader == nullptr || shader->effect == VMT_SHADER_NONE)
                continue;
            material = NewMaterial(*stores);
            if (shader->effect == VMT_SHADER_WATER)
                SetTextureFromRoots(VMT_WATER_TEXTURE, roots, material);
            continue;
        }
        if (token.starts_with('\\'))
            continue;
        if (token.starts_with('{')) {
            ++depth;
        } else if (token.starts_with('}')) {
            --depth;
        } else if (token == "proxies") {
            break;
        } else if (token == "include" && reader.TokenCount() >= 2) {
            const MapRoots& roots = CurrentMapRoots();
            return LoadVmtAtDepth(roots.mapPakRoot, roots.gameVpkRoot, reader.Token(1), includeDepth + 1);
        } else if (material != -1) {
            if (const VmtKeyRow* key = FindRow(VMT_KEYS, token))
                ApplyKey(*stores, key->effect, reader, roots, material);
        }
    }
    return material;
}

// Reads ROOT\materials\NAME.vmt; null when the root is empty or the file is missing.
std::unique_ptr<uint8_t[]> ReadVmt(const char* root, const char* name, uint32_t& size)
{
    FileSystem* fileSystem = FileSystem::Instance();
    char path[PATH_CAPACITY];
    if (fileSystem == nullptr || root == nullptr || root[0] == '\0' ||
        !FormatPath(path, "%s\\materials\\%s.vmt", root, name))
        return nullptr;
    CleanPath(path);
    return fileSystem->ReadWholeFile(path, &size);
}

int32_t LoadVmtAtDepth(const char* firstRoot, const char* secondRoot, const char* name, uint32_t depth)
{
    if (name == nullptr || depth > VMT_INCLUDE_DEPTH_LIMIT)
        return 0;
    uint32_t size = 0;
    TextureRoots roots = {firstRoot, secondRoot};
    std::unique_ptr<uint8_t[]> bytes = ReadVmt(firstRoot, name, size);
    if (!bytes) {
        roots = {secondRoot};
        bytes = ReadVmt(secondRoot, name, size);
    }
    if (!bytes)
        return 0;
    int32_t material = ParseVmtAtDepth(bytes.get(), size, roots, depth);
    return material == -1 ? 0 : material;
}

// The handle of a texture path: cached, or read and decoded now; 0 when that fails.
int32_t TextureHandle(TextureCache& cache, const char* path)
{
    int32_t handle = cache.HashName(path);
    if (cache.Find(handle) != nullptr)
        return handle;
    FileSystem* fileSystem = FileSystem::Instance();
    uint32_t size = 0;
    std::unique_ptr<uint8_t[]> bytes = fileSystem != nullptr ? fileSystem->ReadWholeFile(path, &size) : nullptr;
    if (!bytes)
        return 0;
    handle = LoadTth(path, bytes.get(), size);
    if (handle == -1)
        return 0;
    Image* image = cache.Find(handle);
    if (image != nullptr && image->storage == STORAGE_MEMORY)
        image->Upload();
    return handle;
}

// The handle of ROOT\materials\NAME.tth; 0 when the root is empty or the texture cannot be loaded.
int32_t TextureUnder(TextureCache& cache, const char* textureName, const char* root)
{
    char path[PATH_CAPACITY];
    if (textureName == nullptr || root == nullptr || root[0] == '\0' ||
        !FormatPath(path, "%s\\materials\\%s.tth", root, textureName))
        return 0;
    CleanPath(path);
    return TextureHandle(cache, path);
}

void SetTextureFromRoots(const char* textureName, const TextureRoots& roots, int32_t material)
{
    RendererStores* stores = CurrentModelStores();
    if (stores == nullptr)
        return;
    int32_t handle = TextureUnder(stores->textures, textureName, roots.first);
    if (handle == 0 && roots.fallback != nullptr)
        handle = TextureUnder(stores->textures, textureName, roots.fallback);
    stores->materials.SetStageTexture(material, 0, handle);
}

} // namespace

int32_t ParseVmtMaterial(const uint8_t* bytes, uint32_t size, const char* textureRoot)
{
    return ParseVmtAtDepth(bytes, size, {textureRoot}, 0);
}

int32_t LoadVmtByName(const char* firstRoot, const char* secondRoot, const char* name)
{
    return LoadVmtAtDepth(firstRoot, secondRoot, name, 0);
}

void SetMaterialTexture(const char* textureName, const char* textureRoot, int32_t material)
{
    SetTextureFromRoots(textureName, {textureRoot}, material);
}
