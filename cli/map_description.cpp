#include "cli/map_description.h"

#include "cli/command.h"
#include "cli/load_reason_lines.h"
#include "model/bsp_map.h"
#include "model/quake3_map.h"
#include "platform/real_path.h"

#include <ostream>
#include <string_view>

namespace {

struct MapDescriptionRow {
    std::string_view extension;
    PathKind kind;
};

constexpr MapDescriptionRow MAP_DESCRIPTIONS[] = {
    {".bsp", PathKind::PackFile},
    {".blm", PathKind::File},
};

} // namespace

bool IsMapDescription(const std::string& path, PathKind kind)
{
    size_t dot = path.rfind('.');
    if (dot == std::string::npos || path.find_first_of("\\/", dot) != std::string::npos)
        return false;
    for (const MapDescriptionRow& row : MAP_DESCRIPTIONS) {
        if (row.kind == kind && platform::EqualsIgnoreCase(std::string_view(path).substr(dot), row.extension))
            return true;
    }
    return false;
}

namespace {

// A Quake 3 map's lines; false, with nothing printed, for a map of another kind.
bool PrintQuake3Description(CommandContext& context, const LoadContext& loads, const std::string& path,
                            LoadError& error)
{
    Quake3MapSummary summary;
    LoadError quake3;
    if (!ReadQuake3MapSummary(loads, path, summary, quake3)) {
        if (quake3.code != LOAD_NOT_RECOGNISED)
            error = quake3;
        return false;
    }
    context.out << "type: map\nformat: Quake 3 BSP map\nversion: 46\nfaces: " << summary.faces
                << "\npatches: " << summary.patches << "\nmaterials: " << summary.materials
                << "\nmodels: " << summary.models << "\nentities: " << summary.entities << "\n";
    error = quake3;
    PrintLoadReason(context, error);
    return true;
}

} // namespace

bool PrintMapDescription(CommandContext& context, const std::string& path, LoadError& error)
{
    LoadContext loads;
    loads.fileSystem = &context.fileSystem;
    if (PrintQuake3Description(context, loads, path, error))
        return true;
    if (error.Failed())
        return false;
    BspMapSummary summary;
    if (!ReadBspMapSummary(loads, path, summary, error))
        return false;
    context.out << "type: map\nformat: Source BSP map\nversion: " << BspVersionName(summary.version)
                << "\nfaces: " << summary.faces << "\nmaterials: " << summary.materials << "\nprops: " << summary.props
                << "\nentities: " << summary.entities << "\n";
    PrintLoadReason(context, error);
    return true;
}
