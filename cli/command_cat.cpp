#include "cli/command.h"
#include "vfs/file_system.h"
#include "vfs/path_kind.h"

#include <ostream>

int RunCat(CommandContext& context, const std::vector<std::string>& arguments)
{
    if (arguments.size() != 1) {
        ReportUsage(context, CommandNamed("cat"));
        return EXIT_USAGE;
    }
    const std::string& path = arguments[0];
    PathKind kind = ClassifyPath(context.fileSystem, path, false);
    if (kind == PathKind::Missing) {
        ReportMissing(context, path);
        return EXIT_USAGE;
    }
    if (kind == PathKind::RealFolder || kind == PathKind::PackFolder) {
        context.err << "vaultpeek-cli: is a folder: " << path << "\n";
        return EXIT_FAILED;
    }
    uint32_t size = 0;
    std::unique_ptr<uint8_t[]> content = context.fileSystem.ReadWholeFile(path, &size);
    if (!content) {
        context.err << "vaultpeek-cli: cannot read: " << path << "\n";
        return EXIT_FAILED;
    }
    context.out.write(reinterpret_cast<const char*>(content.get()), size);
    context.out.flush();
    return context.out ? EXIT_OK : EXIT_FAILED;
}
