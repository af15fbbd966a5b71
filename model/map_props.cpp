/*
 * Places a map's static props. The game lump's directory leads to the prop lump, which holds three
 * counted arrays that have to be read in order: model names, leaf numbers and prop records. Each
 * name is loaded once through LoadPlacedModel, then every prop that was kept becomes an instance
 * referring to its model by dictionary index. Positions and angles pass through MapPosition and
 * MapRotation on the way from the map's axes to the renderer's.
 */
#include "model/map_props.h"

#include "foundation/bounded_string.h"
#include "model/mdl_model.h"
#include "model/model_stores.h"
#include "model/record_fields.h"
#include "vfs/file_system.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <span>

namespace {

constexpr int32_t GAME_LUMP_STATIC_PROPS = 0x73707270; // "sprp"
constexpr uint32_t GAME_LUMP_ENTRY_BYTES = 16;
constexpr uint32_t GAME_LUMP_ENTRY_ID = 0;
constexpr uint32_t GAME_LUMP_ENTRY_LENGTH = 12;

constexpr uint32_t STATIC_PROP_NAME_BYTES = 128;
constexpr uint32_t STATIC_PROP_LEAF_BYTES = 2;
constexpr uint32_t STATIC_PROP_RECORD_BYTES = 56;
constexpr uint32_t STATIC_PROP_ORIGIN = 0;
constexpr uint32_t STATIC_PROP_ANGLES = 12;
constexpr uint32_t STATIC_PROP_MODEL = 24;

constexpr float DEGREES_TO_RADIANS = 0.017453292f;

// Counted arrays read front to back inside one lump.
class LumpCursor {
public:
    LumpCursor(const uint8_t* data, size_t size) : data(data), size(size) {}

    // The count of the array that follows; false when it is negative.
    bool Count(uint32_t& count)
    {
        // A negative count is refused after its four bytes have been taken, and count is left
        // untouched on failure.
        const uint8_t* at = Take(4);
        if (at == nullptr || ReadI32(at) < 0)
            return false;
        count = ReadU32(at);
        return true;
    }
    // The next bytes, or null when fewer remain.
    const uint8_t* Take(size_t bytes)
    {
        // Position never passes size, so the subtraction cannot wrap, whereas adding a huge
        // request to position could.
        if (bytes > size - position)
            return nullptr;
        const uint8_t* at = data + position;
        position += bytes;
        return at;
    }
    size_t Remaining() const { return size - position; }

private:
    const uint8_t* data;
    size_t size;
    size_t position = 0;
};

// The static-prop lump's bytes, walking the directory by the entries' lengths; empty when the
// game lump has none.
std::span<const uint8_t> FindStaticPropLump(const uint8_t* bytes, uint32_t size)
{
    if (bytes == nullptr || size < 4 || ReadI32(bytes) < 0)
        return {};
    uint64_t entries = ReadU32(bytes);
    // The lumps' data starts right behind the directory: 3 entries put it at 4 + 3 * 16 = 52. The
    // sum is 64-bit because a large entry count times 16 does not fit 32 bits.
    uint64_t position = 4 + entries * GAME_LUMP_ENTRY_BYTES;
    if (position > size)
        return {};
    for (uint64_t i = 0; i < entries; ++i) {
        const uint8_t* entry = bytes + 4 + i * GAME_LUMP_ENTRY_BYTES;
        int32_t length = ReadI32(entry + GAME_LUMP_ENTRY_LENGTH);
        if (length < 0)
            return {};
        if (ReadI32(entry + GAME_LUMP_ENTRY_ID) == GAME_LUMP_STATIC_PROPS) {
            // A lump that claims to run past the end is cut to the bytes present.
            uint64_t end = std::min<uint64_t>(position + static_cast<uint64_t>(length), size);
            return {bytes + position, static_cast<size_t>(end - position)};
        }
        // The data is taken to lie in directory order without gaps. With data from byte 52 and a
        // first length of 100, the second lump starts at 152.
        position += static_cast<uint64_t>(length);
        if (position > size)
            return {};
    }
    return {};
}

} // namespace

// False means no prop lump, or one without bytes. A lump that breaks off still gives true, with
// whatever was read up to that point.
bool ReadStaticPropLump(const uint8_t* bytes, uint32_t size, StaticPropLump& lump)
{
    lump = {};
    std::span<const uint8_t> found = FindStaticPropLump(bytes, size);
    if (found.empty())
        return false;
    LumpCursor cursor(found.data(), found.size());
    uint32_t names = 0;
    // Dividing the remaining bytes bounds the count before memory is reserved: 1000 bytes hold at
    // most 7 names. It also means Take cannot return null in the loop below.
    if (!cursor.Count(names) || names > cursor.Remaining() / STATIC_PROP_NAME_BYTES)
        return true;
    lump.dictionary.reserve(names);
    for (uint32_t i = 0; i < names; ++i) {
        const char* name = reinterpret_cast<const char*>(cursor.Take(STATIC_PROP_NAME_BYTES));
        // A name that fills all 128 bytes has no terminator, so the length is bounded by the
        // field.
        lump.dictionary.emplace_back(name, strnlen(name, STATIC_PROP_NAME_BYTES));
    }
    uint32_t leaves = 0;
    // The leaf numbers are not used, but they have to be stepped over to reach the prop count.
    if (!cursor.Count(leaves) || cursor.Take(static_cast<size_t>(leaves) * STATIC_PROP_LEAF_BYTES) == nullptr)
        return true;
    uint32_t props = 0;
    if (!cursor.Count(props))
        return true;
    // Unlike the names, a prop count that is too high is cut to the whole records present: 200
    // bytes hold 3 records of 56.
    props = std::min<uint32_t>(props, static_cast<uint32_t>(cursor.Remaining() / STATIC_PROP_RECORD_BYTES));
    lump.props.reserve(props);
    for (uint32_t i = 0; i < props; ++i) {
        const uint8_t* record = cursor.Take(STATIC_PROP_RECORD_BYTES);
        uint32_t model = ReadU16(record + STATIC_PROP_MODEL);
        // Dropping props with an unknown name here lets LoadStaticProps index its models without a
        // test.
        if (model >= lump.dictionary.size())
            continue;
        Vector3 origin = ReadVector3(record + STATIC_PROP_ORIGIN);
        Vector3 angles = ReadVector3(record + STATIC_PROP_ANGLES);
        lump.props.push_back(
            {model, MapPosition(origin.x, origin.y, origin.z), MapRotation(angles.x, angles.y, angles.z)});
    }
    return true;
}

void LoadStaticProps(const LoadContext& context, const char* modelRoot, const uint8_t* bytes, uint32_t size,
                     LoadError& error)
{
    Scene* stores = context.stores;
    StaticPropLump lump;
    if (stores == nullptr || !ReadStaticPropLump(bytes, size, lump))
        return;
    std::vector<int32_t> models;
    models.reserve(lump.dictionary.size());
    for (const std::string& name : lump.dictionary) {
        // Each model has an error of its own, so one that fails does not stop the rest. Its -1 is
        // still pushed, which keeps models in step with the dictionary.
        LoadError model;
        models.push_back(LoadPlacedModel(context, modelRoot, name.c_str(), model));
        error.WarnAbout(name.c_str(), model);
    }
    for (const StaticProp& prop : lump.props) {
        int32_t model = models[prop.dictionaryIndex];
        int32_t instance = stores->instances.AddStatic(model, prop.position, prop.rotation);
        // A prop without a model is still added as an instance, and the name records which model
        // it was meant to show.
        if (model == -1 && instance >= 0)
            stores->instances.staticInstances[instance].unloadedName = lump.dictionary[prop.dictionaryIndex];
    }
}

// Swaps the map's upward z with y: (1, 2, 3) becomes (1, 3, 2). Exchanging two axes mirrors space,
// which reverses the sense of rotations.
Vector3 MapPosition(float x, float y, float z)
{
    return {x, z, y};
}

// Roll, yaw and pitch turn about the map's x, z and y, which are x, y and z after the swap; the
// signs make up for the mirroring. A yaw of 90 alone gives (0, -1.5708, 0).
Vector3 MapRotation(float pitch, float yaw, float roll)
{
    return {-roll * DEGREES_TO_RADIANS, -yaw * DEGREES_TO_RADIANS, -pitch * DEGREES_TO_RADIANS};
}

int32_t LoadPlacedModel(const LoadContext& context, const char* modelRoot, const char* name, LoadError& error)
{
    // Before the first map below a "maps" folder there is no root to look under.
    char path[PATH_CAPACITY];
    if (context.fileSystem == nullptr || modelRoot == nullptr || modelRoot[0] == '\0') {
        error.Refuse(LOAD_MISSING, "no game root to find the model under");
        return -1;
    }
    if (!FormatPath(path, "%s/%s", modelRoot, name)) {
        error.Refuse(LOAD_MISSING, "the model's path is longer than %zu characters", PATH_CAPACITY - 1);
        return -1;
    }
    uint32_t size = 0;
    std::unique_ptr<uint8_t[]> bytes = context.fileSystem->ReadWholeFile(path, &size);
    if (!bytes) {
        error.Refuse(LOAD_MISSING, "%s cannot be read", path);
        return -1;
    }
    // The full path is passed on instead of the dictionary name, because the loader derives the
    // names of companion files from it.
    return LoadMdlModel(context, path, bytes.get(), size, error);
}


