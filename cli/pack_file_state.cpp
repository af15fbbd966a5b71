#include "cli/pack_file_state.h"

#include "config/file_type_table_location.h"
#include "vfs/file_system.h"
#include "vfs/pack_failure.h"
#include "vfs/path_kind.h"

#include <ostream>

std::optional<Registration> PackRegistrationOfName(const std::string& path)
{
    FileTypeTable fileTypes;
    fileTypes.Load(LocateFileTypeTable());
    const FileType* type = fileTypes.Find(path);
    if (type == nullptr || type->FolderRegistration() < 0)
        return std::nullopt;
    return type->registrations[type->FolderRegistration()];
}

void ReportPackFileState(CommandContext& context, const std::string& path)
{
    std::optional<Registration> pack = PackRegistrationOfName(path);
    if (!pack)
        return;
    std::string failure = PackFileFailure(context.fileSystem, path, pack->kind);
    if (!failure.empty()) {
        context.err << "vaultpeek-cli: " << path << ": not opened as " << pack->description << ": " << failure << "\n";
        return;
    }
    std::string damage = PackFileDamage(context.fileSystem, path);
    if (!damage.empty())
        context.err << "vaultpeek-cli: " << path << ": read only in part: " << damage << "\n";
}

void ReportPackFileOnTheWay(CommandContext& context, const std::string& path)
{
    for (size_t end = path.find_last_of("\\/"); end != std::string::npos && end > 0;
         end = path.find_last_of("\\/", end - 1)) {
        std::string way = path.substr(0, end);
        if (ClassifyPath(context.fileSystem, way, true) == PathKind::Missing)
            continue;
        ReportPackFileState(context, way);
        return;
    }
}
