/*
 * Turns the state of a file that should be a pack file into at most one line on the error stream.
 * Both entry points end in ReportStateOf: one filters by the path's kind, the other first finds
 * the file that the path goes through.
 */
#include "cli/pack_file_state.h"

#include "config/pack_file_state.h"
#include "vfs/file_system.h"
#include "vfs/pack_failure.h"

#include <ostream>

namespace {

void ReportStateOf(CommandContext& context, const std::string& path)
{
    PackFileState state = StateOfPackFile(context.fileSystem, LoadedFileTypes(), path);
    // A failure outranks damage; with neither, nothing is printed.
    if (!state.failure.empty())
        context.err << "vaultpeek-cli: " << path << ": not opened as " << state.type << ": " << state.failure << "\n";
    else if (!state.damage.empty())
        context.err << "vaultpeek-cli: " << path << ": read only in part: " << state.damage << "\n";
}

} // namespace

void ReportPackFileState(CommandContext& context, const std::string& path, PathKind kind)
{
    // A folder takes no pack-file type from its name.
    if (kind == PathKind::File || kind == PathKind::PackFile)
        ReportStateOf(context, path);
}

void ReportPackFileOnTheWay(CommandContext& context, const std::string& path)
{
    std::string way = FileOnTheWay(context.fileSystem, path);
    if (!way.empty())
        ReportStateOf(context, way);
}
