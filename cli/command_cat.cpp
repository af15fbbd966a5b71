/*
 * Writes one file, real or inside a pack, to the output stream. The path is classified first, so a
 * missing path and a folder get their own messages and statuses before any byte is written.
 */
#include "cli/command.h"
#include "cli/shown_name.h"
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
    // Streamed a chunk at a time, so that no member needs memory in proportion to its size.
    StreamedFile streamed = context.fileSystem.StreamFile(path, [&context](const uint8_t* bytes, size_t count) {
        context.out.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(count));
        // Hands the stream's state back to StreamFile after every chunk.
        return static_cast<bool>(context.out);
    });
    // Flushed before the final check, so that a write failing only when the buffer empties still
    // changes the exit status.
    context.out.flush();
    if (!streamed.found) {
        context.err << "vaultpeek-cli: cannot read: " << path << "\n";
        return EXIT_FAILED;
    }
    // Damage is reported after streaming, so a failed status can follow bytes already written.
    std::string damage = DamageOf(streamed);
    if (!damage.empty()) {
        context.err << "vaultpeek-cli: " << ShownName(path) << ": " << damage << "\n";
        return EXIT_FAILED;
    }
    return context.out ? EXIT_OK : EXIT_FAILED;
}
