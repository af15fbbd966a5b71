/*
 * Reads a model file, works out its kind from extension and content together, and passes the bytes
 * to that kind's loader. Two tables drive this: MODEL_KINDS pairs extensions with content tests
 * and is searched in order, and MODEL_LOADERS maps a kind to its function. A file that no row
 * claims is offered to Assimp by its extension, and what is left is refused with a reason built
 * from the same rows. The remaining functions answer questions about kinds from these tables
 * without loading anything.
 */
#include "model/load_model_file.h"

#include "foundation/little_endian.h"
#include "model/assimp_model.h"
#include "model/bsp_map.h"
#include "model/md5_model.h"
#include "model/mdl_model.h"
#include "model/nod_model.h"
#include "model/quake3_map.h"
#include "model/x_reader.h"
#include "vfs/file_system.h"
#include "vfs/pack_failure.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace {

// Just enough for ".md5mesh", the longest extension in MODEL_KINDS: one dot and seven letters. A
// longer extension in the table needs a higher limit, or ExtensionOf returns nothing for it.
constexpr size_t MODEL_EXTENSION_LIMIT = 8; // with the dot

constexpr char X_TEXT_SIGNATURE[] = "xof 0303txt 0032";
constexpr uint32_t X_TEXT_SIGNATURE_SIZE = 16;
constexpr char MDL_SIGNATURE[] = "IDST";
// Half-Life's MDL shares Bloodlines' signature; its version goes to Assimp.
constexpr uint32_t MDL_HALF_LIFE_VERSION = 10;
constexpr uint32_t NOD_SMALLEST_FILE = 8;
constexpr uint32_t NOD_VERSION = 7;
constexpr char MD5_SIGNATURE[] = "MD5Version";
constexpr uint32_t MD5_SIGNATURE_SIZE = 10;
constexpr uint32_t MD5_SIGNATURE_REACH = 256;
constexpr uint32_t MD5_TAIL = 32;

// The size is tested first, so a short file is never compared past its end. The signature alone is
// not enough: at least one byte has to follow its 16.
bool IsXText(const uint8_t* bytes, uint32_t size)
{
    return size > X_TEXT_SIGNATURE_SIZE &&
           strncasecmp(reinterpret_cast<const char*>(bytes), X_TEXT_SIGNATURE, X_TEXT_SIGNATURE_SIZE) == 0;
}

// A map header that is not Quake 3's is the Source loader's to read or refuse.
bool IsNotQuake3Map(const uint8_t* bytes, uint32_t size)
{
    return !IsQuake3MapHeader(bytes, size);
}

// The smallest size also covers the eight bytes of signature and version read here. A version 10
// file fails the test and so falls through to Assimp in DetectModelKind.
bool IsMdl(const uint8_t* bytes, uint32_t size)
{
    return size >= MDL_SMALLEST_FILE && std::memcmp(bytes, MDL_SIGNATURE, 4) == 0 &&
           ReadU32(bytes + 4) != MDL_HALF_LIFE_VERSION;
}

bool IsNod(const uint8_t* bytes, uint32_t size)
{
    return size >= NOD_SMALLEST_FILE && ReadU32(bytes) == NOD_VERSION;
}

// Looks for the signature at each start within the first 256 bytes, not only at the beginning.
// Leaving out the last 32 bytes keeps the 10-byte comparison inside the file: with 100 bytes the
// starts are 0 to 67, and the last comparison ends at byte 76.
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
    const char* expected; // what the content test looks for, for the reason of a refusal
};

// The order matters where an extension appears twice. The two "blm" tests are opposites, so a map
// that was read matches one of them and is not refused by content, which is why the first row has
// no expected text. That first row also stands for the extension when no content is looked at.
constexpr ModelKindRow MODEL_KINDS[] = {
    {"x", IsXText, MODEL_KIND_X_TEXT, "DirectX text", "\"xof 0303txt 0032\" and at least 17 bytes"},
    {"blm", IsNotQuake3Map, MODEL_KIND_BSP_MAP, "Source BSP map", ""},
    {"blm", IsQuake3MapHeader, MODEL_KIND_QUAKE3_MAP, "Quake 3 BSP map", "\"IBSP\" and version 46"},
    {"mdl", IsMdl, MODEL_KIND_MDL, "Bloodlines MDL", "\"IDST\", a version other than 10 and at least 728 bytes"},
    {"nod", IsNod, MODEL_KIND_NOD, "Redemption NOD", "version 7 and at least 8 bytes"},
    {"md5mesh", IsMd5Mesh, MODEL_KIND_MD5_MESH, "Doom 3 md5mesh", "\"MD5Version\" within the first 256 bytes"},
};

constexpr char ASSIMP_KIND_NAME[] = "Assimp";

struct ModelLoaderRow {
    ModelKind kind;
    ModelLoader load;
};

// The order is free, as each kind appears once. A kind without a row here is still detected, but
// LoadModelFile then refuses it as unsupported.
constexpr ModelLoaderRow MODEL_LOADERS[] = {
    {MODEL_KIND_X_TEXT, LoadXFile},
    {MODEL_KIND_NOD, LoadNodModel},
    {MODEL_KIND_MD5_MESH, LoadMd5Mesh},
    {MODEL_KIND_MDL, LoadMdlModel},
    {MODEL_KIND_BSP_MAP, LoadBspMap},
    {MODEL_KIND_ASSIMP, LoadAssimpModel},
    {MODEL_KIND_QUAKE3_MAP, LoadQuake3Map},
};

// The extension of a name: from its last '.' among the first 260 characters; empty without one.
std::string_view ExtensionOf(std::string_view name)
{
    name = name.substr(0, std::min(name.size(), PATH_CAPACITY));
    // find gives npos when there is no null character, and min turns that into the full length.
    name = name.substr(0, std::min(name.size(), name.find('\0')));
    size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || name.size() - dot > MODEL_EXTENSION_LIMIT)
        return {};
    return name.substr(dot + 1);
}

// The lengths are compared first because the extension is a view without a terminator, and because
// "md" would otherwise match the start of "mdl".
bool IsRowOf(const ModelKindRow& row, std::string_view extension)
{
    return !extension.empty() && extension.size() == std::strlen(row.extension) &&
           strncasecmp(extension.data(), row.extension, extension.size()) == 0;
}

// The first row of the name's extension.
const ModelKindRow* KindRowOf(std::string_view name)
{
    std::string_view extension = ExtensionOf(name);
    for (const ModelKindRow& row : MODEL_KINDS) {
        if (IsRowOf(row, extension))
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

// Why content of the name's kind is not read: the reason says what the kind starts with.
void RefuseContent(const char* name, LoadError& error)
{
    const ModelKindRow* row = KindRowOf(name);
    if (row == nullptr) {
        error.Refuse(LOAD_NOT_RECOGNISED, "the name's extension names no model or map type");
        return;
    }
    error.Refuse(LOAD_NOT_RECOGNISED, "not a %s file (expected %s)", row->name, row->expected);
}

} // namespace

// The loader gets a pointer into a buffer that is freed when this function returns, so nothing it
// stores may point into those bytes.
int32_t LoadModelFile(const LoadContext& context, const char* name, LoadError& error)
{
    if (context.fileSystem == nullptr || name == nullptr) {
        error.Refuse(LOAD_MISSING, "no file system to read the model through");
        return -1;
    }
    uint32_t size = 0;
    std::unique_ptr<uint8_t[]> bytes = context.fileSystem->ReadWholeFile(name, &size);
    if (!bytes) {
        error.Refuse(LOAD_MISSING, "%s", UnreadableReason(*context.fileSystem, name).c_str());
        return -1;
    }
    ModelKind kind = DetectModelKind(name, bytes.get(), size);
    ModelLoader load = LoaderOf(kind);
    if (load != nullptr)
        return load(context, name, bytes.get(), size, error);
    // An unknown kind means the name or content did not fit; any other kind reaching this line was
    // recognised but has no row in MODEL_LOADERS.
    if (kind == MODEL_KIND_UNKNOWN)
        RefuseContent(name, error);
    else
        error.Refuse(LOAD_UNSUPPORTED, "this build has no loader for %s files", ModelKindName(kind));
    return -1;
}

ModelKind DetectModelKind(const char* name, const uint8_t* bytes, uint32_t size)
{
    if (name == nullptr)
        return MODEL_KIND_UNKNOWN;
    std::string_view extension = ExtensionOf(name);
    for (const ModelKindRow& row : MODEL_KINDS) {
        // Null bytes are accepted only with a size of 0, where a test that checks the size first
        // reads nothing. Null with a larger size skips the content tests and leaves the decision
        // to the name.
        if (IsRowOf(row, extension) && (bytes != nullptr || size == 0) && row.contentTest(bytes, size))
            return row.kind;
    }
    // Files of our own loaders' extensions that those loaders do not claim go to Assimp too.
    return AssimpFormatOf(name) != nullptr ? MODEL_KIND_ASSIMP : MODEL_KIND_UNKNOWN;
}

ModelKind DetectModelKindOfFile(FileSystem& fileSystem, const std::string& path)
{
    uint32_t size = 0;
    std::unique_ptr<uint8_t[]> bytes = fileSystem.ReadWholeFile(path, &size);
    return bytes ? DetectModelKind(path.c_str(), bytes.get(), size) : ModelKindOfExtension(path);
}

// The table is asked before Assimp, so any .mdl gives MODEL_KIND_MDL here, even one whose content
// makes DetectModelKind choose Assimp.
ModelKind ModelKindOfExtension(std::string_view name)
{
    const ModelKindRow* row = KindRowOf(name);
    if (row != nullptr)
        return row->kind;
    return AssimpFormatOf(name) != nullptr ? MODEL_KIND_ASSIMP : MODEL_KIND_UNKNOWN;
}

bool HasModelLoader(ModelKind kind)
{
    return LoaderOf(kind) != nullptr;
}

const char* ModelKindName(ModelKind kind)
{
    // Assimp's kind has no row in MODEL_KINDS, since no single extension or content test stands
    // for it.
    if (kind == MODEL_KIND_ASSIMP)
        return ASSIMP_KIND_NAME;
    for (const ModelKindRow& row : MODEL_KINDS) {
        if (row.kind == kind)
            return row.name;
    }
    return "";
}


std::string ModelFormatName(std::string_view name, ModelKind kind)
{
    const AssimpFormat* format = kind == MODEL_KIND_ASSIMP ? AssimpFormatOf(name) : nullptr;
    // A file of Assimp's kind whose extension names no format falls back to the plain "Assimp".
    return format != nullptr ? format->name : ModelKindName(kind);
}
