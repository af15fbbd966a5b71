#include "vfs/name_store.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr size_t NAME_BLOCK = 1 << 20;

} // namespace

std::string_view NameStore::Add(std::string_view name)
{
    if (name.empty())
        return {};
    if (capacity - used < name.size()) {
        // A name longer than a block has a block of its own.
        capacity = std::max(NAME_BLOCK, name.size());
        blocks.push_back(std::make_unique_for_overwrite<char[]>(capacity));
        used = 0;
    }
    char* stored = blocks.back().get() + used;
    std::memcpy(stored, name.data(), name.size());
    used += name.size();
    return {stored, name.size()};
}
