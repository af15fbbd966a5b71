/*
 * Decides by extension whether a path is described as a map, and prints the counts read from it.
 * The summary is read in full before the first line is printed, which is what keeps a refused file
 * from leaving half a description.
 */
#include "cli/map_description.h"

#include "cli/command.h"
#include "cli/load_reason_lines.h"
#include "model/bsp_map.h"
#include "platform/real_path.h"

#include <ostream>
#include <string_view>

namespace {

constexpr std::string_view MAP_DESCRIPTION_EXTENSIONS[] = {".bsp", ".blm"};

} // namespace

bool IsMapDescription(const std::string& path)
{
    size_t dot = path.rfind('.');
    // A separator after the last dot means the dot belongs to a folder: "maps.bsp/readme" has no
    // extension here and is no map.
    if (dot == std::string::npos || path.find_first_of("\\/", dot) != std::string::npos)
        return false;
    for (std::string_view extension : MAP_DESCRIPTION_EXTENSIONS) {
        if (platform::EqualsIgnoreCase(std::string_view(path).substr(dot), extension))
            return true;
    }
    return false;
}

bool PrintMapDescription(CommandContext& context, const std::string& path, LoadError& error)
{
    LoadContext loads;
    loads.fileSystem = &context.fileSystem;
    BspMapSummary summary;
    if (!ReadBspMapSummary(loads, path, summary, error))
        return false;
    context.out << "type: map\nformat: Source BSP map\nversion: " << BspVersionName(summary.version)
                << "\nfaces: " << summary.faces << "\nmaterials: " << summary.materials << "\nprops: " << summary.props
                << "\nentities: " << summary.entities << "\n";
    // A read that succeeded can still have left a warning in error.
    PrintLoadReason(context, error);
    return true;
}
