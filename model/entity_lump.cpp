/*
 * Reads the entity text of a map line by line and turns the entities that place models into
 * dynamic instances. ReadEntityModels finds a line that decides what an entity is, then hands the
 * reader to ReadPlacedEntity or SkipEntity, which return the line at which the scan goes on.
 * ParseEntityLump loads the resulting names through a cache that lives for one call. One
 * TextReader is shared along the way, and each Tokenize replaces the tokens of the line before.
 */
#include "model/entity_lump.h"

#include "foundation/bounded_string.h"
#include "foundation/ptr_array.h"
#include "foundation/text_reader.h"
#include "model/map_props.h"
#include "model/model_stores.h"

#include <cstdio>
#include <memory>
#include <string_view>

namespace {

constexpr char ENTITY_DELIMITERS[] = " \t";
// Prefixes, matched against lower-cased text: "prop_static" and "npc_citizen" both pass.
constexpr std::string_view ENTITY_PLACED_CLASSES[] = {"npc_", "prop_"};
constexpr std::string_view ENTITY_DOORKNOB_CLASS = "prop_doorknob";
constexpr std::string_view ENTITY_DOORKNOB_MODEL = "doorknob";
constexpr size_t ENTITY_MODEL_NAME_LIMIT = PATH_CAPACITY - 1;
constexpr int32_t ENTITY_CACHE_GROWTH_STEP = 64;

// One model loaded for the entities of a lump; index -1 when it did not load.
struct EntityModelRecord {
    int32_t modelIndex = -1;
    std::string name;
};

using EntityModelCache = PtrArray<EntityModelRecord>;

bool IsPlacedClass(std::string_view value)
{
    // Needs its own test before the loop, since "prop_doorknob" also starts with "prop_".
    if (value == ENTITY_DOORKNOB_CLASS)
        return false;
    for (std::string_view prefix : ENTITY_PLACED_CLASSES) {
        if (value.starts_with(prefix))
            return true;
    }
    return false;
}

bool ClosesEntity(const TextReader& reader)
{
    // Looks at the tokens of the last Tokenize call, so that call must have found at least one.
    return reader.Token(0)[0] == '}';
}

// Three numbers read with "%f %f %f"; those that cannot be read keep their value, and the line
// is a warning.
void ReadTriple(const TextReader& reader, uint32_t line, float triple[3], LoadError& error)
{
    // sscanf stores numbers as it goes: "1 2" over zeros leaves 1 2 0 and gives the warning.
    if (std::sscanf(reader.Token(1), "%f %f %f", &triple[0], &triple[1], &triple[2]) != 3)
        error.WarnAtLine(line, "%s needs three numbers", reader.Token(0));
}

// The keys after an entity's "classname" line up to its closing line; the line after that.
uint32_t ReadPlacedEntity(TextReader& reader, uint32_t line, const std::string& className,
                          std::vector<EntityModel>& models, LoadError& error)
{
    // The caller has already stepped past the classname line, so this is that line, kept for the
    // warning at the end.
    const uint32_t opened = line - 1;
    std::string name;
    float origin[3] = {};
    float angles[3] = {};
    for (; line < reader.LineCount(); ++line) {
        uint32_t count = reader.Tokenize(line, ENTITY_DELIMITERS, CASE_LOWER);
        if (count == 0)
            continue;
        if (ClosesEntity(reader)) {
            // The entity is added only at its closing line, so the keys may come in any order and
            // a repeated key's last value counts. The doorknob test here looks at the model name,
            // catching doorknobs placed under another class.
            if (!name.empty() && name.find(ENTITY_DOORKNOB_MODEL) == std::string::npos)
                models.push_back({name, MapPosition(origin[0], origin[1], origin[2]),
                                  MapRotation(angles[0], angles[1], angles[2]), className});
            return line + 1;
        }
        // A key without a value has no Token(1) to read.
        if (count < 2)
            continue;
        std::string_view key = reader.Token(0);
        if (key == "angles")
            ReadTriple(reader, line, angles, error);
        else if (key == "origin")
            ReadTriple(reader, line, origin, error);
        else if (key == "model")
            name = std::string_view(reader.Token(1)).substr(0, ENTITY_MODEL_NAME_LIMIT);
    }
    error.WarnAtLine(opened, "the text ends inside this entity");
    return line;
}

// Brush models of entities are not placed: the lines up to and including the closing one.
uint32_t SkipEntity(TextReader& reader, uint32_t line, LoadError& error)
{
    const uint32_t opened = line - 1;
    for (; line < reader.LineCount(); ++line) {
        // The token count is tested first because ClosesEntity reads Token(0), which a blank line
        // does not have.
        if (reader.Tokenize(line, ENTITY_DELIMITERS, CASE_LOWER) != 0 && ClosesEntity(reader))
            return line + 1;
    }
    error.WarnAtLine(opened, "the text ends inside this entity");
    return line;
}

int32_t CachedModel(const LoadContext& context, EntityModelCache& cache, const char* modelRoot,
                    const std::string& name, LoadError& error)
{
    for (uint32_t i = 0; i < cache.count; ++i) {
        const EntityModelRecord& record = *cache.items[i];
        // Only loaded models are reused; a name recorded with -1 does not match, so the next
        // entity with that name tries the load again.
        if (record.modelIndex != -1 && record.name == name)
            return record.modelIndex;
    }
    auto record = std::make_unique<EntityModelRecord>();
    record->name = name;
    // The load reports into an error of its own, which WarnAbout then passes on under the model's
    // name, so one missing model does not fail the map.
    LoadError refusal;
    record->modelIndex = LoadPlacedModel(context, modelRoot, name.c_str(), refusal);
    error.WarnAbout(name.c_str(), refusal);
    // Read before the record is moved into the cache.
    int32_t model = record->modelIndex;
    cache.Append(std::move(record));
    return model;
}

} // namespace

std::vector<EntityModel> ReadEntityModels(const char* text, uint32_t size, LoadError& error)
{
    std::vector<EntityModel> models;
    TextReader reader;
    // Text that is null or cannot be read gives an empty list, without a warning from here.
    if (text == nullptr || !reader.LoadMemory(text, size, COMMENT_SLASHES))
        return models;
    uint32_t line = 0;
    while (line < reader.LineCount()) {
        // Stepping line here means that both readers below start on the line after the one just
        // read.
        uint32_t count = reader.Tokenize(line++, ENTITY_DELIMITERS, CASE_LOWER);
        if (count < 2)
            continue;
        std::string_view key = reader.Token(0);
        if (key == "classname" && IsPlacedClass(reader.Token(1)))
            line = ReadPlacedEntity(reader, line, reader.Token(1), models, error);
        else if (key == "model" && reader.Token(1)[0] == '*')
            line = SkipEntity(reader, line, error);
    }
    return models;
}

std::vector<EntityModel> ReadEntityModels(const char* text, uint32_t size)
{
    LoadError error;
    // For callers that want only the models; the warnings are dropped with the local error.
    return ReadEntityModels(text, size, error);
}

uint32_t CountEntities(const char* text, uint32_t size)
{
    TextReader reader;
    if (text == nullptr || !reader.LoadMemory(text, size, COMMENT_SLASHES))
        return 0;
    uint32_t entities = 0;
    for (uint32_t line = 0; line < reader.LineCount(); ++line) {
        // Case is kept because only the first character matters.
        if (reader.Tokenize(line, ENTITY_DELIMITERS, CASE_KEEP) != 0 && reader.Token(0)[0] == '{')
            ++entities;
    }
    return entities;
}

void ParseEntityLump(const LoadContext& context, const char* modelRoot, const char* text, uint32_t size,
                     LoadError& error)
{
    Scene* stores = context.stores;
    if (stores == nullptr)
        return;
    char root[PATH_CAPACITY];
    CopyBounded(root, PATH_CAPACITY - 1, modelRoot);
    EntityModelCache cache;
    cache.Init();
    cache.SetGrowthStep(ENTITY_CACHE_GROWTH_STEP);
    for (const EntityModel& placed : ReadEntityModels(text, size, error)) {
        int32_t model = CachedModel(context, cache, root, placed.name, error);
        // An instance is added even for model -1, so that dynamic instances follow the order of
        // the lump, which matching them with names by position relies on.
        int32_t instance = stores->instances.AddDynamic(model, placed.position, placed.rotation);
        // A negative instance means that none was added, so there is nothing to name.
        if (model == -1 && instance >= 0)
            stores->instances.dynamicInstances[instance].unloadedName = placed.name;
    }
    cache.Clear();
}

