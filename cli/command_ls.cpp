#include "cli/command.h"
#include "cli/pack_file_state.h"
#include "cli/shown_name.h"
#include "vfs/file_system.h"
#include "vfs/folder_listing.h"
#include "vfs/path_kind.h"

#include <iomanip>
#include <ostream>

namespace {

struct ListOptions {
    bool sizes = false;
    bool recursive = false;
    bool nullEnded = false; // raw names, each ended by a NUL, for scripts
};

void PrintItem(CommandContext& context, const ListOptions& options, const std::string& shown, bool isFolder,
               uint32_t size)
{
    if (options.sizes)
        context.out << std::setw(10) << (isFolder ? 0u : size) << " ";
    context.out << (options.nullEnded ? shown : ShownName(shown)) << (isFolder ? "/" : "");
    context.out << (options.nullEnded ? '\0' : '\n');
}

void ListFolder(CommandContext& context, const ListOptions& options, const std::string& folder,
                const std::string& shownPrefix, bool inRealFolder)
{
    for (const ListedItem& item : TakeListing(context.fileSystem, folder)) {
        std::string path = folder + "/" + item.name;
        std::string shown = shownPrefix + item.name;
        // Pack files in real folders are entered when recursing; inside pack files a
        // pack file stays a file, since entering it would copy it out.
        bool entered = options.recursive && !item.isFolder && inRealFolder &&
                       context.fileSystem.ProbeDriver(path) >= 0;
        PrintItem(context, options, shown, item.isFolder || entered, item.size);
        if (options.recursive && (item.isFolder || entered))
            ListFolder(context, options, path, shown + "/", inRealFolder && !entered);
    }
}

} // namespace

int RunLs(CommandContext& context, const std::vector<std::string>& arguments)
{
    ListOptions options;
    std::vector<std::string> paths;
    for (const std::string& argument : arguments) {
        if (argument == "--null") {
            options.nullEnded = true;
        } else if (argument.size() > 1 && argument[0] == '-') {
            for (char flag : argument.substr(1)) {
                if (flag == 'l') {
                    options.sizes = true;
                } else if (flag == 'R') {
                    options.recursive = true;
                } else if (flag == '0') {
                    options.nullEnded = true;
                } else {
                    ReportUsage(context, CommandNamed("ls"));
                    return EXIT_USAGE;
                }
            }
        } else {
            paths.push_back(argument);
        }
    }
    if (paths.size() != 1) {
        ReportUsage(context, CommandNamed("ls"));
        return EXIT_USAGE;
    }
    std::string path = TrimTrailingSeparators(paths[0]);
    PathKind kind = ClassifyPath(context.fileSystem, path, true);
    if (kind == PathKind::Missing) {
        ReportMissing(context, paths[0]);
        return EXIT_USAGE;
    }
    ReportPackFileState(context, path, kind);
    if (kind == PathKind::File) {
        PrintItem(context, options, path, false, context.fileSystem.FileSize(path));
        return EXIT_OK;
    }
    ListFolder(context, options, path, "", kind == PathKind::RealFolder);
    return EXIT_OK;
}
