#include "model/map_roots.h"

#include "platform/real_path.h"

MapRoots& CurrentMapRoots()
{
    static MapRoots roots;
    return roots;
}

size_t FindMapsFolder(std::string_view path)
{
    constexpr size_t length = sizeof(MAPS_FOLDER) - 1;
    for (size_t i = 0; i + length < path.size(); ++i) {
        size_t end = i + 1 + length;
        if (platform::IsSeparator(path[i]) && platform::EqualsIgnoreCase(path.substr(i + 1, length), MAPS_FOLDER) &&
            (end == path.size() || platform::IsSeparator(path[end])))
            return i;
    }
    return std::string_view::npos;
}
