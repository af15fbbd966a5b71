/*
 * Loads a Source BSP map whose lumps are separate files in a mounted folder. LoadBspMap checks the
 * header's version, reads the geometry lumps, loads materials, claims a model and lets
 * BuildMapMesh fill it, and also places the entities' models and, for version 17, the static
 * props. Faces pass through three stages: DrawnFaces checks and sorts them, PlanMeshes divides
 * them among meshes, and BuildPlannedMesh writes each plan. Later stages index the lumps without
 * checking again, so they rely on the first. ReadBspMapSummary shares the reading and checking but
 * only counts. Reads can change which mount is at the front, so the map's folder is taken once and
 * passed along.
 */
#include "model/bsp_map.h"

#include "foundation/bounded_string.h"
#include "model/entity_lump.h"
#include "model/front_mount_path.h"
#include "model/hand_over.h"
#include "model/map_props.h"
#include "model/map_roots.h"
#include "model/model_stores.h"
#include "model/record_fields.h"
#include "model/vmt_material.h"
#include "platform/real_path.h"
#include "vfs/file_system.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace {

// Where the fields of faces and texture infos lie in each accepted version.
struct BspFormat {
    BspVersion version;
    // The version is stored as two 16-bit halves, and both must match: 20.4 has 20 in the low half
    // and 4 in the high one.
    uint16_t versionLow;
    uint16_t versionHigh;
    const char* name;
    // The Bytes fields are the sizes of whole records; the other numbers are byte offsets from the
    // start of a record.
    uint32_t faceBytes;
    uint32_t faceFirstEdge;
    uint32_t faceEdgeCount;
    uint32_t faceTextureInfo;
    // The texture vectors have no offset here because they start the record in each accepted
    // version.
    uint32_t textureInfoBytes;
    uint32_t textureInfoFlags;
    uint32_t textureInfoData;
};

// Version 17 differs from 20 in its face records, and 20.4 differs from 20 only in its larger
// texture info records, whose flags and data index lie 24 bytes further on.
constexpr BspFormat BSP_FORMATS[] = {
    {BspVersion::V17, 17, 0, "17", 104, 36, 40, 42, 72, 64, 68},
    {BspVersion::V20, 20, 0, "20", 56, 4, 8, 10, 72, 64, 68},
    {BspVersion::V20_4, 20, 4, "20.4", 56, 4, 8, 10, 96, 88, 92},
};

constexpr char BSP_MAGIC[] = "VBSP";
constexpr uint32_t BSP_VERSION_LOW = 4;
constexpr uint32_t BSP_VERSION_HIGH = 6;
// Four bytes of magic and the two version halves; nothing beyond them is read from the header.
constexpr uint32_t BSP_HEADER_MINIMUM = 8;

constexpr uint32_t BSP_VERTEX_BYTES = 12;
// Two 16-bit vertex numbers, the edge's start and its end.
constexpr uint32_t BSP_EDGE_BYTES = 4;
constexpr uint32_t BSP_SURFACE_EDGE_BYTES = 4;
constexpr uint32_t BSP_TEXTURE_DATA_BYTES = 32;
constexpr uint32_t BSP_TEXTURE_DATA_NAME = 12;
constexpr uint32_t BSP_TEXTURE_DATA_WIDTH = 16;
constexpr uint32_t BSP_TEXTURE_DATA_HEIGHT = 20;
constexpr uint32_t BSP_STRING_TABLE_BYTES = 4;
constexpr uint32_t BSP_MODEL_BYTES = 48;
constexpr uint32_t BSP_MODEL_FIRST_FACE = 40;
constexpr uint32_t BSP_MODEL_FACE_COUNT = 44;

// Sky, nodraw, hint, skip and hitbox surfaces.
constexpr int32_t BSP_SURFACE_NOT_DRAWN = 0x4 | 0x80 | 0x100 | 0x200 | 0x8000;

// The world continues in a further mesh each time one is full; beyond this many it stops.
constexpr uint32_t BSP_MAP_MESH_LIMIT = 16;

constexpr char BSP_MAP_EXTENSION[] = ".bsp";
constexpr char BSP_HEADER_EXTENSION[] = ".blm";
constexpr char BSP_ENTITY_LUMP[] = "Entities.txt";
constexpr char BSP_GAME_LUMP[] = "game.bin";
// This name and the next begin with a slash because SetMapRoots appends them straight to a folder
// path.
constexpr char BSP_PAK_FILE[] = "/packfile.zip";
constexpr char BSP_GAME_VPK[] = "/pack001.vpk";

// Pairs a lump's file name with the BspLumps member that views it, so that one loop can read all
// the geometry lumps.
struct GeometryLump {
    const char* file;
    std::span<const uint8_t> BspLumps::*field;
};

// The lumps are read in this order, and the first one missing is the one that the error names.
constexpr GeometryLump BSP_GEOMETRY_LUMPS[] = {
    {"Vertices.bin", &BspLumps::vertices},
    {"Edges.bin", &BspLumps::edges},
    {"SurfaceEdges.bin", &BspLumps::surfaceEdges},
    {"Faces.bin", &BspLumps::faces},
    {"TextureInfo.bin", &BspLumps::textureInfo},
    {"TextureData.bin", &BspLumps::textureData},
    {"TextureStringTable.bin", &BspLumps::textureStringTable},
    {"TextureStrings.txt", &BspLumps::textureStrings},
    {"Models.bin", &BspLumps::models},
};

// Null for a version without a row, such as Unknown; callers must check for it.
const BspFormat* FormatOf(BspVersion version)
{
    for (const BspFormat& format : BSP_FORMATS) {
        if (format.version == version)
            return &format;
    }
    return nullptr;
}

// Rounds down, so a partial record at the end is ignored: 100 bytes of 12-byte vertices count as
// 8.
uint32_t RecordCount(std::span<const uint8_t> lump, uint32_t recordBytes)
{
    return static_cast<uint32_t>(lump.size() / recordBytes);
}

// Does no range check: the index must be below RecordCount for the same lump and record size. It
// is widened before the multiplication so that the offset cannot wrap at 32 bits.
const uint8_t* Record(std::span<const uint8_t> lump, uint32_t index, uint32_t recordBytes)
{
    return lump.data() + static_cast<size_t>(index) * recordBytes;
}

// The files of one map, read whole; the lumps view them.
struct LumpFiles {
    // Growing the vector moves the pointers but not the bytes they own, so the views in lumps stay
    // valid. They end with this object, and so does anything that points into them, such as
    // MapFace::textureVectors.
    std::vector<std::unique_ptr<uint8_t[]>> buffers;
    BspLumps lumps;
};

// A lump of the map mounted at folder. A member that the map lacks is looked for in the pack
// files beside it, which are other maps: a lump found there, now at the front, is missing.
std::unique_ptr<uint8_t[]> ReadLumpFile(FileSystem* fileSystem, const std::string& folder, const char* file,
                                        uint32_t& size)
{
    char path[PATH_CAPACITY];
    // Cleared first, so that an early return does not leave the length of an earlier read in a
    // variable that the caller reuses.
    size = 0;
    if (fileSystem == nullptr || !FormatPath(path, "%s/%s", folder.c_str(), file))
        return nullptr;
    std::unique_ptr<uint8_t[]> bytes = fileSystem->ReadWholeFile(path, &size);
    // Reading moves the pack file that served the bytes to the front, so a different front shows
    // that another map answered. The front then stays changed, which is why callers keep the
    // folder they started with and do not ask for it again.
    if (bytes && FrontMountPath(fileSystem) != folder) {
        size = 0;
        return nullptr;
    }
    return bytes;
}

// False, with the lump named, when any geometry lump is missing.
bool ReadGeometryLumps(FileSystem* fileSystem, const std::string& folder, BspVersion version, LumpFiles& files,
                       LoadError& error)
{
    // DrawnFaces chooses the record layout by this version, so it has to travel with the lumps.
    files.lumps.version = version;
    for (const GeometryLump& lump : BSP_GEOMETRY_LUMPS) {
        uint32_t size = 0;
        std::unique_ptr<uint8_t[]> bytes = ReadLumpFile(fileSystem, folder, lump.file, size);
        if (!bytes) {
            error.Refuse(LOAD_MISSING, "the map has no %s lump", lump.file);
            return false;
        }
        // The view is taken before the buffer is moved into the vector; the move hands over
        // ownership without changing the address.
        files.lumps.*lump.field = {bytes.get(), size};
        files.buffers.push_back(std::move(bytes));
    }
    return true;
}

// The map's pak lump and the game's main VPK, for a folder below "maps"; false otherwise, and
// the roots keep the previous map's values.
bool SetMapRoots(const std::string& folder, MapRoots& roots)
{
    // Returns before either root is written, so the two are changed together or not at all.
    size_t maps = FindMapsFolder(folder);
    if (maps == std::string::npos)
        return false;
    FormatPath(roots.mapPakRoot, "%s%s", folder.c_str(), BSP_PAK_FILE);
    // Only the part of the path before the maps folder is kept, because the VPK belongs to the
    // game and not to one map.
    FormatPath(roots.gameVpkRoot, "%s%s", folder.substr(0, maps).c_str(), BSP_GAME_VPK);
    return true;
}

// Texture string k: its name in the string data, cut at the data's end.
std::string TextureString(const BspLumps& lumps, uint32_t k)
{
    // k must be below the record count of the string table, which the loop in LoadMapMaterials
    // ensures.
    int32_t offset = ReadI32(Record(lumps.textureStringTable, k, BSP_STRING_TABLE_BYTES));
    // An offset outside the string data gives an empty name, and LoadMapMaterials leaves such an
    // entry at the default material.
    if (offset < 0 || static_cast<size_t>(offset) >= lumps.textureStrings.size())
        return {};
    const char* name = reinterpret_cast<const char*>(lumps.textureStrings.data()) + offset;
    // The search for the terminator stops at the end of the data: with 100 bytes and an offset of
    // 90, at most 10 characters are taken.
    return std::string(name, strnlen(name, lumps.textureStrings.size() - static_cast<size_t>(offset)));
}

// One renderer material per texture string: the map's pak lump first, then the game's VPK.
// Without a maps folder every entry is the default material.
std::vector<int32_t> LoadMapMaterials(const LoadContext& context, const BspLumps& lumps, bool rootsKnown,
                                      LoadError& error)
{
    // The list keeps the numbering of the string table, so a face's name index can be used on it
    // directly. Its length is later the materialCount that faces are checked against. Entries
    // start at 0, the default material.
    std::vector<int32_t> materials(RecordCount(lumps.textureStringTable, BSP_STRING_TABLE_BYTES), 0);
    if (!rootsKnown) {
        error.Warn("the map lies below no \"%s\" folder: its materials are the default one", MAPS_FOLDER);
        return materials;
    }
    // mapRoots must not be null here; LoadBspMap supplies its own when the context has none.
    const MapRoots& roots = *context.mapRoots;
    for (uint32_t k = 0; k < materials.size(); ++k) {
        std::string name = TextureString(lumps, k);
        if (name.empty())
            continue;
        // Each material reports into an error of its own, which is then passed on as a warning
        // under its name. One bad material therefore does not refuse the map.
        LoadError material;
        materials[k] = LoadVmtByName(context, roots.mapPakRoot, roots.gameVpkRoot, name.c_str(), material);
        error.WarnAbout(name.c_str(), material);
    }
    return materials;
}

// A face of the world model that is drawn, every reference of it inside its lump.
struct MapFace {
    uint32_t firstEdge = 0;
    uint32_t edgeCount = 0;
    // Points into the texture info lump, so a face must not outlive the lump buffers.
    const uint8_t* textureVectors = nullptr; // s0..s3, t0..t3
    float width = 1.0f;
    float height = 1.0f;
    uint32_t material = 0; // texture string of the face's texture data
};

// The map vertex that surface edge e names, or false when a reference leaves its lump.
bool SurfaceVertex(const BspLumps& lumps, uint32_t e, uint32_t& vertex)
{
    // The sign tells which way the edge is walked: 5 takes the first vertex of edge 5, and -5
    // takes its second, two bytes further on. The 64-bit type lets even the lowest 32-bit value be
    // negated without overflow.
    int64_t reference = ReadI32(Record(lumps.surfaceEdges, e, BSP_SURFACE_EDGE_BYTES));
    uint64_t edge = static_cast<uint64_t>(reference >= 0 ? reference : -reference);
    if (edge >= RecordCount(lumps.edges, BSP_EDGE_BYTES))
        return false;
    vertex = ReadU16(Record(lumps.edges, static_cast<uint32_t>(edge), BSP_EDGE_BYTES) + (reference >= 0 ? 0 : 2));
    // vertex is set before its range is known, so it may be used only when the result is true.
    return vertex < RecordCount(lumps.vertices, BSP_VERTEX_BYTES);
}

// Checks a face's whole run of surface edges once, so that MapVertexPosition can later skip the
// check. The run itself must already lie inside the surface edge lump, which ReadMapFace tests
// first.
bool EdgesInside(const BspLumps& lumps, uint32_t firstEdge, uint32_t edgeCount)
{
    uint32_t vertex = 0;
    for (uint32_t e = firstEdge; e < firstEdge + edgeCount; ++e) {
        if (!SurfaceVertex(lumps, e, vertex))
            return false;
    }
    return true;
}

// Fills the face from its record; false for a face that is not drawn or whose references
// leave their lumps.
bool ReadMapFace(const BspLumps& lumps, const BspFormat& format, const uint8_t* record, uint32_t materialCount,
                 MapFace& face)
{
    int32_t firstEdge = ReadI32(record + format.faceFirstEdge);
    uint32_t edgeCount = ReadU16(record + format.faceEdgeCount);
    uint32_t textureInfo = ReadU16(record + format.faceTextureInfo);
    uint32_t surfaceEdges = RecordCount(lumps.surfaceEdges, BSP_SURFACE_EDGE_BYTES);
    // The order of tests matters: fewer than 3 edges would make edgeCount - 2 wrap, and a first
    // edge past the lump would make the later subtraction wrap. The index test drops a face too
    // large for even an empty mesh; 6 edges make 4 triangles and 12 indices. With 3 or more edges,
    // a face never has more vertices than indices, so this bounds its vertices too.
    if (edgeCount < 3 || 3 * (edgeCount - 2) > SceneMesh::MESH_COUNT_LIMIT || firstEdge < 0 ||
        static_cast<uint32_t>(firstEdge) > surfaceEdges ||
        edgeCount > surfaceEdges - static_cast<uint32_t>(firstEdge) ||
        textureInfo >= RecordCount(lumps.textureInfo, format.textureInfoBytes))
        return false;
    const uint8_t* info = Record(lumps.textureInfo, textureInfo, format.textureInfoBytes);
    int32_t dataIndex = ReadI32(info + format.textureInfoData);
    // The data index is tested for a negative value before it is cast to unsigned and compared
    // with the record count.
    if ((ReadI32(info + format.textureInfoFlags) & BSP_SURFACE_NOT_DRAWN) != 0 || dataIndex < 0 ||
        static_cast<uint32_t>(dataIndex) >= RecordCount(lumps.textureData, BSP_TEXTURE_DATA_BYTES))
        return false;
    const uint8_t* data = Record(lumps.textureData, static_cast<uint32_t>(dataIndex), BSP_TEXTURE_DATA_BYTES);
    int32_t nameIndex = ReadI32(data + BSP_TEXTURE_DATA_NAME);
    // The name index must have an entry in the material list, because BuildPlannedMesh uses it
    // there unchecked. The walk over the edges comes last, after the cheaper tests.
    if (nameIndex < 0 || static_cast<uint32_t>(nameIndex) >= materialCount ||
        !EdgesInside(lumps, static_cast<uint32_t>(firstEdge), edgeCount))
        return false;
    int32_t width = ReadI32(data + BSP_TEXTURE_DATA_WIDTH);
    int32_t height = ReadI32(data + BSP_TEXTURE_DATA_HEIGHT);
    // The face is filled only once every test has passed, so a rejected record leaves it
    // untouched.
    face.firstEdge = static_cast<uint32_t>(firstEdge);
    face.edgeCount = edgeCount;
    face.textureVectors = info;
    // A texture without a size leaves its coordinates unscaled.
    face.width = width > 0 ? static_cast<float>(width) : 1.0f;
    // A height of zero or less becomes 1, so WriteFace can divide by it.
    face.height = height > 0 ? static_cast<float>(height) : 1.0f;
    face.material = static_cast<uint32_t>(nameIndex);
    return true;
}

// The drawn faces of model 0 in drawing order: by material, then as the lump holds them.
std::vector<MapFace> DrawnFaces(const BspLumps& lumps, uint32_t materialCount)
{
    std::vector<MapFace> faces;
    const BspFormat* format = FormatOf(lumps.version);
    // Only the first model record is read, so one whole record is enough. Faces that belong to
    // other models of the map are not part of the result.
    if (format == nullptr || lumps.models.size() < BSP_MODEL_BYTES)
        return faces;
    int32_t first = ReadI32(lumps.models.data() + BSP_MODEL_FIRST_FACE);
    int32_t count = ReadI32(lumps.models.data() + BSP_MODEL_FACE_COUNT);
    uint32_t faceCount = RecordCount(lumps.faces, format->faceBytes);
    if (first < 0 || count <= 0 || static_cast<uint32_t>(first) >= faceCount)
        return faces;
    // A count that runs past the lump is cut to it: first 90 and count 20 in a lump of 100 faces
    // end at 100. The sum is taken in 64 bits.
    uint32_t end = static_cast<uint32_t>(std::min<uint64_t>(static_cast<uint64_t>(first) + count, faceCount));
    for (uint32_t f = static_cast<uint32_t>(first); f < end; ++f) {
        MapFace face;
        if (ReadMapFace(lumps, *format, Record(lumps.faces, f, format->faceBytes), materialCount, face))
            faces.push_back(face);
    }
    // Sorting brings the faces of one material together, so PlanMeshes can draw them as one run
    // instead of starting a subset at each change. The stable sort keeps the lump's order within a
    // material.
    std::stable_sort(faces.begin(), faces.end(),
                     [](const MapFace& a, const MapFace& b) { return a.material < b.material; });
    return faces;
}

// A run of faces of one material drawn as one subset.
struct MapSubset {
    // The texture string's number, not yet a renderer material; BuildPlannedMesh translates it
    // through the material list.
    uint32_t material = 0;
    // An index into the sorted face list. The subset's faces follow one another there, so a start
    // and a count describe it.
    size_t firstFace = 0;
    size_t faceCount = 0;
    uint32_t vertexCount = 0;
    uint32_t triangleCount = 0;
};

// The faces that one mesh takes, within the renderer's limits.
struct MapMeshPlan {
    // Sums over the subsets, used to size the mesh exactly before anything is written.
    uint32_t vertexCount = 0;
    uint32_t indexCount = 0;
    std::vector<MapSubset> subsets;
};

// Goes through the sorted faces once and adds each to the last mesh, or to a new one when it does
// not fit. Faces are never split, and earlier meshes are not looked at again. A material that
// crosses into a new mesh continues there as another subset.
std::vector<MapMeshPlan> PlanMeshes(const std::vector<MapFace>& faces)
{
    std::vector<MapMeshPlan> plans;
    for (size_t i = 0; i < faces.size(); ++i) {
        uint32_t vertices = faces[i].edgeCount;
        // The index count of a fan: a face of 4 edges has 2 triangles and 6 indices.
        uint32_t indices = 3 * (vertices - 2);
        // A plan gets its first subset in the same pass that creates it, so subsets.back() exists
        // whenever a plan does.
        bool newSubset = plans.empty() || plans.back().subsets.back().material != faces[i].material;
        // With a limit of 65535, a mesh holding 65532 indices has no room for a quad's 6 and a new
        // mesh begins. The subset count matters only when this face would open another one. A new
        // mesh needs no second test, as ReadMapFace has dropped faces that are too large for an
        // empty one.
        if (plans.empty() || plans.back().vertexCount + vertices > SceneMesh::MESH_COUNT_LIMIT ||
            plans.back().indexCount + indices > SceneMesh::MESH_COUNT_LIMIT ||
            (newSubset && plans.back().subsets.size() == SceneMesh::SUBSET_LIMIT)) {
            // The remaining faces are left out. As the list is sorted, they are those with the
            // highest material numbers.
            if (plans.size() == BSP_MAP_MESH_LIMIT)
                break;
            plans.emplace_back();
            newSubset = true;
        }
        MapMeshPlan& plan = plans.back();
        // The counts start at zero and are raised below, together with those for faces that join
        // an existing subset.
        if (newSubset)
            plan.subsets.push_back({faces[i].material, i, 0, 0, 0});
        MapSubset& subset = plan.subsets.back();
        ++subset.faceCount;
        subset.vertexCount += vertices;
        subset.triangleCount += vertices - 2;
        plan.vertexCount += vertices;
        plan.indexCount += indices;
    }
    return plans;
}

// Returns the position in the map's own coordinates; the caller converts it. The result of
// SurfaceVertex can be ignored because faces in the list have passed EdgesInside.
Vector3 MapVertexPosition(const BspLumps& lumps, uint32_t e)
{
    uint32_t vertex = 0;
    SurfaceVertex(lumps, e, vertex);
    return ReadVector3(Record(lumps.vertices, vertex, BSP_VERTEX_BYTES));
}

// One face as a fan from its first vertex; its vertices start at first and its indices at index.
void WriteFace(const BspLumps& lumps, const MapFace& face, MeshWriter& writer, uint32_t first, uint32_t index)
{
    // The test is written k + 2 so that nothing is subtracted from an unsigned count. A quad that
    // starts at vertex 10 gives the triangles 10, 11, 12 and 10, 12, 13.
    for (uint32_t k = 0; k + 2 < face.edgeCount; ++k) {
        writer.SetIndex(index++, static_cast<uint16_t>(first));
        writer.SetIndex(index++, static_cast<uint16_t>(first + k + 1));
        writer.SetIndex(index++, static_cast<uint16_t>(first + k + 2));
    }
    Vector3 a = MapVertexPosition(lumps, face.firstEdge);
    Vector3 b = MapVertexPosition(lumps, face.firstEdge + 1);
    Vector3 c = MapVertexPosition(lumps, face.firstEdge + 2);
    // The corners are converted before the cross product, so the normal is in the same space as
    // the positions written below. The whole face shares it.
    Vector3 normal = Normalize(Cross(MapPosition(b.x, b.y, b.z) - MapPosition(a.x, a.y, a.z),
                                     MapPosition(c.x, c.y, c.z) - MapPosition(a.x, a.y, a.z)));
    // The first four values give u and the last four give v, each as three factors and an offset.
    float vectors[8];
    for (uint32_t i = 0; i < 8; ++i)
        vectors[i] = ReadF32(face.textureVectors + 4 * i);
    // A face writes its own copy of its corners even where neighbours meet, because normal and
    // texture coordinates differ from face to face.
    for (uint32_t k = 0; k < face.edgeCount; ++k) {
        Vector3 p = MapVertexPosition(lumps, face.firstEdge + k);
        writer.SetPosition(first + k, MapPosition(p.x, p.y, p.z));
        writer.SetNormal(first + k, normal);
        // The texture vectors work on the map's own coordinates, so p is used unconverted, and the
        // division turns texels into a fraction of the texture. With vectors 1, 0, 0, 16, an x of
        // 48 and a width of 128, u is (48 + 16) / 128 = 0.5.
        float u = (p.x * vectors[0] + p.y * vectors[1] + p.z * vectors[2] + vectors[3]) / face.width;
        float v = (p.x * vectors[4] + p.y * vectors[5] + p.z * vectors[6] + vectors[7]) / face.height;
        writer.SetTexCoord(first + k, u, v);
    }
}

// Builds one planned mesh and attaches it; false, and no mesh kept, when the renderer cannot take it.
bool BuildPlannedMesh(Scene& stores, const BspLumps& lumps, const std::vector<MapFace>& faces,
                      const MapMeshPlan& plan, std::span<const int32_t> materials, int32_t model)
{
    MeshWriter writer(stores, HAND_OVER_STATIC_SHADER, plan.vertexCount, plan.indexCount,
                      static_cast<uint32_t>(plan.subsets.size()), HAND_OVER_STATIC_ELEMENTS);
    // The mesh is not attached to the model yet, so it has to be freed here by its own index.
    if (!writer.Writable()) {
        stores.meshes.Free(writer.MeshIndex());
        return false;
    }
    // Both counters run over the whole mesh and not per subset. They advance by the same amounts
    // that PlanMeshes added up, so they end exactly at the planned sizes.
    uint32_t vertex = 0;
    uint32_t index = 0;
    // The start values are kept before the faces advance the counters, since AddSubset needs to
    // know where the subset begins.
    for (const MapSubset& subset : plan.subsets) {
        uint32_t firstVertex = vertex;
        uint32_t firstIndex = index;
        for (size_t f = subset.firstFace; f < subset.firstFace + subset.faceCount; ++f) {
            WriteFace(lumps, faces[f], writer, vertex, index);
            vertex += faces[f].edgeCount;
            index += 3 * (faces[f].edgeCount - 2);
        }
        writer.AddSubset(materials[subset.material], firstVertex, subset.vertexCount, firstIndex,
                         subset.triangleCount);
    }
    // Attached only after its vertices, indices and subsets have been written.
    writer.Attach(model);
    return true;
}

// The map's name: the last component of its folder.
std::string LastComponent(const std::string& folder)
{
    size_t separator = folder.find_last_of("\\/");
    return separator == std::string::npos ? folder : folder.substr(separator + 1);
}

// The .blm header member of a mounted .bsp, or the .blm path itself; empty for other names.
std::string MapHeaderPath(const std::string& mapPath)
{
    // For "maps/a.bsp" the file is "a.bsp" and the result "maps/a.bsp/a.blm": the map is treated
    // as a folder that holds a header of the same name.
    size_t separator = mapPath.find_last_of("\\/");
    std::string file = separator == std::string::npos ? mapPath : mapPath.substr(separator + 1);
    size_t dot = file.rfind('.');
    if (dot == std::string::npos)
        return {};
    std::string_view extension = std::string_view(file).substr(dot);
    // A .blm without a folder in front gives an empty result, as its path does not say which map
    // it lies in.
    if (platform::EqualsIgnoreCase(extension, BSP_HEADER_EXTENSION))
        return separator == std::string::npos ? std::string() : mapPath;
    if (platform::EqualsIgnoreCase(extension, BSP_MAP_EXTENSION))
        return mapPath + "/" + file.substr(0, dot) + BSP_HEADER_EXTENSION;
    return {};
}

// A map without an entity lump is accepted silently. Problems in the lump are gathered separately
// and passed on as a warning, so they do not refuse the map. mapRoots must not be null.
void PlaceEntityModels(const LoadContext& context, const std::string& folder, LoadError& error)
{
    uint32_t size = 0;
    std::unique_ptr<uint8_t[]> text = ReadLumpFile(context.fileSystem, folder, BSP_ENTITY_LUMP, size);
    if (!text)
        return;
    LoadError entities;
    ParseEntityLump(context, context.mapRoots->gameVpkRoot, reinterpret_cast<const char*>(text.get()), size,
                    entities);
    error.WarnAbout(BSP_ENTITY_LUMP, entities);
}

// Works as PlaceEntityModels does, but on the binary game lump: a missing lump is no error, and
// trouble inside it is only a warning.
void PlaceStaticProps(const LoadContext& context, const std::string& folder, LoadError& error)
{
    uint32_t size = 0;
    std::unique_ptr<uint8_t[]> lump = ReadLumpFile(context.fileSystem, folder, BSP_GAME_LUMP, size);
    if (!lump)
        return;
    LoadError props;
    LoadStaticProps(context, context.mapRoots->gameVpkRoot, lump.get(), size, props);
    error.WarnAbout(BSP_GAME_LUMP, props);
}

// Why a header is not that of an accepted map.
void RefuseHeader(const uint8_t* bytes, uint32_t size, LoadError& error)
{
    // The same test as in DetectBspVersion, made again to tell a file of another kind from a map
    // of another version. The size is compared first, so the magic and the version are read only
    // when they are there.
    if (bytes == nullptr || size < BSP_HEADER_MINIMUM || std::memcmp(bytes, BSP_MAGIC, 4) != 0)
        error.Refuse(LOAD_NOT_RECOGNISED, "not a Source BSP map header (expected \"%s\" and a version)", BSP_MAGIC);
    else
        error.Refuse(LOAD_UNSUPPORTED, "BSP version %u.%u is not read (17, 20 and 20.4 are)",
                     ReadU16(bytes + BSP_VERSION_LOW), ReadU16(bytes + BSP_VERSION_HIGH));
}

} // namespace

// Both version halves must equal those of a row: 20 and 4 give V20_4, while 20 and 1 give Unknown,
// not the nearest version.
BspVersion DetectBspVersion(const uint8_t* bytes, uint32_t size)
{
    if (bytes == nullptr || size < BSP_HEADER_MINIMUM || std::memcmp(bytes, BSP_MAGIC, 4) != 0)
        return BspVersion::Unknown;
    uint16_t low = ReadU16(bytes + BSP_VERSION_LOW);
    uint16_t high = ReadU16(bytes + BSP_VERSION_HIGH);
    for (const BspFormat& format : BSP_FORMATS) {
        if (format.versionLow == low && format.versionHigh == high)
            return format.version;
    }
    return BspVersion::Unknown;
}

// Returns constant text and never null, so it can be printed directly.
const char* BspVersionName(BspVersion version)
{
    const BspFormat* format = FormatOf(version);
    return format == nullptr ? "unknown" : format->name;
}

// bytes need only be the map's header; the lumps are read from the mount at the front, and the
// model is named after that folder. The name argument is therefore not used. Returns the model
// index or -1.
int32_t LoadBspMap(const LoadContext& context, const char*, const uint8_t* bytes, uint32_t size, LoadError& error)
{
    BspVersion version = DetectBspVersion(bytes, size);
    Scene* stores = context.stores;
    if (version == BspVersion::Unknown) {
        RefuseHeader(bytes, size, error);
        return -1;
    }
    if (stores == nullptr) {
        error.Refuse(LOAD_NO_ROOM, "no renderer stores to load the map into");
        return -1;
    }
    // Taken before any lump is read, because a read can bring another map to the front.
    std::string folder = FrontMountPath(context.fileSystem);
    if (folder.empty()) {
        error.Refuse(LOAD_MISSING, "no map is mounted to read the lumps from");
        return -1;
    }
    // The roots outlive the load when the context keeps them.
    MapRoots ownRoots;
    // A copy of the context, so that it can be pointed at the local roots without changing the
    // caller's.
    LoadContext map = context;
    if (map.mapRoots == nullptr)
        map.mapRoots = &ownRoots;
    int32_t model = -1;
    LumpFiles files;
    if (ReadGeometryLumps(map.fileSystem, folder, version, files, error)) {
        // SetMapRoots runs as an argument, so the roots are filled before LoadMapMaterials looks
        // at them. When it returns false, the map still loads with default materials.
        std::vector<int32_t> materials = LoadMapMaterials(map, files.lumps, SetMapRoots(folder, *map.mapRoots), error);
        // The mesh limit passed here is the one that PlanMeshes stops at, so the plans do not
        // exceed it.
        model = ClaimModel(*stores, LastComponent(folder).c_str(), -1, BSP_MAP_MESH_LIMIT);
        if (model < 0)
            error.Refuse(LOAD_NO_ROOM, "the model table is full");
        // Entities are handled whether or not the claim succeeded; only building the meshes needs
        // a model index.
        PlaceEntityModels(map, folder, error);
        if (model >= 0)
            BuildMapMesh(*stores, files.lumps, model, materials);
    }
    // Static props are read for version 17 only. The step stands outside the geometry branch, so
    // it does not depend on the claimed model.
    if (version == BspVersion::V17)
        PlaceStaticProps(map, folder, error);
    return model;
}


// Returns the number of meshes built, which is 0 for a model that is not in use or when there is
// nothing to draw. The size of materials limits which faces count as valid, so it should be the
// list made from the same lumps.
uint32_t BuildMapMesh(Scene& stores, const BspLumps& lumps, int32_t model, std::span<const int32_t> materials)
{
    Model* target = stores.models.Get(model);
    if (target == nullptr || !target->InUse())
        return 0;
    std::vector<MapFace> faces = DrawnFaces(lumps, static_cast<uint32_t>(materials.size()));
    uint32_t built = 0;
    for (const MapMeshPlan& plan : PlanMeshes(faces)) {
        // Stops at the first mesh that the renderer cannot take. Those already attached stay, so
        // the map may be drawn in part.
        if (!BuildPlannedMesh(stores, lumps, faces, plan, materials, model))
            break;
        ++built;
    }
    return built;
}

// Gathers its counts without touching the renderer stores. False means that the header or the
// mount could not be used; a missing geometry lump only gives a warning and leaves the face and
// material counts at zero.
bool ReadBspMapSummary(const LoadContext& context, const std::string& mapPath, BspMapSummary& summary,
                       LoadError& error)
{
    // Reset first, so that a failure leaves no numbers from an earlier map.
    summary = {};
    std::string header = MapHeaderPath(mapPath);
    if (header.empty() || context.fileSystem == nullptr) {
        error.Refuse(LOAD_NOT_RECOGNISED, "not a .bsp map nor the .blm header inside one");
        return false;
    }
    uint32_t size = 0;
    std::unique_ptr<uint8_t[]> bytes = context.fileSystem->ReadWholeFile(header, &size);
    if (!bytes) {
        error.Refuse(LOAD_MISSING, "the map has no header %s", header.c_str());
        return false;
    }
    summary.version = DetectBspVersion(bytes.get(), size);
    if (summary.version == BspVersion::Unknown) {
        RefuseHeader(bytes.get(), size, error);
        return false;
    }
    // Reading the header brought its map to the front, as the loader finds it.
    std::string folder = FrontMountPath(context.fileSystem);
    if (folder.empty()) {
        error.Refuse(LOAD_MISSING, "no map is mounted to read the lumps from");
        return false;
    }
    LumpFiles files;
    // A separate error keeps the missing lump from refusing the summary; its text is passed on as
    // a warning below.
    LoadError geometry;
    if (ReadGeometryLumps(context.fileSystem, folder, summary.version, files, geometry)) {
        summary.materials = RecordCount(files.lumps.textureStringTable, BSP_STRING_TABLE_BYTES);
        // Uses the same filter and material count as the loader. The number includes faces that
        // PlanMeshes would leave out past the mesh limit.
        summary.faces = static_cast<uint32_t>(DrawnFaces(files.lumps, summary.materials).size());
    } else {
        error.Warn("%s", geometry.text.c_str());
    }
    // size is reused for this read and the next; ReadLumpFile clears it each time.
    std::unique_ptr<uint8_t[]> entities = ReadLumpFile(context.fileSystem, folder, BSP_ENTITY_LUMP, size);
    if (entities)
        summary.entities = CountEntities(reinterpret_cast<const char*>(entities.get()), size);
    StaticPropLump props;
    std::unique_ptr<uint8_t[]> game = ReadLumpFile(context.fileSystem, folder, BSP_GAME_LUMP, size);
    // Counted for version 17 only, to agree with LoadBspMap, which places static props for no
    // other version.
    if (summary.version == BspVersion::V17 && game && ReadStaticPropLump(game.get(), size, props))
        summary.props = static_cast<uint32_t>(props.props.size());
    return true;
}

