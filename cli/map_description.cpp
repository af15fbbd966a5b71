/*
 * Recognises maps by extension and path kind, and reports what their headers and contents hold.
 * PrintMapDescription tries the Quake 3 reader first and goes on to the Source reader only if the
 * first did not recognise the map. Each prints after its summary has been read, so a refusal
 * leaves the report untouched.
 */
#include "cli/map_description.h"

#include "cli/command.h"
#include "cli/info_report.h"
#include "cli/load_reason_lines.h"
#include "model/bsp_map.h"
#include "model/quake3_map.h"
#include "platform/real_path.h"

#include <string_view>

namespace {

struct MapDescriptionRow {
    std::string_view extension;
    PathKind kind;
};

// Extension and kind must match together: a ".bsp" classified as a plain file fits neither row.
constexpr MapDescriptionRow MAP_DESCRIPTIONS[] = {
    {".bsp", PathKind::PackFile},
    {".blm", PathKind::File},
};

} // namespace

bool IsMapDescription(const std::string& path, PathKind kind)
{
    size_t dot = path.rfind('.');
    // A separator after the last dot means that the dot belongs to a folder: "maps.old/readme" has
    // no extension.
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
bool PrintQuake3Description(InfoReport& report, const LoadContext& loads, const std::string& path,
                            LoadError& error)
{
    Quake3MapSummary summary;
    LoadError quake3;
    if (!ReadQuake3MapSummary(loads, path, summary, quake3)) {
        // An unrecognised map leaves error as it was, so the caller can tell "try the next reader"
        // from a Quake 3 map that could not be read. This relies on error being clear on entry.
        if (quake3.code != LOAD_NOT_RECOGNISED)
            error = quake3;
        return false;
    }
    report.Field("type", "map");
    report.Field("format", "Quake 3 BSP map");
    report.Field("version", "46");
    report.Field("faces", summary.faces);
    report.Field("patches", summary.patches);
    report.Field("materials", summary.materials);
    report.Field("models", summary.models);
    report.Field("entities", summary.entities);
    // A load that succeeded may still carry warnings, which the caller gets along with the printed
    // lines.
    error = quake3;
    PrintLoadReason(report, error);
    return true;
}

} // namespace

bool PrintMapDescription(CommandContext& context, InfoReport& report, const std::string& path, LoadError& error)
{
    LoadContext loads;
    loads.fileSystem = &context.fileSystem;
    if (PrintQuake3Description(report, loads, path, error))
        return true;
    // A failure here comes from a map the Quake 3 reader did recognise, so its reason is kept
    // rather than replaced by the Source reader's.
    if (error.Failed())
        return false;
    BspMapSummary summary;
    if (!ReadBspMapSummary(loads, path, summary, error))
        return false;
    report.Field("type", "map");
    report.Field("format", "Source BSP map");
    report.Field("version", BspVersionName(summary.version));
    report.Field("faces", summary.faces);
    report.Field("materials", summary.materials);
    report.Field("props", summary.props);
    report.Field("entities", summary.entities);
    PrintLoadReason(report, error);
    return true;
}
