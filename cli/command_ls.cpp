/*
 * Lists one folder, pack file or single file, as lines or as JSON. RunLs has ParseOptions sort the
 * arguments, classifies the path and then either describes a lone file directly or lets WalkTree
 * hand over the items. Plain lines and recursive JSON are written item by item; JSON of a single
 * level is gathered into one array and written after the walk.
 */
#include "cli/command.h"
#include "cli/listed_output.h"
#include "cli/pack_file_state.h"
#include "cli/tree_walk.h"
#include "vfs/file_system.h"
#include "vfs/path_kind.h"

#include <ostream>

namespace {

struct ListOptions {
    ItemLineStyle style;
    bool recursive = false;
    bool json = false;
};

bool ParseOptions(const std::vector<std::string>& arguments, ListOptions& options, std::vector<std::string>& paths)
{
    // Short options may be joined, so "-lR0" sets sizes, recursion and null endings at once. One
    // unknown letter refuses the whole command line, and a lone "-" is taken as a path.
    for (const std::string& argument : arguments) {
        if (argument == "--null") {
            options.style.nullEnded = true;
        } else if (argument == JSON_FLAG) {
            options.json = true;
        } else if (argument.size() > 1 && argument[0] == '-') {
            for (char flag : argument.substr(1)) {
                if (flag == 'l')
                    options.style.sizes = true;
                else if (flag == 'R')
                    options.recursive = true;
                else if (flag == '0')
                    options.style.nullEnded = true;
                else
                    return false;
            }
        } else {
            paths.push_back(argument);
        }
    }
    // Exactly one path is accepted: none is not read as the current folder, and two are a usage
    // error.
    return paths.size() == 1;
}

} // namespace

int RunLs(CommandContext& context, const std::vector<std::string>& arguments)
{
    ListOptions options;
    std::vector<std::string> paths;
    if (!ParseOptions(arguments, options, paths)) {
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
        // A file has nothing to walk, so its item is filled in by hand, with the path as given in
        // place of a name below a folder. Its JSON is an array of one, with or without -R.
        WalkedItem file{path, path, false, false, context.fileSystem.FileSize(path), {}};
        if (options.json)
            WriteJson(context.out, Json::array({ItemJson(context.fileSystem, file)}));
        else
            PrintItemLine(context.out, options.style, file);
        return ListingStatus(context.out);
    }
    // With -R the JSON is one object a line, so that no listing is held whole.
    Json listed = Json::array();
    WalkOptions walk{options.recursive, false, options.json};
    WalkTree(context.fileSystem, path, kind == PathKind::RealFolder, walk, [&](const WalkedItem& item) {
        if (options.json && options.recursive)
            WriteJson(context.out, ItemJson(context.fileSystem, item));
        else if (options.json)
            listed.push_back(ItemJson(context.fileSystem, item));
        else
            PrintItemLine(context.out, options.style, item);
        // False once the stream has failed, so that the walk need not go on for output nobody
        // receives.
        return static_cast<bool>(context.out);
    });
    // Written even when no item came, so an empty folder gives an empty array and not empty
    // output.
    if (options.json && !options.recursive)
        WriteJson(context.out, listed);
    return ListingStatus(context.out);
}
