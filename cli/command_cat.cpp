#include "cli/command.h"
#include "cli/shown_name.h"
#include "vfs/file_system.h"
#include "vfs/path_kind.h"

#include <algorithm>
#include <ostream>

namespace {

// Writes one file to standard output; its exit status.
int CatFile(CommandContext& context, const std::string& path)
{
    PathKind kind = ClassifyPath(context.fileSystem, path, false);
    if (kind == PathKind::Missing) {
        ReportMissing(context, path);
        return EXIT_USAGE;
    }
    if (kind == PathKind::RealFolder || kind == PathKind::PackFolder) {
        context.err << "vaultpeek-cli: is a folder: " << path << "\n";
        return EXIT_FAILED;
    }
    // Streamed a chunk at a time, so that no member needs memory in proportion to its size.
    StreamedFile streamed = context.fileSystem.StreamFile(path, [&context](const uint8_t* bytes, size_t count) {
        context.out.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(count));
        return static_cast<bool>(context.out);
    });
    context.out.flush();
    if (!streamed.found) {
        context.err << "vaultpeek-cli: cannot read: " << path << "\n";
        return EXIT_FAILED;
    }
    std::string damage = DamageOf(streamed);
    if (!damage.empty()) {
        context.err << "vaultpeek-cli: " << ShownName(path) << ": " << damage << "\n";
        return EXIT_FAILED;
    }
    return context.out ? EXIT_OK : EXIT_FAILED;
}

} // namespace

// The files one after another, as they are named; a file that fails does not stop the ones
// after it, and the status is the worst of them (a missing path before a failed read).
int RunCat(CommandContext& context, const std::vector<std::string>& arguments)
{
    if (arguments.empty()) {
        ReportUsage(context, CommandNamed("cat"));
        return EXIT_USAGE;
    }
    int status = EXIT_OK;
    for (const std::string& path : arguments) {
        if (!context.out)
            break;
        status = std::max(status, CatFile(context, path));
    }
    return status;
}
