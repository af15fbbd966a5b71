#include "cli/pack_file_state.h"

#include "config/pack_file_state.h"
#include "vfs/file_system.h"
#include "vfs/pack_failure.h"
#include "vfs/path_kind.h"

#include <ostream>

void ReportPackFileState(CommandContext& context, const std::string& path)
{
    // A folder takes no pack-file type from its name.
    PathKind kind = ClassifyPath(context.fileSystem, path, true);
    if (kind != PathKind::File && kind != PathKind::PackFile)
        return;
    PackFileState state = StateOfPackFile(context.fileSystem, LoadedFileTypes(), path);
    if (!state.failure.empty())
        context.err << "vaultpeek-cli: " << path << ": not opened as " << state.type << ": " << state.failure << "\n";
    else if (!state.damage.empty())
        context.err << "vaultpeek-cli: " << path << ": read only in part: " << state.damage << "\n";
}

void ReportPackFileOnTheWay(CommandContext& context, const std::string& path)
{
    std::string way = FileOnTheWay(context.fileSystem, path);
    if (!way.empty())
        ReportPackFileState(context, way);
}
