/*
 * Keeps names in one process-wide map keyed by the address of the stores, the list and the
 * instance, so that notes of different stores stay apart.
 */
#include "model/unloaded_models.h"

#include <map>
#include <tuple>

namespace {

using UnloadedKey = std::tuple<const RendererStores*, InstanceList, uint32_t>;

std::map<UnloadedKey, std::string>& UnloadedNames()
{
    static std::map<UnloadedKey, std::string> names;
    return names;
}

} // namespace

void NoteUnloadedModel(const RendererStores& stores, InstanceList list, int32_t instance, std::string_view name)
{
    // A negative index is ignored; noting an instance again replaces its name.
    if (instance >= 0)
        UnloadedNames()[{&stores, list, static_cast<uint32_t>(instance)}] = name;
}

const std::string* UnloadedModelName(const RendererStores& stores, InstanceList list, uint32_t instance)
{
    auto found = UnloadedNames().find({&stores, list, instance});
    return found != UnloadedNames().end() ? &found->second : nullptr;
}

void ForgetUnloadedModels(const RendererStores& stores)
{
    std::map<UnloadedKey, std::string>& names = UnloadedNames();
    // Keys sort by stores, then list, then instance, so these bounds span both lists of one set of
    // stores and nothing else.
    names.erase(names.lower_bound({&stores, InstanceList::Static, 0}),
                names.upper_bound({&stores, InstanceList::Dynamic, UINT32_MAX}));
}
