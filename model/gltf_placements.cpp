/*
 * Lists the models a map places by reading its game lump for static props and its entity lump for
 * entities, each on its own, so one that cannot be read does not stop the other.
 */
#include "model/gltf_placements.h"

#include "foundation/bounded_string.h"
#include "model/entity_lump.h"
#include "model/map_props.h"
#include "vfs/file_system.h"

#include <memory>

namespace {

constexpr char MAP_ENTITY_LUMP[] = "Entities.txt";
constexpr char MAP_GAME_LUMP[] = "game.bin";

std::unique_ptr<uint8_t[]> ReadLump(FileSystem& fileSystem, const std::string& mapFolder, const char* lump,
                                    uint32_t& size)
{
    char path[PATH_CAPACITY];
    // Set before the path is built, so a failed build does not leave the size of an earlier lump.
    size = 0;
    if (!FormatPath(path, "%s/%s", mapFolder.c_str(), lump))
        return nullptr;
    return fileSystem.ReadWholeFile(path, &size);
}

} // namespace

MapPlacements ReadMapPlacements(FileSystem& fileSystem, const std::string& mapFolder)
{
    MapPlacements placements;
    uint32_t size = 0;
    StaticPropLump lump;
    std::unique_ptr<uint8_t[]> game = ReadLump(fileSystem, mapFolder, MAP_GAME_LUMP, size);
    if (game && ReadStaticPropLump(game.get(), size, lump)) {
        // A model placed three times is listed three times, which keeps the list in step with the
        // props.
        for (const StaticProp& prop : lump.props)
            placements.propModels.push_back(lump.dictionary[prop.dictionaryIndex]);
    }
    std::unique_ptr<uint8_t[]> entities = ReadLump(fileSystem, mapFolder, MAP_ENTITY_LUMP, size);
    if (entities) {
        for (const EntityModel& entity : ReadEntityModels(reinterpret_cast<const char*>(entities.get()), size)) {
            // Both lists grow together: the same index means the same entity.
            placements.entityClasses.push_back(entity.className);
            placements.entityModels.push_back(entity.name);
        }
    }
    return placements;
}
