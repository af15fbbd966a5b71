#include "model/x_reader.h"

#include "foundation/bounded_string.h"
#include "foundation/text_reader.h"
#include "image/image_dispatch.h"
#include "image/texture_cache.h"
#include "image/tga.h"
#include "model/hand_over.h"
#include "model/model_stores.h"
#include "platform/message_sink.h"
#include "platform/real_path.h"
#include "vfs/file_system.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <strings.h>
#include <unordered_map>
#include <vector>

namespace {

constexpr char X_SIGNATURE[] = "xof 0303txt 0032";
constexpr uint32_t X_SIGNATURE_SIZE = 16;
constexpr std::string_view X_HEADER_TOKENS[] = {"xof", "0303txt", "0032"};

// The other forms of DirectX files, by the four characters after the magic and the version.
constexpr char X_MAGIC[] = "xof ";
constexpr uint32_t X_MAGIC_SIZE = 4;
constexpr uint32_t X_FORM_OFFSET = 8;
constexpr uint32_t X_FORM_SIZE = 4;

struct XFormRow {
    const char* form;
    const char* what;
};

constexpr XFormRow X_UNREAD_FORMS[] = {
    {"bin ", "a binary DirectX file"},
    {"tzip", "a compressed DirectX file"},
    {"bzip", "a compressed binary DirectX file"},
};
constexpr char X_ONLY_TEXT[] = "only .x text files are read";

// A keyword line is split on blanks and lower-cased; a data line is split on blanks and list
// punctuation as it stands.
constexpr char X_KEYWORD_DELIMITERS[] = " \t";
constexpr char X_DATA_DELIMITERS[] = " \t;,";
constexpr char X_MATERIAL_COUNT_DELIMITERS[] = " \t;,{";
constexpr char X_FILE_NAME_DELIMITERS[] = " \t;";
constexpr char X_REFERENCE_DELIMITERS[] = " \t{};";
constexpr char X_BLOCK_MARKS[] = "{};";

constexpr uint32_t X_MATRIX_STACK_DEPTH = 32;
constexpr uint32_t X_MATRIX_VALUES = 16;
// Face colour, power, specular and emissive colour come before a Material's textures.
constexpr uint32_t X_MATERIAL_VALUE_LINES = 5;
constexpr uint32_t X_EFFECT_HEADER_LINES = 2;
// nMaxSkinWeightsPerVertex, nMaxSkinWeightsPerFace, nBones.
constexpr uint32_t X_SKIN_HEADER_LINES = 3;
constexpr uint32_t X_INFLUENCES_PER_VERTEX = 4;
constexpr size_t X_TEXTURE_NAME_LIMIT = PATH_CAPACITY - 1;
constexpr uint32_t X_VERTEX_COLOUR = 0xFFFFFFFF;
constexpr float X_WEIGHT_SCALE = 255.0f;
constexpr char X_PIXEL_SHADER[] = "ps20_LitGeneric";

constexpr char X_SKINNED_SHADER[] = "vs20_SkinnedLitGeneric";
constexpr char X_TEXTURED_SHADER[] = "vs20_LitGeneric";
constexpr char X_LIT_SHADER[] = "vs20_LitUntextured";
constexpr char X_PLAIN_SHADER[] = "vs20_Untextured";

struct XFace {
    int64_t corners[3] = {};
};

struct XTexCoord {
    float u = 0.0f;
    float v = 0.0f;
};

struct XSkinRecord {
    uint32_t count = 0;
    uint16_t bones[X_INFLUENCES_PER_VERTEX] = {};
    float weights[X_INFLUENCES_PER_VERTEX] = {};
};

// What is known of the mesh being read; emptied when it is built and when the next one begins.
struct XMeshState {
    std::vector<Vector3> positions;
    std::vector<Vector3> normals;
    std::vector<XTexCoord> texCoords;
    std::vector<XFace> faces;
    // Without a material list the whole mesh is drawn with the default material.
    bool hasMaterialList = false;
    uint64_t materialCount = 0;
    std::vector<int64_t> faceMaterials;
    // The list's materials in order: those defined in it and those it names.
    std::vector<int32_t> listMaterials;
    bool hasSkin = false;
    std::vector<XSkinRecord> skin;
    uint32_t bonesRead = 0;
};

// An unreadable number is 0, as atof and atoi give it.
float ParseFloat(const char* token)
{
    if (*token == '+')
        ++token;
    float value = 0.0f;
    std::from_chars(token, token + std::strlen(token), value);
    return value;
}

int64_t ParseInteger(const char* token)
{
    if (*token == '+')
        ++token;
    int64_t value = 0;
    if (std::from_chars(token, token + std::strlen(token), value).ec == std::errc::result_out_of_range)
        return *token == '-' ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
    return value;
}

uint64_t ParseCount(const char* token)
{
    return static_cast<uint64_t>(std::max<int64_t>(ParseInteger(token), 0));
}

uint8_t WeightByte(float weight)
{
    return static_cast<uint8_t>(std::min(weight * X_WEIGHT_SCALE + 0.5f, X_WEIGHT_SCALE));
}

// The name up to and including its last separator among the first 260 characters.
std::string FolderOf(const char* name)
{
    std::string_view path(name, strnlen(name, PATH_CAPACITY));
    size_t separator = path.find_last_of("/\\");
    return separator == std::string_view::npos ? std::string() : std::string(path.substr(0, separator + 1));
}

// The part of a name after its last separator.
std::string FileNameOf(const std::string& name)
{
    size_t separator = name.find_last_of("/\\");
    return separator == std::string::npos ? name : name.substr(separator + 1);
}

// A path from a root or a drive letter, as exporters write where they read a texture from.
bool IsAbsoluteName(const std::string& name)
{
    return (!name.empty() && platform::IsSeparator(name[0])) ||
           (name.size() >= 2 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':');
}

// Where a Material's texture is looked for, in order: a relative name below the model's folder;
// an absolute one as it stands when it is a path of this host, then by its file name beside
// the model.
std::vector<std::string> TexturePaths(const std::string& folder, const std::string& name)
{
    if (!IsAbsoluteName(name))
        return {folder + name};
    std::vector<std::string> paths;
    if (std::filesystem::path(platform::HostSpelling(name)).is_absolute())
        paths.push_back(name);
    paths.push_back(folder + FileNameOf(name));
    return paths;
}

class XFileReader {
public:
    XFileReader(const LoadContext& context, const char* name, LoadError& error)
        : context(context), stores(*context.stores), name(name), error(error)
    {
    }

    int32_t Load(const uint8_t* bytes, uint32_t size);

private:
    struct KeywordRow {
        std::string_view keyword;
        void (XFileReader::*read)();
    };
    static const KeywordRow KEYWORDS[];

    bool HasHeaderLine();
    uint32_t CountMeshes();
    void ReadTemplates();

    // Line primitives. The cursor never passes the line count; past the last line there are
    // no tokens.
    uint32_t Tokens(uint64_t line, const char* delimiters, uint32_t caseMode);
    uint32_t KeywordTokens(uint64_t line) { return Tokens(line, X_KEYWORD_DELIMITERS, CASE_LOWER); }
    uint32_t DataTokens(uint64_t line) { return Tokens(line, X_DATA_DELIMITERS, CASE_KEEP); }
    void Advance(uint64_t lines) { cursor = static_cast<uint32_t>(std::min<uint64_t>(cursor + lines, lineCount)); }
    void Expect();
    void SkipBlock();
    // Whether a line names a block: a name, then an opening brace, on the line before any
    // closing brace or semicolon, or first on the next line that holds anything.
    bool OpensBlock(uint64_t line);
    // A line "{ Name }"; its name is then the only token.
    bool IsReference(uint64_t line);
    // Data blocks end by passing over the line after them, where the writer leaves a blank
    // line or a brace; other exporters begin the next block there, which is kept.
    void KeepNextBlock();
    // Takes n items from the non-empty data lines at the cursor on; take(tokens) says whether
    // a line gives one. On success the cursor is on the line after the last item.
    template <typename Take>
    bool ReadItems(uint64_t n, Take take);
    // The lists and counts below name what they read, for the warning when the text holds
    // less; a count without a name is optional and passes silently.
    bool ReadVectors(uint64_t n, std::vector<Vector3>& vectors, const char* what);
    bool ReadTexCoords(uint64_t n, std::vector<XTexCoord>& pairs, const char* what);
    bool ReadFaces(uint64_t n, std::vector<XFace>* faces, const char* what);
    bool ReadCountLine(uint64_t& count, const char* what = nullptr);
    void WarnShortList(uint32_t line, uint64_t n, const char* what);
    bool ReadMatrix(Matrix43& matrix);

    // Keyword handlers.
    void EnterBlock() { ++depth; }
    void LeaveBlock();
    void EnterFrame();
    void SkipAnimationKey();
    void ReadFrameMatrix();
    void EnterMesh();
    void ReadMesh();
    void ReadNormals();
    void ReadTextureCoords();
    void ReadMaterialList();
    void ReadMaterial();
    void ReadReference();
    void ReadSkinHeader();
    void ReadSkinWeights();
    void WalkFrames();

    void SkipEffectInstance();
    bool ReadTextureFileName(std::string& fileName);
    int32_t AppendMaterial(const std::string* fileName);
    int32_t LoadMaterialTexture(const std::string& fileName);
    int32_t DecodeMaterialTexture(const std::string& path, const uint8_t* bytes, uint32_t size);

    void BuildMesh();
    const char* VertexShader() const;
    void WriteVertices(MeshWriter& writer);
    void WriteInfluences(MeshWriter& writer, uint32_t v);
    void WriteIndices(MeshWriter& writer);
    int32_t SubsetMaterial(uint32_t m) const;
    const Matrix43& FrameMatrix() const;

    const LoadContext& context;
    Scene& stores;
    const char* name;
    LoadError& error;
    TextReader text;
    uint32_t lineCount = 0;
    uint32_t cursor = 0;
    int32_t model = -1;
    std::string textureFolder;
    int64_t depth = 0;
    std::array<Matrix43, X_MATRIX_STACK_DEPTH> stack;
    // Set by a skin header: the next frame starts a walk that keeps nothing.
    bool skinnedFrames = false;
    XMeshState mesh;
    // Materials by their lower-cased names, for the references of material lists.
    std::unordered_map<std::string, int32_t> namedMaterials;
};

const XFileReader::KeywordRow XFileReader::KEYWORDS[] = {
    {"animationset", &XFileReader::EnterBlock},
    {"animation", &XFileReader::EnterBlock},
    {"animationkey", &XFileReader::SkipAnimationKey},
    {"frame", &XFileReader::EnterFrame},
    {"frametransformmatrix", &XFileReader::ReadFrameMatrix},
    {"mesh", &XFileReader::EnterMesh},
    {"meshnormals", &XFileReader::ReadNormals},
    {"meshtexturecoords", &XFileReader::ReadTextureCoords},
    {"meshmateriallist", &XFileReader::ReadMaterialList},
    {"material", &XFileReader::ReadMaterial},
    {"skinweights", &XFileReader::ReadSkinWeights},
    {"xskinmeshheader", &XFileReader::ReadSkinHeader},
    {"template", &XFileReader::SkipBlock},
    {"vertexduplicationindices", &XFileReader::SkipBlock},
    {"xfileversion", &XFileReader::SkipBlock},
    {"}", &XFileReader::LeaveBlock},
};

int32_t XFileReader::Load(const uint8_t* bytes, uint32_t size)
{
    text.LoadMemory(reinterpret_cast<const char*>(bytes), size, COMMENT_SLASHES);
    lineCount = text.LineCount();
    int32_t result = -1;
    if (!HasHeaderLine()) {
        error.Refuse(LOAD_NOT_RECOGNISED, "line 1: the header is not \"%s\"", X_SIGNATURE);
    } else {
        model = ClaimModel(stores, name, -1, CountMeshes());
        if (model >= 0) {
            textureFolder = FolderOf(name);
            ReadTemplates();
        } else {
            error.Refuse(LOAD_NO_ROOM, "the model table is full");
        }
        result = model;
    }
    text.Release();
    return result;
}

bool XFileReader::HasHeaderLine()
{
    if (KeywordTokens(0) < std::size(X_HEADER_TOKENS))
        return false;
    for (uint32_t i = 0; i < std::size(X_HEADER_TOKENS); ++i) {
        if (text.Token(i) != X_HEADER_TOKENS[i])
            return false;
    }
    return true;
}

// Every data line is taken for the start of a block and skipped with it, so files of other
// layouts may count fewer meshes than the second pass meets.
uint32_t XFileReader::CountMeshes()
{
    uint32_t meshes = 0;
    for (cursor = 1; cursor < lineCount; Advance(1)) {
        if (KeywordTokens(cursor) == 0)
            continue;
        std::string_view keyword = text.Token(0);
        if (keyword == "frame" || keyword == "mesh") {
            meshes += keyword == "mesh" ? 1 : 0;
            Expect();
        } else if (keyword != "}") {
            SkipBlock();
        }
    }
    return meshes;
}

void XFileReader::ReadTemplates()
{
    depth = 0;
    stack.fill(Matrix43::Identity());
    skinnedFrames = false;
    for (cursor = 1; cursor < lineCount; Advance(1)) {
        if (KeywordTokens(cursor) == 0)
            continue;
        std::string_view keyword = text.Token(0);
        auto row = std::find_if(std::begin(KEYWORDS), std::end(KEYWORDS),
                                [keyword](const KeywordRow& candidate) { return candidate.keyword == keyword; });
        if (row != std::end(KEYWORDS))
            (this->*row->read)();
        else if (keyword.starts_with('{'))
            ReadReference();
        else if (OpensBlock(cursor))
            SkipBlock();
    }
}

uint32_t XFileReader::Tokens(uint64_t line, const char* delimiters, uint32_t caseMode)
{
    if (line >= lineCount)
        return 0;
    return text.Tokenize(static_cast<uint32_t>(line), delimiters, caseMode);
}

// Moves to the first line from the cursor on that holds a brace or a semicolon, where a block
// is expected to open or close; without one the cursor ends past the text.
void XFileReader::Expect()
{
    while (cursor < lineCount && std::strpbrk(text.Line(cursor), X_BLOCK_MARKS) == nullptr)
        ++cursor;
}

// Stops on the line of the brace that closes the first block opened from the cursor on, or
// past the text.
void XFileReader::SkipBlock()
{
    uint64_t open = 0;
    for (; cursor < lineCount; ++cursor) {
        for (const char* c = text.Line(cursor); *c != '\0'; ++c) {
            if (*c == '{') {
                ++open;
            } else if (*c == '}' && open > 0) {
                if (open == 1)
                    return;
                --open;
            }
        }
    }
}

bool XFileReader::OpensBlock(uint64_t line)
{
    if (line >= lineCount)
        return false;
    const char* start = text.Line(static_cast<uint32_t>(line));
    start += std::strspn(start, " \t");
    if (std::isalpha(static_cast<unsigned char>(*start)) == 0 && *start != '_')
        return false;
    if (const char* mark = std::strpbrk(start, X_BLOCK_MARKS))
        return *mark == '{';
    // Or the brace alone on the next line that holds anything.
    for (uint64_t at = line + 1; at < lineCount; ++at) {
        const char* next = text.Line(static_cast<uint32_t>(at));
        next += std::strspn(next, " \t");
        if (*next != '\0')
            return *next == '{';
    }
    return false;
}

bool XFileReader::IsReference(uint64_t line)
{
    if (line >= lineCount)
        return false;
    std::string_view raw = text.Line(static_cast<uint32_t>(line));
    size_t open = raw.find_first_not_of(" \t");
    return open != std::string_view::npos && raw[open] == '{' && raw.find('}', open) != std::string_view::npos &&
           Tokens(line, X_REFERENCE_DELIMITERS, CASE_LOWER) == 1;
}

void XFileReader::KeepNextBlock()
{
    if (cursor > 0 && (OpensBlock(cursor) || IsReference(cursor)))
        --cursor;
}

template <typename Take>
bool XFileReader::ReadItems(uint64_t n, Take take)
{
    // Every item needs a line of its own.
    if (n > lineCount - cursor) {
        cursor = lineCount;
        return false;
    }
    uint64_t taken = 0;
    for (; taken < n && cursor < lineCount; ++cursor) {
        uint32_t tokens = DataTokens(cursor);
        if (tokens > 0 && take(tokens))
            ++taken;
    }
    return taken == n;
}

void XFileReader::WarnShortList(uint32_t line, uint64_t n, const char* what)
{
    error.WarnAtLine(line, "fewer %s than the %llu counted", what, static_cast<unsigned long long>(n));
}

bool XFileReader::ReadVectors(uint64_t n, std::vector<Vector3>& vectors, const char* what)
{
    uint32_t start = cursor;
    vectors.clear();
    bool read = ReadItems(n, [this, &vectors](uint32_t) {
        vectors.push_back({ParseFloat(text.Token(0)), ParseFloat(text.Token(1)), ParseFloat(text.Token(2))});
        return true;
    });
    if (!read) {
        vectors.clear();
        WarnShortList(start, n, what);
    }
    return read;
}

bool XFileReader::ReadTexCoords(uint64_t n, std::vector<XTexCoord>& pairs, const char* what)
{
    uint32_t start = cursor;
    pairs.clear();
    bool read = ReadItems(n, [this, &pairs](uint32_t tokens) {
        if (tokens != 2)
            return false;
        pairs.push_back({ParseFloat(text.Token(0)), ParseFloat(text.Token(1))});
        return true;
    });
    if (!read) {
        pairs.clear();
        WarnShortList(start, n, what);
    }
    return read;
}

// Every face is the triangle of its first three indices; token 0, its index count, is not
// looked at. Without a list the faces are only passed over.
bool XFileReader::ReadFaces(uint64_t n, std::vector<XFace>* faces, const char* what)
{
    uint32_t start = cursor;
    bool read = ReadItems(n, [this, faces](uint32_t) {
        if (faces != nullptr)
            faces->push_back({{ParseInteger(text.Token(1)), ParseInteger(text.Token(2)), ParseInteger(text.Token(3))}});
        return true;
    });
    if (!read) {
        if (faces != nullptr)
            faces->clear();
        WarnShortList(start, n, what);
    }
    return read;
}

// A data line holding nothing but a count; the cursor moves past it.
bool XFileReader::ReadCountLine(uint64_t& count, const char* what)
{
    if (DataTokens(cursor) != 1) {
        if (what != nullptr)
            error.WarnAtLine(std::min(cursor, lineCount - 1), "%s missing", what);
        return false;
    }
    count = ParseCount(text.Token(0));
    Advance(1);
    return true;
}

// The 16 values of the first non-empty data line after the block's opening; missing values
// repeat the line's last one.
bool XFileReader::ReadMatrix(Matrix43& matrix)
{
    Expect();
    Advance(1);
    while (cursor < lineCount && DataTokens(cursor) == 0)
        ++cursor;
    bool found = cursor < lineCount;
    if (found) {
        float values[X_MATRIX_VALUES];
        for (uint32_t i = 0; i < X_MATRIX_VALUES; ++i)
            values[i] = ParseFloat(text.Token(i));
        // The fourth column is left out: frames are affine.
        for (uint32_t row = 0; row < 4; ++row) {
            for (uint32_t column = 0; column < 3; ++column)
                matrix.m[row][column] = values[row * 4 + column];
        }
    }
    Advance(1);
    Expect();
    return found;
}

void XFileReader::LeaveBlock()
{
    if (!mesh.positions.empty() && !mesh.faces.empty())
        BuildMesh();
    --depth;
}

void XFileReader::EnterFrame()
{
    if (skinnedFrames)
        WalkFrames();
    else
        ++depth;
}

void XFileReader::SkipAnimationKey()
{
    SkipBlock();
    Advance(1);
    Expect();
}

// Frames nested deeper than the stack, or met outside any frame, keep no matrix.
void XFileReader::ReadFrameMatrix()
{
    uint32_t line = cursor;
    Matrix43 local;
    if (!ReadMatrix(local))
        error.WarnAtLine(line, "frame matrix missing");
    else if (depth >= static_cast<int64_t>(X_MATRIX_STACK_DEPTH))
        error.WarnAtLine(line, "frames nest deeper than %u; the matrix is not applied", X_MATRIX_STACK_DEPTH);
    else if (depth >= 1)
        stack[depth] = Matrix43::Multiply(stack[depth - 1], local);
}

const Matrix43& XFileReader::FrameMatrix() const
{
    return stack[std::clamp<int64_t>(depth - 1, 0, X_MATRIX_STACK_DEPTH - 1)];
}

void XFileReader::EnterMesh()
{
    ReadMesh();
    ++depth;
}

void XFileReader::ReadMesh()
{
    // Whatever an unbuilt mesh left belongs to it, not to this one.
    mesh = XMeshState();
    Expect();
    Advance(1);
    uint64_t vertices = 0;
    uint64_t faceCount = 0;
    std::vector<Vector3> positions;
    std::vector<XFace> faces;
    if (!ReadCountLine(vertices, "mesh vertex count") || !ReadVectors(vertices, positions, "mesh vertices"))
        return;
    if (!ReadCountLine(faceCount, "mesh face count") || !ReadFaces(faceCount, &faces, "mesh faces"))
        return;
    mesh.positions = std::move(positions);
    mesh.faces = std::move(faces);
    KeepNextBlock();
}

// The normals' face list is passed over: each vertex takes the normal of its own index.
void XFileReader::ReadNormals()
{
    Expect();
    Advance(1);
    uint64_t count = 0;
    if (!ReadCountLine(count, "normal count") || !ReadVectors(count, mesh.normals, "normals"))
        return;
    if (ReadCountLine(count))
        ReadFaces(count, nullptr, "normal faces");
    KeepNextBlock();
}

void XFileReader::ReadTextureCoords()
{
    Expect();
    Advance(1);
    uint64_t count = 0;
    if (ReadCountLine(count, "texture coordinate count") &&
        ReadTexCoords(count, mesh.texCoords, "texture coordinate pairs"))
        KeepNextBlock();
}

void XFileReader::ReadMaterialList()
{
    mesh.hasMaterialList = true;
    mesh.listMaterials.clear();
    mesh.faceMaterials.clear();
    Advance(1);
    uint32_t start = cursor;
    while (cursor < lineCount && Tokens(cursor, X_MATERIAL_COUNT_DELIMITERS, CASE_KEEP) == 0)
        ++cursor;
    if (cursor == lineCount) {
        error.WarnAtLine(start, "material count missing");
        return;
    }
    mesh.materialCount = ParseCount(text.Token(0));
    Advance(1);
    uint64_t wanted = 0;
    if (!ReadCountLine(wanted, "face material count"))
        return;
    start = cursor;
    std::vector<int64_t> numbers;
    for (; numbers.size() < wanted && cursor < lineCount; ++cursor) {
        uint32_t tokens = DataTokens(cursor);
        for (uint32_t t = 0; t < tokens && numbers.size() < wanted; ++t)
            numbers.push_back(ParseInteger(text.Token(t)));
    }
    if (numbers.size() == wanted)
        mesh.faceMaterials = std::move(numbers);
    else
        WarnShortList(start, wanted, "face materials");
    KeepNextBlock();
}

void XFileReader::ReadMaterial()
{
    std::string materialName;
    if (text.TokenCount() > 1 && !std::string_view(text.Token(1)).starts_with('{'))
        materialName = text.Token(1);
    Expect();
    Advance(X_MATERIAL_VALUE_LINES);
    std::string fileName;
    bool named = false;
    for (; cursor < lineCount; Advance(1)) {
        if (KeywordTokens(cursor) == 0)
            continue;
        std::string_view keyword = text.Token(0);
        if (keyword.starts_with('}')) {
            Advance(1);
            KeepNextBlock();
            int32_t material = AppendMaterial(named ? &fileName : nullptr);
            if (material >= 0 && !materialName.empty())
                namedMaterials[materialName] = material;
            return;
        }
        if (keyword == "effectinstance") {
            SkipEffectInstance();
        } else if (keyword == "texturefilename") {
            // An empty name names no texture.
            named = (ReadTextureFileName(fileName) && !fileName.empty()) || named;
        }
    }
}

void XFileReader::SkipEffectInstance()
{
    Advance(X_EFFECT_HEADER_LINES);
    for (; cursor < lineCount; Advance(1)) {
        if (KeywordTokens(cursor) == 0)
            continue;
        std::string_view keyword = text.Token(0);
        if (keyword.starts_with('}'))
            return;
        if (keyword == "effectparamfloats" || keyword == "effectparamstring")
            SkipBlock();
    }
}

// Names are looked up lower-cased.
bool XFileReader::ReadTextureFileName(std::string& fileName)
{
    Expect();
    Advance(1);
    while (cursor < lineCount && Tokens(cursor, X_FILE_NAME_DELIMITERS, CASE_LOWER) == 0)
        ++cursor;
    bool found = cursor < lineCount;
    if (found)
        fileName = std::string_view(text.Token(0)).substr(0, X_TEXTURE_NAME_LIMIT);
    Advance(1);
    Expect();
    return found;
}

int32_t XFileReader::AppendMaterial(const std::string* fileName)
{
    int32_t material = stores.materials.Append(stores.shaders.Find(X_PIXEL_SHADER, SHADER_PIXEL_BASE));
    if (material < 0)
        return -1;
    if (fileName != nullptr)
        stores.materials.SetStageTexture(material, 0, LoadMaterialTexture(*fileName));
    mesh.listMaterials.push_back(material);
    return material;
}

// A reference of a material list names a material defined before; an unknown name takes the
// default material's place.
void XFileReader::ReadReference()
{
    if (!mesh.hasMaterialList || !IsReference(cursor))
        return;
    auto named = namedMaterials.find(text.Token(0));
    mesh.listMaterials.push_back(named != namedMaterials.end() ? named->second : 0);
    // Like a Material, the entry passes over the line after it: the list's closing brace.
    Advance(1);
    KeepNextBlock();
}

// The first of the texture's paths that is cached or reads; 0 (the checker texture) when none
// reads.
int32_t XFileReader::LoadMaterialTexture(const std::string& fileName)
{
    TextureCache* cache = context.textures;
    if (cache == nullptr || context.fileSystem == nullptr)
        return 0;
    std::vector<std::string> paths = TexturePaths(textureFolder, fileName);
    for (const std::string& path : paths) {
        int32_t handle = cache->HashName(path.c_str());
        if (cache->Find(handle) != nullptr)
            return handle;
        uint32_t size = 0;
        std::unique_ptr<uint8_t[]> bytes = context.fileSystem->ReadWholeFile(path, &size);
        if (bytes)
            return DecodeMaterialTexture(path, bytes.get(), size);
    }
    LoadError textureError;
    textureError.Refuse(LOAD_MISSING, "the texture cannot be read");
    error.WarnAbout(paths.back().c_str(), textureError);
    return 0;
}

// A picture that its extension names is read by that format's reader, anything else as a
// Targa file whatever its extension; -1 when it is no picture.
int32_t XFileReader::DecodeMaterialTexture(const std::string& path, const uint8_t* bytes, uint32_t size)
{
    LoadError textureError;
    int32_t handle = DetectImageType(ImageExtensionOf(path), bytes, size) != IMAGE_NONE
                         ? LoadTexture(context, path.c_str(), bytes, size, textureError)
                         : LoadIntoCache(DecodeTga, context, path.c_str(), bytes, size, textureError);
    error.WarnAbout(path.c_str(), textureError);
    return handle;
}

void XFileReader::ReadSkinHeader()
{
    mesh.bonesRead = 0;
    Expect();
    Advance(X_SKIN_HEADER_LINES + 1);
    Expect();
    mesh.hasSkin = true;
    mesh.skin.assign(mesh.positions.size(), XSkinRecord());
    skinnedFrames = true;
}

// The weights of one bone, numbered by the order of the blocks: its name line, the count, the
// vertex indices and the weights, each on a line of its own, then the offset matrix.
void XFileReader::ReadSkinWeights()
{
    Expect();
    Advance(2);
    if (DataTokens(cursor) == 1) {
        uint64_t n = std::min<uint64_t>(ParseCount(text.Token(0)), lineCount);
        uint64_t firstIndexLine = static_cast<uint64_t>(cursor) + 1;
        uint64_t firstWeightLine = firstIndexLine + n;
        for (uint64_t i = 0; i < n && firstWeightLine + i < lineCount; ++i) {
            if (DataTokens(firstIndexLine + i) != 1)
                continue;
            int64_t vertex = ParseInteger(text.Token(0));
            float weight = DataTokens(firstWeightLine + i) > 0 ? ParseFloat(text.Token(0)) : 0.0f;
            if (vertex < 0 || static_cast<uint64_t>(vertex) >= mesh.skin.size())
                continue;
            XSkinRecord& record = mesh.skin[vertex];
            if (record.count < X_INFLUENCES_PER_VERTEX) {
                record.bones[record.count] = static_cast<uint16_t>(mesh.bonesRead);
                record.weights[record.count] = weight;
                ++record.count;
            }
        }
        Advance(2 * n + 1);
        ++mesh.bonesRead;
    } else {
        error.WarnAtLine(std::min(cursor, lineCount - 1), "skin weight count missing");
    }
    Advance(1);
    Expect();
}

// After a skin header the frames only name bones: they are passed over, and with them
// everything up to the brace that closes the first one.
void XFileReader::WalkFrames()
{
    uint64_t open = 0;
    for (; cursor < lineCount; Advance(1)) {
        if (KeywordTokens(cursor) == 0)
            continue;
        std::string_view keyword = text.Token(0);
        if (keyword == "frame") {
            ++open;
        } else if (keyword == "frametransformmatrix") {
            Matrix43 dropped;
            ReadMatrix(dropped);
        } else if (keyword.starts_with('}')) {
            if (--open == 0)
                return;
        } else {
            SkipBlock();
        }
    }
}

const char* XFileReader::VertexShader() const
{
    if (mesh.hasSkin)
        return X_SKINNED_SHADER;
    if (!mesh.texCoords.empty())
        return X_TEXTURED_SHADER;
    if (!mesh.normals.empty())
        return X_LIT_SHADER;
    return X_PLAIN_SHADER;
}

// Meshes past the row that pass 1 sized are not built; a mesh without a material list is
// drawn whole with the default material.
void XFileReader::BuildMesh()
{
    if (!mesh.hasMaterialList) {
        mesh.materialCount = 1;
        mesh.faceMaterials.assign(mesh.faces.size(), 0);
    }
    const Model* entry = stores.models.Get(model);
    if (entry != nullptr && entry->InUse() && entry->rows[0].entryCount < entry->rowCapacity) {
        uint64_t indices = 3 * static_cast<uint64_t>(mesh.faces.size());
        MeshWriter writer(stores, VertexShader(),
                          static_cast<uint32_t>(std::min<uint64_t>(mesh.positions.size(), UINT32_MAX)),
                          static_cast<uint32_t>(std::min<uint64_t>(indices, UINT32_MAX)),
                          static_cast<uint32_t>(std::min<uint64_t>(mesh.materialCount, UINT32_MAX)),
                          ElementMask(ELEMENT_POSITION));
        if (writer.Writable()) {
            WriteVertices(writer);
            WriteIndices(writer);
            if (mesh.normals.empty())
                writer.ComputeNormals();
            if (!writer.Attach(model))
                error.WarnAtLine(cursor, "the renderer's tables hold only part of a mesh of %zu vertices",
                                 mesh.positions.size());
        } else {
            error.WarnAtLine(cursor, "the renderer cannot take a mesh of %zu vertices", mesh.positions.size());
            if (writer.MeshIndex() >= 0)
                stores.meshes.Free(writer.MeshIndex());
        }
    }
    mesh = XMeshState();
}

void XFileReader::WriteVertices(MeshWriter& writer)
{
    const Matrix43& frame = FrameMatrix();
    for (uint32_t v = 0; v < writer.VertexCount(); ++v) {
        writer.SetPosition(v, TransformPoint(mesh.positions[v], frame));
        writer.SetColour(v, X_VERTEX_COLOUR);
        if (v < mesh.normals.size())
            writer.SetNormal(v, Normalize(TransformPoint(mesh.normals[v], frame)));
        if (v < mesh.texCoords.size())
            writer.SetTexCoord(v, mesh.texCoords[v].u, mesh.texCoords[v].v);
        if (v < mesh.skin.size())
            WriteInfluences(writer, v);
    }
}

// Weights above 0 keep their bone's low byte, whatever their byte becomes.
void XFileReader::WriteInfluences(MeshWriter& writer, uint32_t v)
{
    const XSkinRecord& record = mesh.skin[v];
    uint8_t bones[X_INFLUENCES_PER_VERTEX] = {};
    uint8_t weights[X_INFLUENCES_PER_VERTEX] = {};
    for (uint32_t k = 0; k < X_INFLUENCES_PER_VERTEX; ++k) {
        if (record.weights[k] > 0.0f) {
            bones[k] = static_cast<uint8_t>(record.bones[k]);
            weights[k] = WeightByte(record.weights[k]);
        }
    }
    writer.SetBlendBytes(v, bones, weights);
}

// The list's material m, or the default material when the list names more materials than
// followed it.
int32_t XFileReader::SubsetMaterial(uint32_t m) const
{
    return m < mesh.listMaterials.size() ? mesh.listMaterials[m] : 0;
}

// One run of indices per material of the list, faces in file order. Faces with another
// material number, or naming a vertex the mesh does not hold, are not drawn.
void XFileReader::WriteIndices(MeshWriter& writer)
{
    uint32_t subsets = writer.SubsetCapacity();
    std::vector<uint32_t> order;
    for (uint32_t f = 0; f < mesh.faces.size() && f < mesh.faceMaterials.size(); ++f) {
        int64_t material = mesh.faceMaterials[f];
        const int64_t* corners = mesh.faces[f].corners;
        bool inside = std::all_of(corners, corners + 3, [&writer](int64_t corner) {
            return corner >= 0 && corner < static_cast<int64_t>(writer.VertexCount());
        });
        if (material >= 0 && material < static_cast<int64_t>(subsets) && inside)
            order.push_back(f);
    }
    std::stable_sort(order.begin(), order.end(), [this](uint32_t a, uint32_t b) {
        return mesh.faceMaterials[a] < mesh.faceMaterials[b];
    });
    uint32_t written = 0;
    size_t next = 0;
    for (uint32_t m = 0; m < subsets; ++m) {
        uint32_t first = written;
        for (; next < order.size() && mesh.faceMaterials[order[next]] == m; ++next) {
            if (written + 3 > writer.IndexCount())
                continue;
            for (int64_t corner : mesh.faces[order[next]].corners)
                writer.SetIndex(written++, static_cast<uint32_t>(corner));
        }
        writer.AddSubset(SubsetMaterial(m), 0, writer.VertexCount(), first, (written - first) / 3);
    }
}

} // namespace

bool IsXFile(const uint8_t* bytes, uint32_t size)
{
    return bytes != nullptr && size > X_SIGNATURE_SIZE &&
           strncasecmp(reinterpret_cast<const char*>(bytes), X_SIGNATURE, X_SIGNATURE_SIZE) == 0;
}

void ReportUnreadXForm(const char* name, const uint8_t* bytes, uint32_t size, LoadError& error)
{
    const char* header = reinterpret_cast<const char*>(bytes);
    if (name == nullptr || bytes == nullptr || size < X_SIGNATURE_SIZE ||
        strncasecmp(header, X_MAGIC, X_MAGIC_SIZE) != 0)
        return;
    for (const XFormRow& row : X_UNREAD_FORMS) {
        if (strncasecmp(header + X_FORM_OFFSET, row.form, X_FORM_SIZE) == 0) {
            char text[PATH_CAPACITY + 64];
            std::snprintf(text, sizeof text, "%s is %s: %s", name, row.what, X_ONLY_TEXT);
            platform::ShowRefusal(text);
            error.Refuse(LOAD_UNSUPPORTED, "%s: %s", row.what, X_ONLY_TEXT);
            return;
        }
    }
}

int32_t LoadXFile(const LoadContext& context, const char* name, const uint8_t* bytes, uint32_t size,
                  LoadError& error)
{
    if (context.stores == nullptr || name == nullptr) {
        error.Refuse(LOAD_NO_ROOM, "no renderer stores to load the model into");
        return -1;
    }
    if (!IsXFile(bytes, size)) {
        ReportUnreadXForm(name, bytes, size, error);
        error.Refuse(LOAD_NOT_RECOGNISED, "not a DirectX text file (expected \"%s\")", X_SIGNATURE);
        return -1;
    }
    XFileReader reader(context, name, error);
    return reader.Load(bytes, size);
}

