#include "model/load_model_file.h"

#include "foundation/little_endian.h"
#include "model/bsp_map.h"
#include "model/md5_model.h"
#include "model/mdl_model.h"
#include "model/nod_model.h"
#include "model/x_reader.h"
#include "vfs/file_system.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace {

constexpr size_t MODEL_EXTENSION_LIMIT = 8; // with the dot

constexpr char X_TEXT_SIGNATURE[] = "xof 0303txt 0032";
constexpr uint32_t X_TEXT_SIGNATURE_SIZE = 16;
constexpr char MDL_SIGNATURE[] = "IDST";
constexpr uint32_t NOD_SMALLEST_FILE = 8;
constexpr uint32_t NOD_VERSION = 7;
constexpr char MD5_SIGNATURE[] = "MD5Version";
constexpr uint32_t MD5_SIGNATURE_SIZE = 10;
constexpr uint32_t MD5_SIGNATURE_REACH = 256;
constexpr uint32_t MD5_TAIL = 32;

bool IsXText(const uint8_t* bytes, uint32_t size)
{
    return size > X_TEXT_SIGNATURE_SIZE &&
           strncasecmp(reinterpret_cast<const char*>(bytes), X_TEXT_SIGNATURE, X_TEXT_SIGNATURE_SIZE) == 0;
}

bool IsAnything(const uint8_t*, uint32_t)
{
    return true;
}

bool IsMdl(const uint8_t* bytes, uint32_t size)
{
    return size >= MDL_SMALLEST_FILE && std::memcmp(bytes, MDL_SIGNATURE, 4) == 0;
}

bool IsNod(const uint8_t* bytes, uint32_t size)
{
    return size >= NOD_SMALLEST_FILE && ReadU32(bytes) == NOD_VERSION;
}

bool IsMd5Mesh(const uint8_t* bytes, uint32_t size)
{
    if (size <= MD5_TAIL)
        return false;
    uint32_t reach = std::min(MD5_SIGNATURE_REACH, size - MD5_TAIL);
    for (uint32_t p = 0; p < reach; ++p) {
        if (std::memcmp(bytes + p, MD5_SIGNATURE, MD5_SIGNATURE_SIZE) == 0)
            return true;
    }
    return false;
}

struct ModelKindRow {
    const char* extension; // lower case, without the dot
    bool (*contentTest)(const uint8_t* bytes, uint32_t size);
    ModelKind kind;
    const char* name;
    // Tells the user why content that fails the test is not read; null to stay silent.
    void (*reportRefusal)(const char* name, const uint8_t* bytes, uint32_t size);
};

constexpr ModelKindRow MODEL_KINDS[] = {
    {"x", IsXText, MODEL_KIND_X_TEXT, "DirectX text", ReportUnreadXForm},
    {"blm", IsAnything, MODEL_KIND_BSP_MAP, "Source BSP map", nullptr},
    {"mdl", IsMdl, MODEL_KIND_MDL, "Bloodlines MDL", nullptr},
    {"nod", IsNod, MODEL_KIND_NOD, "Redemption NOD", nullptr},
    {"md5mesh", IsMd5Mesh, MODEL_KIND_MD5_MESH, "Doom 3 md5mesh", nullptr},
};

struct ModelLoaderRow {
    ModelKind kind;
    ModelLoader load;
};

constexpr ModelLoaderRow MODEL_LOADERS[] = {
    {MODEL_KIND_X_TEXT, LoadXFile},
    {MODEL_KIND_NOD, LoadNodModel},
    {MODEL_KIND_MD5_MESH, LoadMd5Mesh},
    {MODEL_KIND_MDL, LoadMdlModel},
    {MODEL_KIND_BSP_MAP, LoadBspMap},
};

// The row of the name's extension: from its last '.' among the first 260 characters.
const ModelKindRow* KindRowOf(std::string_view name)
{
    name = name.substr(0, std::min(name.size(), PATH_CAPACITY));
    name = name.substr(0, std::min(name.size(), name.find('\0')));
    size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || name.size() - dot > MODEL_EXTENSION_LIMIT)
        return nullptr;
    std::string_view extension = name.substr(dot + 1);
    for (const ModelKindRow& row : MODEL_KINDS) {
        if (extension.size() == std::strlen(row.extension) &&
            strncasecmp(extension.data(), row.extension, extension.size()) == 0)
            return &row;
    }
    return nullptr;
}

ModelLoader LoaderOf(ModelKind kind)
{
    for (const ModelLoaderRow& row : MODEL_LOADERS) {
        if (row.kind == kind)
            return row.load;
    }
    return nullptr;
}

bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

} // namespace

int32_t LoadModelFile(const char* name)
{
    FileSystem* fileSystem = FileSystem::Instance();
    if (fileSystem == nullptr || name == nullptr)
        return -1;
    uint32_t size = 0;
    std::unique_ptr<uint8_t[]> bytes = fileSystem->ReadWholeFile(name, &size);
    if (!bytes)
        return -1;
    ModelLoader load = LoaderOf(DetectModelKind(name, bytes.get(), size));
    if (load != nullptr)
        return load(name, bytes.get(), size);
    const ModelKindRow* row = KindRowOf(name);
    if (row != nullptr && row->reportRefusal != nullptr)
        row->reportRefusal(name, bytes.get(), size);
    return -1;
}

ModelKind DetectModelKind(const char* name, const uint8_t* bytes, uint32_t size)
{
    if (name == nullptr)
        return MODEL_KIND_UNKNOWN;
    const ModelKindRow* row = KindRowOf(name);
    if (row == nullptr || (bytes == nullptr && size > 0) || !row->contentTest(bytes, size))
        return MODEL_KIND_UNKNOWN;
    return row->kind;
}

ModelKind ModelKindOfExtension(std::string_view name)
{
    const ModelKindRow* row = KindRowOf(name);
    return row != nullptr ? row->kind : MODEL_KIND_UNKNOWN;
}

bool HasModelLoader(ModelKind kind)
{
    return LoaderOf(kind) != nullptr;
}

const char* ModelKindName(ModelKind kind)
{
    for (const ModelKindRow& row : MODEL_KINDS) {
        if (row.kind == kind)
            return row.name;
    }
    return "";
}

void CleanPath(char (&path)[PATH_CAPACITY])
{
    constexpr size_t limit = PATH_CAPACITY - 1;
    auto at = [&path](size_t i) { return i < limit ? path[i] : '\0'; };
    size_t read = 0;
    size_t write = 0;
    while (read < limit && path[read] != '\0') {
        char c = path[read];
        char next = at(read + 1);
        if (IsSeparator(c)) {
            path[write++] = '\\';
            read += IsSeparator(next) ? 2 : 1;
        } else if (c == '.' && IsSeparator(next)) {
            char after = at(read + 2);
            if (after == '\0')
                break;
            path[write++] = after;
            read += 3;
        } else if (c == '.' && next == '\0') {
            if (write > 0)
                --write;
            break;
        } else {
            path[write++] = c;
            ++read;
        }
    }
    path[write] = '\0';
}

std::string FrontMountPath()
{
    FileSystem* fileSystem = FileSystem::Instance();
    if (fileSystem == nullptr || fileSystem->MountCount() == 0)
        return {};
    return fileSystem->Mount(0).path;
}
