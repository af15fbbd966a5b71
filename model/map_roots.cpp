#include "model/map_roots.h"

#include "platform/real_path.h"

namespace {

// Whether the component starting at start is named name, ignoring case: it ends at a
// separator, or at the path's end when it may be the file's own name.
bool ComponentNamed(std::string_view path, size_t start, std::string_view name, bool mayEndPath)
{
    size_t end = start + name.size();
    if (end > path.size() || !platform::EqualsIgnoreCase(path.substr(start, name.size()), name))
        return false;
    return end == path.size() ? mayEndPath : platform::IsSeparator(path[end]);
}

} // namespace

size_t FindMapsFolder(std::string_view path)
{
    for (size_t i = 0; i < path.size(); ++i) {
        if (platform::IsSeparator(path[i]) && ComponentNamed(path, i + 1, MAPS_FOLDER, true))
            return i;
    }
    return std::string_view::npos;
}

std::string NodGameFolder(std::string_view path)
{
    return GameFolderAbove(path, NOD_CONTENT_FOLDER);
}

std::string GameFolderAbove(std::string_view path, std::string_view contentFolder)
{
    for (size_t start = path.size(); start-- > 0;) {
        if ((start > 0 && !platform::IsSeparator(path[start - 1])) ||
            !ComponentNamed(path, start, contentFolder, false))
            continue;
        if (start == 0)
            return ".";
        // A folder right below the root keeps the root's separator.
        return std::string(path.substr(0, start == 1 ? 1 : start - 1));
    }
    return {};
}
