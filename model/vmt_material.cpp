/*
 * Turns the text of a VMT file into one material of the context's stores. ParseVmtAtDepth takes
 * the first line with a token as the shader and later ones as keys, which ApplyKey puts on the
 * material; an include hands the whole job to FollowInclude, which comes back through
 * LoadVmtAtDepth one level deeper. Textures pass through SetTextureFromRoots, TextureUnder and
 * TextureHandle, where the cache is asked before the file system. The parser returns -1 when the
 * text supplies no material, which loading by name turns into 0.
 */
#include "model/vmt_material.h"

#include "foundation/bounded_string.h"
#include "foundation/text_reader.h"
#include "image/texture_cache.h"
#include "image/tth.h"
#include "model/clean_path.h"
#include "model/map_roots.h"
#include "model/model_stores.h"
#include "vfs/file_system.h"

#include <string>
#include <string_view>

namespace {

constexpr char VMT_PIXEL_SHADER[] = "ps20_LitGeneric";
constexpr char VMT_WATER_TEXTURE[] = "water/oilfieldwatera";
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
    // Marks a key that is recognised in order to be ignored, so that it does not fall through to a
    // shorter prefix.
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

// Takes the first row whose prefix begins the token, so the order of a table decides: "$alphatest"
// would be caught by "$alpha", and "$basetexture2" by "$basetexture", if the shorter rows came
// first.
template <typename Row, size_t N>
const Row* FindRow(const Row (&rows)[N], std::string_view token)
{
    for (const Row& row : rows) {
        if (token.starts_with(row.prefix))
            return &row;
    }
    return nullptr;
}

// Declared ahead because FollowInclude and LoadVmtAtDepth reach each other by way of the parser.
int32_t LoadVmtAtDepth(const LoadContext& context, const char* firstRoot, const char* secondRoot, const char* name,
                       uint32_t depth, LoadError& error);
void SetTextureFromRoots(const LoadContext& context, const char* textureName, const TextureRoots& roots,
                         int32_t material, LoadError& error);

int32_t NewMaterial(Scene& stores)
{
    // Whatever shader the text names, the material is made with this one pixel shader; the name
    // decides whether a material is made and whether it starts with the water texture.
    return stores.materials.Append(stores.shaders.Find(VMT_PIXEL_SHADER, SHADER_PIXEL_BASE));
}

// Acts on a key's presence; the base texture alone reads a value after it. The material must
// already exist, which the parser ensures by not calling this while its index is -1.
void ApplyKey(const LoadContext& context, VmtKeyEffect effect, TextReader& reader, uint32_t line,
              const TextureRoots& roots, int32_t material, LoadError& error)
{
    MaterialTable& materials = context.stores->materials;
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
            // The texture's trouble is gathered apart so that it can be passed on as a warning
            // with this line's number; the material itself is kept.
            LoadError texture;
            SetTextureFromRoots(context, reader.Token(1), roots, material, texture);
            error.WarnAtLineAbout(line, texture);
            materials.SetStageFilters(material, 0, TEXF_LINEAR, TEXF_LINEAR, TEXF_LINEAR);
        } else {
            error.WarnAtLine(line, "%s names no texture", reader.Token(0));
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

// An include stands for the whole material. What went wrong in the included files is this
// file's warnings, at the include's line for the first file.
int32_t FollowInclude(const LoadContext& context, const char* name, uint32_t line, uint32_t includeDepth,
                      LoadError& error)
{
    static const MapRoots NO_ROOTS;
    const MapRoots& roots = context.mapRoots != nullptr ? *context.mapRoots : NO_ROOTS;
    LoadError included;
    // The include is looked for under the map's roots, not those of the including file. A failed
    // include comes back as 0, not -1, so the including text then yields material 0.
    int32_t material = LoadVmtAtDepth(context, roots.mapPakRoot, roots.gameVpkRoot, name, includeDepth + 1, included);
    // Deeper levels hand their messages up without a line of their own; the outermost text adds
    // the line of its include.
    if (includeDepth == 0)
        error.WarnAtLineAbout(line, included);
    else
        error.Adopt(included);
    return material;
}

int32_t ParseVmtAtDepth(const LoadContext& context, const uint8_t* bytes, uint32_t size, const TextureRoots& roots,
                        uint32_t includeDepth, LoadError& error)
{
    Scene* stores = context.stores;
    TextReader reader;
    if (stores == nullptr || bytes == nullptr ||
        !reader.LoadMemory(reinterpret_cast<const char*>(bytes), size, COMMENT_SLASHES)) {
        error.Refuse(LOAD_MISSING, "no VMT text, or no renderer stores to make its material in");
        return -1;
    }
    int32_t material = -1;
    int32_t depth = 0;
    // Kept as text and not reported at once, because an include further down may still supply the
    // material.
    std::string noMaterial = "the text names no shader";
    for (uint32_t line = 0; line < reader.LineCount(); ++line) {
        if (reader.Tokenize(line, VMT_DELIMITERS, CASE_LOWER) == 0)
            continue;
        std::string_view token = reader.Token(0);
        if (depth == 0) {
            // The shader line itself sets depth to 1, so a balanced block goes to 2 and back to 1,
            // and no line after it is mistaken for the shader.
            depth = 1;
            const VmtShaderRow* shader = FindRow(VMT_SHADERS, token);
            if (shader == nullptr)
                noMaterial = "line " + std::to_string(line + 1) + ": the shader " + reader.Token(0) + " is not known";
            else if (shader->effect == VMT_SHADER_NONE)
                noMaterial = "line " + std::to_string(line + 1) + ": " + reader.Token(0) + " without an include";
            // Reading goes on without a material: key lines are passed over, but a later include
            // can still supply one.
            if (shader == nullptr || shader->effect == VMT_SHADER_NONE)
                continue;
            material = NewMaterial(*stores);
            // Set before the keys are read, so that a $basetexture further down replaces it.
            if (shader->effect == VMT_SHADER_WATER)
                SetTextureFromRoots(context, VMT_WATER_TEXTURE, roots, material, error);
            continue;
        }
        if (token.starts_with('\\'))
            continue;
        if (token.starts_with('{')) {
            ++depth;
        } else if (token.starts_with('}')) {
            --depth;
        } else if (token == "proxies") {
            // Nothing is read from the proxies block on; what the material holds by then stands.
            break;
        } else if (token == "include" && reader.TokenCount() >= 2) {
            // Returns at once: lines after the include are not read, and the result is the
            // included file's.
            return FollowInclude(context, reader.Token(1), line, includeDepth, error);
        } else if (material != -1) {
            if (const VmtKeyRow* key = FindRow(VMT_KEYS, token))
                ApplyKey(context, key->effect, reader, line, roots, material, error);
        }
    }
    if (material == -1)
        error.Refuse(LOAD_UNSUPPORTED, "%s", noMaterial.c_str());
    return material;
}

// Reads ROOT/materials/NAME.vmt; null when the root is empty or the file is missing.
std::unique_ptr<uint8_t[]> ReadVmt(FileSystem* fileSystem, const char* root, const char* name, uint32_t& size)
{
    char path[PATH_CAPACITY];
    if (fileSystem == nullptr || root == nullptr || root[0] == '\0' ||
        !FormatPath(path, "%s/materials/%s.vmt", root, name))
        return nullptr;
    CleanPath(path);
    return fileSystem->ReadWholeFile(path, &size);
}

int32_t LoadVmtAtDepth(const LoadContext& context, const char* firstRoot, const char* secondRoot, const char* name,
                       uint32_t depth, LoadError& error)
{
    if (name == nullptr)
        return 0;
    // The outermost file has depth 0. The limit ends the recursion when files include each other
    // in a circle, which would otherwise go on until the stack ran out.
    if (depth > VMT_INCLUDE_DEPTH_LIMIT) {
        error.Refuse(LOAD_DAMAGED, "materials include one another more than %u deep", VMT_INCLUDE_DEPTH_LIMIT);
        return 0;
    }
    uint32_t size = 0;
    // Textures are looked for where the VMT was found: a hit under the first root keeps the second
    // as fallback, while a hit under the second searches that one alone.
    TextureRoots roots = {firstRoot, secondRoot};
    std::unique_ptr<uint8_t[]> bytes = ReadVmt(context.fileSystem, firstRoot, name, size);
    if (!bytes) {
        roots = {secondRoot};
        bytes = ReadVmt(context.fileSystem, secondRoot, name, size);
    }
    if (!bytes) {
        error.Refuse(LOAD_MISSING, "no material %s.vmt under the roots", name);
        return 0;
    }
    int32_t material = ParseVmtAtDepth(context, bytes.get(), size, roots, depth, error);
    return material == -1 ? 0 : material;
}

// The handle of a texture path: cached, or read and decoded now; 0 when that fails.
int32_t TextureHandle(const LoadContext& context, const char* path, LoadError& error)
{
    // The cache must not be null here; SetTextureFromRoots checks it before coming this way.
    TextureCache& cache = *context.textures;
    int32_t handle = cache.HashName(path);
    if (cache.Find(handle) != nullptr)
        return handle;
    uint32_t size = 0;
    std::unique_ptr<uint8_t[]> bytes =
        context.fileSystem != nullptr ? context.fileSystem->ReadWholeFile(path, &size) : nullptr;
    if (!bytes) {
        error.Refuse(LOAD_MISSING, "the texture %s cannot be read", path);
        return 0;
    }
    LoadError picture;
    handle = LoadIntoCache(DecodeTth, context, path, bytes.get(), size, picture);
    if (picture.Failed())
        error.Refuse(picture.code, "the texture %s: %s", path, picture.text.c_str());
    if (handle == -1)
        return 0;
    Image* image = cache.Find(handle);
    // A picture still held in memory is uploaded before its handle is given out.
    if (image != nullptr && image->storage == STORAGE_MEMORY)
        image->Upload();
    return handle;
}

// The handle of ROOT/materials/NAME.tth; 0 when the root is empty or the texture cannot be loaded.
int32_t TextureUnder(const LoadContext& context, const char* textureName, const char* root, LoadError& error)
{
    char path[PATH_CAPACITY];
    if (textureName == nullptr || root == nullptr || root[0] == '\0' ||
        !FormatPath(path, "%s/materials/%s.tth", root, textureName)) {
        error.Refuse(LOAD_MISSING, "no root to look for the texture %s under", textureName != nullptr ? textureName : "");
        return 0;
    }
    CleanPath(path);
    return TextureHandle(context, path, error);
}

// A texture under neither root leaves the checker texture, and why the first root's was not
// taken is a warning.
void SetTextureFromRoots(const LoadContext& context, const char* textureName, const TextureRoots& roots,
                         int32_t material, LoadError& error)
{
    Scene* stores = context.stores;
    if (stores == nullptr || context.textures == nullptr)
        return;
    LoadError first;
    int32_t handle = TextureUnder(context, textureName, roots.first, first);
    // A handle of 0 stands for failure, and just then is the second root tried. Its own error is
    // dropped: the message kept is the first root's.
    if (handle == 0 && roots.fallback != nullptr) {
        LoadError fallback;
        handle = TextureUnder(context, textureName, roots.fallback, fallback);
    }
    if (handle == 0 && first.Failed())
        error.Warn("%s", first.text.c_str());
    // Stage 0 is set even when nothing was found, since handle 0 is the checker texture.
    stores->materials.SetStageTexture(material, 0, handle);
}

} // namespace

// Looks for textures under one root with no fallback. Unlike LoadVmtByName, this returns -1 when
// the text supplies no material.
int32_t ParseVmtMaterial(const LoadContext& context, const uint8_t* bytes, uint32_t size, const char* textureRoot,
                         LoadError& error)
{
    return ParseVmtAtDepth(context, bytes, size, {textureRoot}, 0, error);
}


// Starts at include depth 0. A result of 0 means that the file was not found or gave no material,
// with the reason in error unless name is null.
int32_t LoadVmtByName(const LoadContext& context, const char* firstRoot, const char* secondRoot, const char* name,
                      LoadError& error)
{
    return LoadVmtAtDepth(context, firstRoot, secondRoot, name, 0, error);
}


// Sets a texture without a VMT, looking under one root; a texture that cannot be loaded is a
// warning, not a failure.
void SetMaterialTexture(const LoadContext& context, const char* textureName, const char* textureRoot,
                        int32_t material, LoadError& error)
{
    SetTextureFromRoots(context, textureName, {textureRoot}, material, error);
}

