/*
 * Loads a Quake 3 map (IBSP, version 46) whose lumps are read as separate files below the .bsp
 * path, and turns it into one world model plus instances of the models its entities place. The
 * loader checks the header bytes, reads the lumps, and gathers the drawn faces into one surface
 * per shader. Each surface is given its material before the geometry is built, because the builder
 * receives the surfaces as they stand then. Entities come last, and a prop that fails to load does
 * not fail the map. The summary function shares the same reading steps but only counts, without
 * touching the renderer stores. All lump views point into buffers owned by the lumps object, so
 * that object must outlive every use of them.
 */
#include "model/quake3_map.h"

#include "foundation/little_endian.h"
#include "foundation/text_reader.h"
#include "model/hand_over.h"
#include "model/load_model_file.h"
#include "model/map_geometry_builder.h"
#include "model/map_props.h"
#include "model/model_stores.h"
#include "model/record_fields.h"
#include "model/texture_search.h"
#include "platform/real_path.h"
#include "vfs/file_system.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

constexpr char QUAKE3_IDENT[] = "IBSP";
constexpr uint32_t QUAKE3_VERSION = 46;
// Four bytes of ident and four of version, the least that IsQuake3MapHeader reads.
constexpr uint32_t QUAKE3_HEADER_MINIMUM = 8;

constexpr char QUAKE3_ENTITY_LUMP[] = "Entities.txt";
constexpr char QUAKE3_SHADER_LUMP[] = "Shaders.bin";
constexpr char QUAKE3_VERTEX_LUMP[] = "Vertices.bin";
constexpr char QUAKE3_MESH_VERTEX_LUMP[] = "MeshVertices.bin";
constexpr char QUAKE3_FACE_LUMP[] = "Faces.bin";
constexpr char QUAKE3_BSP_EXTENSION[] = ".bsp";
constexpr char QUAKE3_MAPS_FOLDER[] = "maps";

// A shader record is 64 bytes of name, then the surface flags at 64 and 4 more bytes that are not
// read here.
constexpr uint32_t SHADER_BYTES = 72;
constexpr uint32_t SHADER_NAME_SIZE = 64;
constexpr uint32_t SHADER_FLAGS = 64;
// A mask: either bit alone is enough for ReadShaders to mark the shader as not drawn.
constexpr int32_t SURFACE_NOT_DRAWN = 0x4 | 0x80; // sky, nodraw
// Compared with a lower-cased name, so it must itself stay in lower case and keep its closing
// slash.
constexpr std::string_view TOOL_SHADER_FOLDER = "textures/common/";

// Byte offsets in a vertex record: position at 0, texture coordinate at 12, normal at 28. The 8
// bytes from 20 and the last 4 are not read.
constexpr uint32_t VERTEX_BYTES = 44;
constexpr uint32_t VERTEX_TEXCOORD = 12;
constexpr uint32_t VERTEX_NORMAL = 28;

constexpr uint32_t FACE_BYTES = 104;
constexpr uint32_t FACE_SHADER = 0;
constexpr uint32_t FACE_TYPE = 8;
constexpr uint32_t FACE_FIRST_VERTEX = 12;
constexpr uint32_t FACE_VERTEX_COUNT = 16;
constexpr uint32_t FACE_FIRST_MESH_VERTEX = 20;
constexpr uint32_t FACE_MESH_VERTEX_COUNT = 24;
// Two 32-bit values, width and then height, which end exactly at the record's 104 bytes.
constexpr uint32_t FACE_PATCH_SIZE = 96;

// The values as stored in the face record. ReadWorld skips a face of another type without counting
// or warning.
enum Quake3FaceType : int32_t {
    FACE_POLYGON = 1,
    FACE_PATCH = 2,
    FACE_MESH = 3,
};

// Segments along each side of a 3 x 3 patch.
constexpr uint32_t PATCH_LEVEL = 8;
// The world continues in further meshes; beyond this many it stops.
constexpr uint32_t QUAKE3_MESH_LIMIT = 64;
constexpr char QUAKE3_PIXEL_SHADER[] = "ps20_LitGeneric";
constexpr char QUAKE3_PLACED_CLASS[] = "misc_model";
constexpr char ENTITY_DELIMITERS[] = " \t";

// The lumps a map is built from, read whole.
struct Quake3Lumps {
    // Owns the bytes that the spans below view. Moving a pointer into this vector, or growing the
    // vector, does not move the bytes, so the spans stay valid.
    std::vector<std::unique_ptr<uint8_t[]>> buffers;
    std::span<const uint8_t> shaders;
    std::span<const uint8_t> vertices;
    std::span<const uint8_t> meshVertices;
    std::span<const uint8_t> faces;
    std::span<const uint8_t> entities;
};

// Accepts both slash kinds. A path without a separator is returned whole, whereas FolderOf returns
// an empty view for it. Both results view the argument's characters and must not outlive them.
std::string_view FileNameOf(std::string_view path)
{
    size_t separator = path.find_last_of("\\/");
    return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

std::string_view FolderOf(std::string_view path)
{
    size_t separator = path.find_last_of("\\/");
    return separator == std::string_view::npos ? std::string_view() : path.substr(0, separator);
}

bool EndsWithBsp(std::string_view path)
{
    return path.size() >= 4 && platform::EqualsIgnoreCase(path.substr(path.size() - 4), QUAKE3_BSP_EXTENSION);
}

// The mounted .bsp of a map given as its .bsp or as its header member.
std::string MapFolderOf(std::string_view path)
{
    // For example, "maps/a.bsp/a.blm" gives "maps/a.bsp", and "maps/a.bsp" is returned unchanged.
    return std::string(EndsWithBsp(path) ? path : FolderOf(path));
}

// The game folder (or pack file) that a map below a "maps" folder lies in, whose root its
// names are relative to; the map's own folder otherwise.
std::string GameRootOf(const std::string& mapFolder)
{
    // For "game/maps/a.bsp" the folder is "game/maps", whose last part is "maps", so the root is
    // "game". For "game/a.bsp" the root is "game" as well, this time as the map's own folder.
    std::string_view maps = FolderOf(mapFolder);
    if (platform::EqualsIgnoreCase(FileNameOf(maps), QUAKE3_MAPS_FOLDER))
        return std::string(FolderOf(maps));
    return std::string(maps);
}

bool ReadLumps(FileSystem& fileSystem, const std::string& mapFolder, Quake3Lumps& lumps, LoadError& error)
{
    // Pairs each file with the member it fills, so a further lump needs only a new field and a row
    // here.
    const std::pair<const char*, std::span<const uint8_t> Quake3Lumps::*> wanted[] = {
        {QUAKE3_SHADER_LUMP, &Quake3Lumps::shaders},   {QUAKE3_VERTEX_LUMP, &Quake3Lumps::vertices},
        {QUAKE3_FACE_LUMP, &Quake3Lumps::faces},       {QUAKE3_MESH_VERTEX_LUMP, &Quake3Lumps::meshVertices},
        {QUAKE3_ENTITY_LUMP, &Quake3Lumps::entities},
    };
    for (const auto& [file, field] : wanted) {
        uint32_t size = 0;
        std::unique_ptr<uint8_t[]> bytes = fileSystem.ReadWholeFile(mapFolder + "/" + file, &size);
        // Only the entity and mesh vertex lumps may be absent; their spans then stay empty.
        // Without mesh vertices, patches can still be drawn, but a polygon or mesh face that lists
        // any corner is left out.
        if (!bytes && std::strcmp(file, QUAKE3_ENTITY_LUMP) != 0 && std::strcmp(file, QUAKE3_MESH_VERTEX_LUMP) != 0) {
            error.Refuse(LOAD_MISSING, "the map has no %s lump", file);
            return false;
        }
        if (bytes) {
            // The span is taken before the pointer is moved into the buffers, since afterwards
            // bytes would be null.
            lumps.*field = std::span<const uint8_t>(bytes.get(), size);
            lumps.buffers.push_back(std::move(bytes));
        }
    }
    return true;
}

struct MapShader {
    std::string name;
    bool drawn = true;
};

// Yields one entry per whole 72-byte record, including shaders that are not drawn. Faces refer to
// shaders by record index, so dropping an entry here would shift all later ones.
std::vector<MapShader> ReadShaders(std::span<const uint8_t> lump)
{
    std::vector<MapShader> shaders;
    for (size_t at = 0; at + SHADER_BYTES <= lump.size(); at += SHADER_BYTES) {
        const char* name = reinterpret_cast<const char*>(lump.data() + at);
        // A name that fills all 64 bytes has no terminator, so the length is bounded by the field.
        MapShader shader{std::string(name, strnlen(name, SHADER_NAME_SIZE)), true};
        std::string lower = shader.name;
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
        // Either the flags or the folder hides a shader: "Textures/Common/x" is hidden even with
        // flags 0. The stored name keeps its own case, as only the copy is lowered.
        shader.drawn = (ReadI32(lump.data() + at + SHADER_FLAGS) & SURFACE_NOT_DRAWN) == 0 &&
                       !lower.starts_with(TOOL_SHADER_FOLDER);
        shaders.push_back(std::move(shader));
    }
    return shaders;
}

// Does not check the index: callers must first compare their range with the count of whole
// records. Position and normal go through the same axis conversion so that they stay consistent.
MapVertex VertexAt(std::span<const uint8_t> lump, uint32_t index)
{
    const uint8_t* record = lump.data() + size_t{index} * VERTEX_BYTES;
    Vector3 p = ReadVector3(record);
    Vector3 n = ReadVector3(record + VERTEX_NORMAL);
    return {MapPosition(p.x, p.y, p.z), MapPosition(n.x, n.y, n.z), ReadF32(record + VERTEX_TEXCOORD),
            ReadF32(record + VERTEX_TEXCOORD + 4)};
}

// Quadratic Bezier blend whose weights sum to 1. At t = 0.5 they are 0.25, 0.5 and 0.25; at t = 0
// the result is a and at t = 1 it is c, so the curve meets its end points but is only pulled
// towards b.
MapVertex Blend(const MapVertex& a, const MapVertex& b, const MapVertex& c, float t)
{
    float wa = (1.0f - t) * (1.0f - t);
    float wb = 2.0f * t * (1.0f - t);
    float wc = t * t;
    return {a.position * wa + b.position * wb + c.position * wc, a.normal * wa + b.normal * wb + c.normal * wc,
            a.u * wa + b.u * wb + c.u * wc, a.v * wa + b.v * wb + c.v * wc};
}

// One 3 x 3 patch of control points as (PATCH_LEVEL + 1)^2 vertices and their triangles.
void TessellatePatch(const MapVertex (&control)[3][3], MapSurface& surface)
{
    // Indices are offset by the vertices already in the surface, because faces with the same
    // shader share it.
    uint32_t first = static_cast<uint32_t>(surface.vertices.size());
    constexpr uint32_t side = PATCH_LEVEL + 1;
    for (uint32_t row = 0; row < side; ++row) {
        // Each row first reduces the three control columns to one point each at v, then blends
        // those three across. With 8 segments the parameter runs 0, 0.125 and so on to exactly 1,
        // so the borders lie on the outer curves.
        float v = static_cast<float>(row) / PATCH_LEVEL;
        MapVertex column[3];
        for (uint32_t k = 0; k < 3; ++k)
            column[k] = Blend(control[0][k], control[1][k], control[2][k], v);
        for (uint32_t col = 0; col < side; ++col) {
            MapVertex vertex = Blend(column[0], column[1], column[2], static_cast<float>(col) / PATCH_LEVEL);
            // Blending unit normals shortens them, so the length is restored here, after the
            // second blend.
            vertex.normal = Normalize(vertex.normal);
            surface.vertices.push_back(vertex);
        }
    }
    for (uint32_t row = 0; row < PATCH_LEVEL; ++row) {
        for (uint32_t col = 0; col < PATCH_LEVEL; ++col) {
            // Splits each cell into two triangles of the same winding. In the first cell of an
            // empty surface a = 0 and b = 9, giving 0, 1, 9 and 9, 1, 10. A whole patch adds 81
            // vertices and 128 triangles.
            uint32_t a = first + row * side + col;
            uint32_t b = a + side;
            surface.corners.insert(surface.corners.end(), {a, a + 1, b, b, a + 1, b + 1});
        }
    }
}

// A patch face's grid of width x height control points, odd sizes of at least 3, tessellated
// 3 x 3 at a time. False when the grid does not fit its vertices.
bool AddPatch(const Quake3Lumps& lumps, const uint8_t* face, MapSurface& surface)
{
    // Widened to 64 bits so that the product and sums below cannot overflow, whatever 32-bit
    // values the file holds.
    int64_t first = ReadI32(face + FACE_FIRST_VERTEX);
    int64_t count = ReadI32(face + FACE_VERTEX_COUNT);
    int64_t width = ReadI32(face + FACE_PATCH_SIZE);
    int64_t height = ReadI32(face + FACE_PATCH_SIZE + 4);
    uint64_t held = lumps.vertices.size() / VERTEX_BYTES;
    // All checks come before the first vertex is added, so a refused face leaves the shared
    // surface as it was. The sign test on first must precede the unsigned cast.
    if (width < 3 || height < 3 || width % 2 == 0 || height % 2 == 0 || first < 0 || count < width * height ||
        static_cast<uint64_t>(first + width * height) > held)
        return false;
    // Steps by 2 because neighbouring blocks share a row or column of control points. A 5 x 3 grid
    // gives two blocks, from columns 0 to 2 and 2 to 4; the shared edge is written twice, at the
    // same positions.
    for (int64_t py = 0; py + 2 < height; py += 2) {
        for (int64_t px = 0; px + 2 < width; px += 2) {
            MapVertex control[3][3];
            for (int64_t r = 0; r < 3; ++r)
                for (int64_t c = 0; c < 3; ++c)
                    control[r][c] = VertexAt(lumps.vertices, static_cast<uint32_t>(first + (py + r) * width + px + c));
            TessellatePatch(control, surface);
        }
    }
    return true;
}

// A polygon or mesh face: its vertices and the triangles its mesh vertices list. False when a
// range lies outside its lump.
bool AddTriangles(const Quake3Lumps& lumps, const uint8_t* face, MapSurface& surface)
{
    int64_t first = ReadI32(face + FACE_FIRST_VERTEX);
    int64_t count = ReadI32(face + FACE_VERTEX_COUNT);
    int64_t firstCorner = ReadI32(face + FACE_FIRST_MESH_VERTEX);
    int64_t corners = ReadI32(face + FACE_MESH_VERTEX_COUNT);
    uint64_t held = lumps.vertices.size() / VERTEX_BYTES;
    uint64_t cornersHeld = lumps.meshVertices.size() / 4;
    // Both ranges are checked before anything is added, as in AddPatch. The counts come from whole
    // records, so a partly stored last record is out of range.
    if (first < 0 || count < 0 || static_cast<uint64_t>(first + count) > held || firstCorner < 0 || corners < 0 ||
        static_cast<uint64_t>(firstCorner + corners) > cornersHeld)
        return false;
    // Mesh vertices count from the face's own first vertex. With base 10, first 100 and a listed
    // corner 2, the triangle uses surface vertex 12, which was copied from lump vertex 102.
    uint32_t base = static_cast<uint32_t>(surface.vertices.size());
    for (int64_t v = 0; v < count; ++v)
        surface.vertices.push_back(VertexAt(lumps.vertices, static_cast<uint32_t>(first + v)));
    // One or two corners left over after the last whole triangle are ignored.
    for (int64_t t = 0; t + 3 <= corners; t += 3) {
        uint32_t triangle[3];
        bool inside = true;
        for (int64_t k = 0; k < 3; ++k) {
            int64_t corner = ReadI32(lumps.meshVertices.data() + (firstCorner + t + k) * 4);
            inside = inside && corner >= 0 && corner < count;
            // The clamp only keeps a negative corner out of the unsigned cast; such a triangle is
            // dropped below, while the rest of the face is kept.
            triangle[k] = base + static_cast<uint32_t>(std::max<int64_t>(corner, 0));
        }
        if (inside)
            surface.corners.insert(surface.corners.end(), {triangle[0], triangle[1], triangle[2]});
    }
    return true;
}

// The drawn faces, one surface per shader in order of first use, and how many faces and patches.
struct Quake3World {
    std::vector<MapSurface> surfaces;
    // Runs parallel to surfaces: entry i is the index in the shader list that surface i was made
    // for.
    std::vector<int32_t> shaderOfSurface;
    // Counts only faces that were read successfully. The patches below are part of this number and
    // count patch faces, not their 3 x 3 blocks.
    uint32_t faces = 0;
    uint32_t patches = 0;
};

Quake3World ReadWorld(const Quake3Lumps& lumps, const std::vector<MapShader>& shaders, LoadError& error)
{
    Quake3World world;
    std::unordered_map<int32_t, size_t> surfaceOfShader;
    uint32_t passedOver = 0;
    for (size_t at = 0; at + FACE_BYTES <= lumps.faces.size(); at += FACE_BYTES) {
        const uint8_t* face = lumps.faces.data() + at;
        int32_t shader = ReadI32(face + FACE_SHADER);
        int32_t type = ReadI32(face + FACE_TYPE);
        // The shader index comes from the file, so it is checked before it is used. Faces left out
        // here are intended omissions and do not enter the warning's count.
        if (shader < 0 || static_cast<size_t>(shader) >= shaders.size() || !shaders[shader].drawn ||
            (type != FACE_POLYGON && type != FACE_MESH && type != FACE_PATCH))
            continue;
        // The current size is the index that a new surface will get. Faces with shaders 5, 2, 5
        // give surface 0 for shader 5 and surface 1 for shader 2, and the third face joins surface
        // 0.
        auto [entry, added] = surfaceOfShader.emplace(shader, world.surfaces.size());
        if (added) {
            world.surfaces.emplace_back();
            world.shaderOfSurface.push_back(shader);
        }
        // The reference is taken only after a possible emplace_back, which may move the surfaces.
        MapSurface& surface = world.surfaces[entry->second];
        bool read = type == FACE_PATCH ? AddPatch(lumps, face, surface) : AddTriangles(lumps, face, surface);
        if (!read) {
            // A surface created for this face stays in the list, possibly empty, so that the
            // indices in the map remain valid.
            ++passedOver;
            continue;
        }
        ++world.faces;
        world.patches += type == FACE_PATCH ? 1 : 0;
    }
    if (passedOver > 0)
        error.Warn("%u faces name vertices outside their lumps and are left out", passedOver);
    return world;
}

// One entity of the entity lump: its keys, lower-cased, and their values.
using Quake3Entity = std::map<std::string, std::string>;

// Reads line by line: a brace must be the first token of its line, and a key needs a value on the
// same line. An empty or unreadable lump gives no entities.
std::vector<Quake3Entity> ReadEntities(std::span<const uint8_t> lump)
{
    std::vector<Quake3Entity> entities;
    TextReader reader;
    if (lump.empty() || lump.size() > UINT32_MAX ||
        !reader.LoadMemory(reinterpret_cast<const char*>(lump.data()), static_cast<uint32_t>(lump.size()), 0))
        return entities;
    bool inside = false;
    for (uint32_t line = 0; line < reader.LineCount(); ++line) {
        uint32_t count = reader.Tokenize(line, ENTITY_DELIMITERS, CASE_KEEP);
        if (count == 0)
            continue;
        std::string_view first = reader.Token(0);
        if (first == "{") {
            entities.emplace_back();
            inside = true;
        } else if (first == "}") {
            // Lines up to the next opening brace are ignored, so the back() below refers to an
            // entity that has been opened.
            inside = false;
        } else if (inside && count >= 2) {
            std::string key(first);
            std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
            // emplace keeps the first value when a key is repeated. The key is lower-cased for
            // lookup; the value keeps its case.
            entities.back().emplace(std::move(key), reader.Token(1));
        }
    }
    return entities;
}

// The key must be given in lower case, as the entity stores it. A missing key gives zeros, and a
// short value fills only what it has: "10 20" gives 10, 20, 0.
Vector3 Triple(const Quake3Entity& entity, const char* key)
{
    float values[3] = {};
    if (auto found = entity.find(key); found != entity.end())
        std::sscanf(found->second.c_str(), "%f %f %f", &values[0], &values[1], &values[2]);
    return {values[0], values[1], values[2]};
}

// Shared by PlaceModels and the summary, so both select the same entities. The class name is
// compared with its case.
bool IsPlacedModel(const Quake3Entity& entity)
{
    auto type = entity.find("classname");
    auto model = entity.find("model");
    return type != entity.end() && type->second == QUAKE3_PLACED_CLASS && model != entity.end() &&
           !model->second.empty();
}

// Each misc_model's model, loaded once below the game root, placed at its origin and angles.
void PlaceModels(const LoadContext& context, const std::vector<Quake3Entity>& entities, const std::string& root,
                 LoadError& error)
{
    // Maps a model name to its index, or to -1 after a failed load, so a model used many times is
    // loaded, or warned about, only once.
    std::map<std::string, int32_t> loaded;
    for (const Quake3Entity& entity : entities) {
        if (!IsPlacedModel(entity))
            continue;
        const std::string& name = entity.at("model");
        auto [cached, added] = loaded.emplace(name, -1);
        if (added) {
            // A separate error keeps a prop's refusal out of the map's own error, where it becomes
            // a warning.
            LoadError refusal;
            cached->second = LoadModelFile(context, (root + "/" + name).c_str(), refusal);
            error.WarnAbout(name.c_str(), refusal);
        }
        Vector3 origin = Triple(entity, "origin");
        Vector3 angles = Triple(entity, "angles");
        // A single "angle" replaces only the second value: angles "10 90 0" with angle "45" become
        // 10, 45, 0.
        if (auto angle = entity.find("angle"); angle != entity.end())
            angles.y = static_cast<float>(std::atof(angle->second.c_str()));
        int32_t instance =
            context.stores->instances.AddDynamic(cached->second, MapPosition(origin.x, origin.y, origin.z),
                                                 MapRotation(angles.x, angles.y, angles.z));
        // A model that failed to load still gets its instance, with index -1, and the name is kept
        // on it. The instance index is checked because adding may itself fail.
        if (cached->second == -1 && instance >= 0)
            context.stores->instances.dynamicInstances[instance].unloadedName = name;
    }
}

} // namespace

bool IsQuake3MapHeader(const uint8_t* bytes, uint32_t size)
{
    // The order matters: null and size are tested before the bytes are read. Four bytes are
    // compared, which leaves out the constant's terminator.
    return bytes != nullptr && size >= QUAKE3_HEADER_MINIMUM && std::memcmp(bytes, QUAKE3_IDENT, 4) == 0 &&
           ReadU32(bytes + 4) == QUAKE3_VERSION;
}

int32_t LoadQuake3Map(const LoadContext& context, const char* name, const uint8_t* bytes, uint32_t size,
                      LoadError& error)
{
    Scene* stores = context.stores;
    if (stores == nullptr || context.fileSystem == nullptr || name == nullptr) {
        error.Refuse(LOAD_NO_ROOM, "no renderer stores and file system to load the map with");
        return -1;
    }
    if (!IsQuake3MapHeader(bytes, size)) {
        error.Refuse(LOAD_NOT_RECOGNISED, "not a Quake 3 map (expected \"IBSP\" and version 46)");
        return -1;
    }
    // The name serves as the path to the lumps; the bytes passed in are used only for the header
    // check.
    std::string mapFolder = MapFolderOf(name);
    Quake3Lumps lumps;
    if (!ReadLumps(*context.fileSystem, mapFolder, lumps, error))
        return -1;
    std::vector<MapShader> shaders = ReadShaders(lumps.shaders);
    Quake3World world = ReadWorld(lumps, shaders, error);
    // Checked before materials are appended and a model is claimed, so a map with nothing to draw
    // takes up neither.
    if (world.faces == 0) {
        error.Refuse(LOAD_NOTHING_DRAWN, "the map has no drawn face");
        return -1;
    }
    // Names are relative to the game root, which holds the maps folder; the map's own lumps
    // hold none.
    TextureSearch textures(context, mapFolder);
    uint8_t pixelShader = stores->shaders.Find(QUAKE3_PIXEL_SHADER, SHADER_PIXEL_BASE);
    for (size_t s = 0; s < world.surfaces.size(); ++s) {
        int32_t material = stores->materials.Append(pixelShader);
        // Without room for a material the surface keeps the one it was constructed with, and
        // loading goes on.
        if (material < 0)
            continue;
        const std::string& shader = shaders[static_cast<size_t>(world.shaderOfSurface[s])].name;
        stores->materials.SetStageTexture(material, 0, textures.LoadShaded(shader, error));
        stores->materials.SetStageFilters(material, 0, TEXF_LINEAR, TEXF_LINEAR, TEXF_LINEAR);
        world.surfaces[s].material = material;
    }
    std::string mapName(FileNameOf(mapFolder));
    int32_t model = ClaimModel(*stores, mapName.c_str(), -1, QUAKE3_MESH_LIMIT);
    if (model < 0) {
        error.Refuse(LOAD_NO_ROOM, "the model table is full");
        return -1;
    }
    uint32_t meshes = BuildMapGeometry(*stores, model, world.surfaces, QUAKE3_MESH_LIMIT);
    if (meshes == QUAKE3_MESH_LIMIT)
        error.Warn("the world fills %u meshes; what is left is not drawn", QUAKE3_MESH_LIMIT);
    // Model names are joined to the game root, not the map folder. Failures here are warnings, so
    // the world model is returned regardless.
    PlaceModels(context, ReadEntities(lumps.entities), GameRootOf(mapFolder), error);
    return model;
}

bool ReadQuake3MapSummary(const LoadContext& context, const std::string& mapPath, Quake3MapSummary& summary,
                          LoadError& error)
{
    if (context.fileSystem == nullptr)
        return false;
    std::string mapFolder = MapFolderOf(mapPath);
    std::string header = mapFolder + "/" + std::string(FileNameOf(mapFolder));
    // The header member carries the map's name with another ending: "maps/a.bsp" gives
    // "maps/a.bsp/a.blm". Cutting four characters relies on the folder name ending in ".bsp".
    header = header.substr(0, header.size() - 4) + ".blm";
    uint32_t size = 0;
    std::unique_ptr<uint8_t[]> bytes = context.fileSystem->ReadWholeFile(header, &size);
    Quake3Lumps lumps;
    // A header file that could not be read arrives here as null and is refused as not recognised.
    if (!IsQuake3MapHeader(bytes.get(), size)) {
        error.Refuse(LOAD_NOT_RECOGNISED, "not a Quake 3 map (expected \"IBSP\" and version 46)");
        return false;
    }
    if (!ReadLumps(*context.fileSystem, mapFolder, lumps, error))
        return false;
    std::vector<MapShader> shaders = ReadShaders(lumps.shaders);
    Quake3World world = ReadWorld(lumps, shaders, error);
    std::vector<Quake3Entity> entities = ReadEntities(lumps.entities);
    // The summary is filled only after all reading has succeeded. Unlike the loader, this accepts
    // a map with no drawn face and reports 0.
    summary.faces = world.faces;
    summary.patches = world.patches;
    // Counts every shader record, including those not drawn, so it can exceed the number of
    // materials the loader creates.
    summary.materials = static_cast<uint32_t>(shaders.size());
    summary.models = static_cast<uint32_t>(std::count_if(entities.begin(), entities.end(), IsPlacedModel));
    summary.entities = static_cast<uint32_t>(entities.size());
    return true;
}
