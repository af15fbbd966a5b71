/*
 * Turns an MDL file and its VTX companion into one static mesh of the renderer stores. The model
 * record is read first and bounds the vertex count; then VTX meshes are paired by position with
 * MDL mesh and texture records, and their strip groups become lists of model vertex numbers. Only
 * when some index has resolved is a model claimed, the mesh written and a subset added per mesh
 * with its VMT material. Decoding reads records without checking them again, so it may only be
 * given vertices and formats that resolving has accepted.
 */
#include "model/mdl_model.h"

#include "foundation/bounded_string.h"
#include "model/clean_path.h"
#include "model/front_mount_path.h"
#include "model/hand_over.h"
#include "model/model_stores.h"
#include "model/record_fields.h"
#include "model/vmt_material.h"
#include "model/vtx.h"
#include "vfs/file_system.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <string>
#include <vector>

namespace {

constexpr char MDL_SIGNATURE[] = "IDST";
constexpr char VTX_EXTENSION[] = ".dx80.vtx";

// Byte offsets from the start of the file. They are read without a bounds test of their own,
// relying on the 728-byte minimum in LoadMdlModel; the highest field, at 324, ends at 328.
constexpr uint64_t MDL_NAME = 12;
constexpr uint64_t MDL_NAME_SIZE = 64;
constexpr uint64_t MDL_TEXTURE_OFFSET = 296;
constexpr uint64_t MDL_FOLDER_COUNT = 300;
constexpr uint64_t MDL_FOLDER_OFFSET = 304;
constexpr uint64_t MDL_BODY_PART_OFFSET = 324;
constexpr uint64_t MDL_BODY_PART_SIZE = 16;
constexpr uint64_t MDL_TEXTURE_SIZE = 20;

// The model record and what is read of it.
constexpr uint64_t MDL_MODEL_MESH_OFFSET = 140;
constexpr uint64_t MDL_MODEL_VERTEX_COUNT = 144;
constexpr uint64_t MDL_MODEL_VERTEX_OFFSET = 148;
constexpr uint64_t MDL_MODEL_VERTEX_FORMAT = 156;
constexpr uint64_t MDL_MODEL_POSITION_OFFSET = 160;
constexpr uint64_t MDL_MODEL_POSITION_SCALE = 172;
// The last field read is the scale, three floats at 172, so 184 bytes of the record must lie
// inside the file.
constexpr uint64_t MDL_MODEL_RECORD_READ = 184;

constexpr uint64_t MDL_MESH_SIZE = 60;
// The field holds a vertex number, not a byte offset: it is added to the numbers that the VTX file
// gives.
constexpr uint64_t MDL_MESH_VERTEX_OFFSET = 12;

constexpr float MDL_SHORT_UNIT = 0.000015259022f; // 1 / 65535
constexpr float MDL_BYTE_UNIT = 0.003921569f;     // 1 / 255

// The values are the file's format numbers and also the row numbers of MDL_FORMATS, so both must
// keep the same order.
enum MdlVertexFormat : uint32_t {
    MDL_FORMAT_FLOAT = 0,
    MDL_FORMAT_SHORT = 1,
    MDL_FORMAT_BYTE = 2,
};

// Record size and field offsets of each vertex format.
struct MdlFormatRow {
    uint32_t size;
    uint32_t position;
    uint32_t texCoord;
};

// Only the float record has a normal that is read, at byte 24 between its position and its texture
// coordinates.
constexpr MdlFormatRow MDL_FORMATS[] = {
    {44, 12, 36},
    {12, 0, 8},
    {8, 0, 4},
};
constexpr uint32_t MDL_FLOAT_NORMAL = 24;

// A zero-terminated name at an offset, cut at the end of the file and at 259 characters; empty
// when the offset lies outside.
std::string NameAt(std::span<const uint8_t> file, int64_t offset)
{
    if (!Inside(file, offset, 0))
        return {};
    const char* start = reinterpret_cast<const char*>(file.data()) + offset;
    // The bytes left in the file bound the search for the zero: from offset 990 of a 1000-byte
    // file at most 10 characters are taken.
    size_t reach = std::min<size_t>(file.size() - static_cast<size_t>(offset), PATH_CAPACITY - 1);
    return std::string(start, strnlen(start, reach));
}

// What the loader reads of the MDL file.
struct MdlModel {
    // A view of the caller's bytes, which must outlive the model.
    std::span<const uint8_t> file;
    // These three are offsets from the start of the file. The record stores its own offsets
    // relative to itself, so its start is added when they are read.
    int64_t record = 0;
    int64_t meshRecords = 0;
    int64_t vertexArray = 0;
    uint32_t vertexCount = 0; // as far as the file and the renderer can hold
    // Kept as the file gives it, even at 3 or above, where MDL_FORMATS has no row; DecodeFormat
    // sorts that out for each group.
    uint32_t format = 0;
    Vector3 offset;
    Vector3 scale;
};

// Fills the model from the record directly after the 16-byte body part: a body part at 1000 puts
// the record at 1016. False, with the error set, when the record or the vertex array lies outside
// the file or no whole vertex is left.
bool ReadModelRecord(std::span<const uint8_t> file, MdlModel& model, LoadError& error)
{
    model.file = file;
    model.record = ReadI32(&file[MDL_BODY_PART_OFFSET]) + static_cast<int64_t>(MDL_BODY_PART_SIZE);
    if (!Inside(file, model.record, MDL_MODEL_RECORD_READ)) {
        error.Refuse(LOAD_DAMAGED, "MDL: the model record at offset %lld lies outside the file",
                     static_cast<long long>(model.record));
        return false;
    }
    const uint8_t* record = &file[model.record];
    // Not tested here; ResolveMeshes tests each mesh field before reading it.
    model.meshRecords = model.record + ReadI32(record + MDL_MODEL_MESH_OFFSET);
    model.vertexArray = model.record + ReadI32(record + MDL_MODEL_VERTEX_OFFSET);
    model.format = ReadU32(record + MDL_MODEL_VERTEX_FORMAT);
    model.offset = ReadVector3(record + MDL_MODEL_POSITION_OFFSET);
    model.scale = ReadVector3(record + MDL_MODEL_POSITION_SCALE);
    int32_t declared = ReadI32(record + MDL_MODEL_VERTEX_COUNT);
    // A negative count has to be caught before the cast to unsigned below, which would turn it
    // into a huge one.
    if (declared <= 0) {
        error.Refuse(LOAD_DAMAGED, "MDL: the model has %d vertices", declared);
        return false;
    }
    // The subtraction below is unsigned and would wrap for an array that starts past the end of
    // the file.
    if (!Inside(file, model.vertexArray, 0)) {
        error.Refuse(LOAD_DAMAGED, "MDL: the vertices at offset %lld lie outside the file",
                     static_cast<long long>(model.vertexArray));
        return false;
    }
    // No more vertices than the file holds records of the model's own format.
    uint32_t recordSize = MDL_FORMATS[model.format < std::size(MDL_FORMATS) ? model.format : 0].size;
    // With 4400 bytes left, 100 float records are held and a declared count of 120 becomes 100. An
    // unknown format is measured as float because only unflagged groups, which are read as float,
    // can still use such a model.
    uint64_t held = (file.size() - static_cast<uint64_t>(model.vertexArray)) / recordSize;
    model.vertexCount = static_cast<uint32_t>(std::min<uint64_t>(static_cast<uint64_t>(declared), held));
    if (model.vertexCount == 0)
        error.Refuse(LOAD_DAMAGED, "MDL: no whole vertex record lies inside the file");
    return model.vertexCount > 0;
}

// The format a strip group's vertices are decoded with; -1 for none (flagged groups of models
// whose format is 3 or above).
int32_t DecodeFormat(const MdlModel& model, const VtxStripGroup& group)
{
    // Without the flag a group is read as float records, whatever format the model names.
    if ((group.flags & VTX_SHORT_VERTEX_TABLE) == 0)
        return MDL_FORMAT_FLOAT;
    return model.format < std::size(MDL_FORMATS) ? static_cast<int32_t>(model.format) : -1;
}

// One strip group, resolved: the model vertex number of each index.
struct ResolvedGroup {
    int32_t format = MDL_FORMAT_FLOAT;
    std::vector<uint32_t> vertices;
};

// A VTX mesh paired with its MDL mesh record and texture record.
struct ResolvedMesh {
    // Only groups that resolved whole. With none left the mesh still gets its subset, of zero
    // triangles.
    std::vector<ResolvedGroup> groups;
    uint32_t indexCount = 0;
    std::string texture;
};

// A group whose every index leads to a vertex of the model with its record inside the file;
// false otherwise, and the group is left out.
bool ResolveGroup(std::span<const uint8_t> vtx, const MdlModel& model, int64_t meshVertexOffset,
                  const VtxStripGroup& group, ResolvedGroup& resolved)
{
    resolved.format = DecodeFormat(model, group);
    if (resolved.format < 0)
        return false;
    uint32_t recordSize = MDL_FORMATS[resolved.format].size;
    // Filled entry by entry below; on false the contents are incomplete and the caller drops them.
    resolved.vertices.resize(group.indexCount);
    for (uint32_t j = 0; j < group.indexCount; ++j) {
        uint32_t number = 0;
        if (!VtxVertexNumber(vtx, group, j, number))
            return false;
        // Signed 64-bit arithmetic, so a sum below zero is seen instead of wrapping: mesh offset
        // -5 and number 3 give -2, and the group fails.
        int64_t v = meshVertexOffset + number;
        // The record is tested with the group's own size because vertexCount was bounded with the
        // model's. In a short-format model 1000 records take 12000 bytes, but an unflagged group
        // reads 44-byte records there, of which only 272 fit.
        if (v < 0 || v >= model.vertexCount ||
            !Inside(model.file, model.vertexArray + v * static_cast<int64_t>(recordSize), recordSize))
            return false;
        resolved.vertices[j] = static_cast<uint32_t>(v);
    }
    return true;
}

// The meshes that both files describe, as far as their records lie inside the files.
std::vector<ResolvedMesh> ResolveMeshes(std::span<const uint8_t> vtx, const MdlModel& model)
{
    std::span<const uint8_t> file = model.file;
    int64_t textures = ReadI32(&file[MDL_TEXTURE_OFFSET]);
    std::vector<ResolvedMesh> meshes;
    std::vector<VtxMesh> vtxMeshes = ReadVtxMeshes(vtx);
    // The position k is what pairs the files: VTX mesh k goes with mesh record k and texture
    // record k.
    for (size_t k = 0; k < vtxMeshes.size(); ++k) {
        int64_t meshField = model.meshRecords + static_cast<int64_t>(k * MDL_MESH_SIZE + MDL_MESH_VERTEX_OFFSET);
        // The first mesh record outside the file ends the pairing; VTX meshes from there on get no
        // subset.
        if (!Inside(file, meshField, 4))
            break;
        int64_t meshVertexOffset = ReadI32(&file[meshField]);
        ResolvedMesh& mesh = meshes.emplace_back();
        int64_t texture = textures + static_cast<int64_t>(k * MDL_TEXTURE_SIZE);
        // The name's offset counts from the texture record itself. Without a whole offset field
        // the name stays empty and the mesh is kept.
        if (Inside(file, texture, 4))
            mesh.texture = NameAt(file, texture + ReadI32(&file[texture]));
        for (const VtxStripGroup& group : vtxMeshes[k].stripGroups) {
            ResolvedGroup resolved;
            if (!ResolveGroup(vtx, model, meshVertexOffset, group, resolved))
                continue;
            // Counted only after the group has resolved, so that the total matches the indices
            // written later.
            mesh.indexCount += group.indexCount;
            mesh.groups.push_back(std::move(resolved));
        }
    }
    return meshes;
}

// Writes vertex v from a record of the given format. A vertex that several indices name is written
// again for each of them.
void DecodeVertex(const MdlModel& model, int32_t format, uint32_t v, MeshWriter& writer)
{
    const MdlFormatRow& row = MDL_FORMATS[format];
    const uint8_t* record = &model.file[model.vertexArray + static_cast<int64_t>(v) * row.size];
    const uint8_t* uv = record + row.texCoord;
    if (format == MDL_FORMAT_FLOAT) {
        Vector3 p = ReadVector3(record + row.position);
        Vector3 n = ReadVector3(record + MDL_FLOAT_NORMAL);
        // Y and Z change places, so (1, 2, 3) is written as (1, 3, 2); the normal needs the same
        // exchange to fit the surface.
        writer.SetPosition(v, {p.x, p.z, p.y});
        writer.SetNormal(v, {n.x, n.z, n.y});
        writer.SetTexCoord(v, ReadF32(uv), ReadF32(uv + 4));
        return;
    }
    Vector3 q;
    // Shorts are multiplied by the scale as they stand, while bytes are first brought to 0..1.
    // With scale 10 and offset 5, byte 255 gives 15 but short 255 gives 2555.
    float unit = 1.0f;
    if (format == MDL_FORMAT_SHORT) {
        q = {static_cast<float>(ReadU16(record)), static_cast<float>(ReadU16(record + 2)),
             static_cast<float>(ReadU16(record + 4))};
    } else {
        q = {static_cast<float>(record[0]), static_cast<float>(record[1]), static_cast<float>(record[2])};
        unit = MDL_BYTE_UNIT;
    }
    const Vector3& s = model.scale;
    const Vector3& o = model.offset;
    // Scale and offset are in the file's axes, so each component takes its own before Y and Z
    // change places.
    writer.SetPosition(v, {q.x * s.x * unit + o.x, q.z * s.z * unit + o.z, q.y * s.y * unit + o.y});
    writer.SetTexCoord(v, static_cast<float>(ReadU16(uv)) * MDL_SHORT_UNIT,
                       static_cast<float>(ReadU16(uv + 2)) * MDL_SHORT_UNIT);
}

// The material of a texture: the first VMT found under the model's texture folders; the
// default material, with a warning, when none is.
int32_t FindMaterial(const LoadContext& context, std::span<const uint8_t> file, const std::string& texture,
                     LoadError& error)
{
    uint32_t folderCount = ReadU32(&file[MDL_FOLDER_COUNT]);
    int64_t folders = ReadI32(&file[MDL_FOLDER_OFFSET]);
    for (uint32_t f = 0; f < folderCount; ++f) {
        int64_t entry = folders + static_cast<int64_t>(uint64_t{f} * 4);
        // The folder count is taken from the file as it is, so the first entry outside the file
        // ends the search.
        if (!Inside(file, entry, 4))
            break;
        std::string root = FrontMountPath(context.fileSystem);
        // Without a front mount path there is nowhere to look, and the default material is
        // returned without the warning.
        if (root.empty())
            return 0;
        // This offset counts from the start of the file, unlike that of a texture name.
        std::string folder = NameAt(file, ReadI32(&file[entry]));
        // Folder and texture are joined without a separator, so the folder must bring its own:
        // "models/npc/" and "head" give "materials/models/npc/head.vmt" below the root.
        char path[PATH_CAPACITY];
        if (!FormatPath(path, "%s/materials/%s%s.vmt", root.c_str(), folder.c_str(), texture.c_str()))
            continue;
        CleanPath(path);
        uint32_t size = 0;
        std::unique_ptr<uint8_t[]> vmt = context.fileSystem->ReadWholeFile(path, &size);
        if (!vmt)
            continue;
        // A separate error for each VMT, so that one that is refused becomes a warning under its
        // own path and the next folder is tried.
        LoadError vmtError;
        int32_t material = ParseVmtMaterial(context, vmt.get(), size, root.c_str(), vmtError);
        error.WarnAbout(path, vmtError);
        if (material != -1)
            return material;
    }
    error.Warn("no VMT material for the texture %s in the model's %u texture folders", texture.c_str(), folderCount);
    return 0;
}

// The file name up to its last '.' (within the first 260 characters) and ".dx80.vtx".
std::string VtxName(const char* name)
{
    std::string vtx(name, strnlen(name, PATH_CAPACITY));
    size_t dot = vtx.rfind('.');
    // "models/cat.mdl" becomes "models/cat.dx80.vtx"; a name without a dot keeps its full length.
    if (dot != std::string::npos)
        vtx.erase(dot);
    return vtx + VTX_EXTENSION;
}

} // namespace

// Refusals for what the files hold come before ClaimModel, so that they take no place in the model
// table. Once the mesh is being written, problems are warnings and the model index is still
// returned.
int32_t LoadMdlModel(const LoadContext& context, const char* name, const uint8_t* bytes, uint32_t size,
                     LoadError& error)
{
    Scene* stores = context.stores;
    if (stores == nullptr || context.fileSystem == nullptr || name == nullptr) {
        error.Refuse(LOAD_NO_ROOM, "no renderer stores and file system to load the model with");
        return -1;
    }
    if (bytes == nullptr || size < MDL_SMALLEST_FILE || std::memcmp(bytes, MDL_SIGNATURE, 4) != 0) {
        error.Refuse(LOAD_NOT_RECOGNISED, "not a Bloodlines MDL file (expected \"IDST\" and at least %u bytes)",
                     MDL_SMALLEST_FILE);
        return -1;
    }
    std::span<const uint8_t> file(bytes, size);
    uint32_t vtxSize = 0;
    // Needed only until ResolveMeshes returns, since the resolved groups hold vertex numbers and
    // not views of these bytes.
    std::unique_ptr<uint8_t[]> vtxBytes = context.fileSystem->ReadWholeFile(VtxName(name), &vtxSize);
    if (!vtxBytes) {
        error.Refuse(LOAD_MISSING, "no %s companion beside %s", VTX_EXTENSION, name);
        return -1;
    }
    std::span<const uint8_t> vtx(vtxBytes.get(), vtxSize);
    MdlModel model;
    if (!ReadModelRecord(file, model, error))
        return -1;
    std::vector<ResolvedMesh> meshes = ResolveMeshes(vtx, model);
    uint64_t indexTotal = 0;
    for (const ResolvedMesh& mesh : meshes)
        indexTotal += mesh.indexCount;
    if (indexTotal == 0) {
        error.Refuse(LOAD_NOTHING_DRAWN, "no strip group of the %s companion names vertices of the model",
                     VTX_EXTENSION);
        return -1;
    }

    // One byte longer than the field and zeroed, so that a name filling all 64 characters still
    // ends.
    char modelName[MDL_NAME_SIZE + 1] = {};
    std::memcpy(modelName, bytes + MDL_NAME, MDL_NAME_SIZE);
    int32_t modelIndex = ClaimModel(*stores, modelName, -1);
    if (modelIndex < 0) {
        error.Refuse(LOAD_NO_ROOM, "the model table is full");
        return -1;
    }
    // Vertices keep the model's numbering, so there is room for all of them, including those that
    // no index names.
    MeshWriter writer(*stores, HAND_OVER_STATIC_SHADER, model.vertexCount,
                      static_cast<uint32_t>(std::min<uint64_t>(indexTotal, UINT32_MAX)),
                      static_cast<uint32_t>(meshes.size()), HAND_OVER_STATIC_ELEMENTS);
    if (writer.Writable()) {
        bool packedNormals = false;
        uint32_t written = 0;
        for (const ResolvedMesh& mesh : meshes) {
            // Here written counts the indices of earlier meshes and c those of this one. After a
            // mesh of 300 indices, one of 60 gets a subset starting at 300 with 20 triangles.
            uint32_t c = 0;
            for (const ResolvedGroup& group : mesh.groups) {
                for (size_t j = 0; j < group.vertices.size(); ++j) {
                    writer.SetIndex(static_cast<uint32_t>(written + c + j), group.vertices[j]);
                    DecodeVertex(model, group.format, group.vertices[j], writer);
                }
                packedNormals = packedNormals || group.format != MDL_FORMAT_FLOAT;
                c += static_cast<uint32_t>(group.vertices.size());
            }
            writer.AddSubset(FindMaterial(context, file, mesh.texture, error), 0, model.vertexCount, written, c / 3);
            written += c;
        }
        // Packed records bring no normal. One packed group is enough to have normals computed,
        // which must wait until the indices and positions are in place.
        if (packedNormals)
            writer.ComputeNormals();
    } else {
        error.Warn("the renderer cannot take a mesh of %u vertices and %llu indices", model.vertexCount,
                   static_cast<unsigned long long>(indexTotal));
    }
    writer.Attach(modelIndex);
    return modelIndex;
}

