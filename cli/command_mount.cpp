/*
 * Serves a folder or pack file as a read-only FUSE file system. ParseRequest separates the two
 * places from the options meant for FUSE, and RunMount checks the source, builds a MountTree over
 * it and puts together the argument list for ServeMount. Problems with the source are reported
 * before ServeMount is called, while messages still reach the terminal. How the session ended
 * decides the exit status.
 */
#include "cli/absolute_path.h"
#include "cli/command.h"
#include "cli/mount_session.h"
#include "cli/mount_tree.h"
#include "cli/pack_file_state.h"
#include "vfs/path_kind.h"

#include <ostream>

namespace {

constexpr char MOUNT_NO_NESTED_OPTION[] = "--no-nested";
constexpr char FUSE_OPTIONS_FLAG[] = "-o";
// Always passed on: nothing is written, and files keep the modes they are shown with.
constexpr char MOUNT_FIXED_OPTIONS[] = "ro,default_permissions,fsname=vaultpeek,subtype=vaultpeek";

struct MountRequest {
    std::string path;
    std::string mountPoint;
    bool nested = true;
    std::vector<std::string> fuseArguments; // FUSE's own options, passed on as given
};

// Reports wrong usage itself, so the caller just returns the status. Of the options passed on, -o
// alone takes the next word along; the value of another one has to be joined to it, or it would
// count as a place.
bool ParseRequest(CommandContext& context, const std::vector<std::string>& arguments, MountRequest& request)
{
    std::vector<std::string> places;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == MOUNT_NO_NESTED_OPTION) {
            request.nested = false;
        } else if (argument == FUSE_OPTIONS_FLAG && i + 1 < arguments.size()) {
            request.fuseArguments.push_back(argument);
            request.fuseArguments.push_back(arguments[++i]);
        } else if (argument.size() > 1 && argument[0] == '-') {
            request.fuseArguments.push_back(argument);
        } else {
            places.push_back(argument);
        }
    }
    // Both places are needed, the source first and the mount point second.
    if (places.size() != 2) {
        ReportUsage(context, CommandNamed("mount"));
        return false;
    }
    request.path = places[0];
    request.mountPoint = places[1];
    return true;
}

} // namespace

int RunMount(CommandContext& context, const std::vector<std::string>& arguments)
{
    MountRequest request;
    if (!ParseRequest(context, arguments, request))
        return EXIT_USAGE;
    // FUSE leaves the current folder for the root when it goes to the background.
    std::string root = AbsolutePath(request.path);
    // Classified by the absolute path, the same one the tree is built on; the messages repeat the
    // path as typed.
    PathKind kind = ClassifyPath(context.fileSystem, root, true);
    if (kind == PathKind::Missing) {
        ReportMissing(context, request.path);
        return EXIT_USAGE;
    }
    if (!IsListable(kind)) {
        context.err << "vaultpeek-cli: not a folder or pack file: " << request.path << "\n";
        return EXIT_USAGE;
    }
    ReportPackFileState(context, root, kind);
    MountTree tree(context, root, request.nested);
    // Laid out like a main function's arguments: the program's name, the mount point, the user's
    // options, and the fixed ones at the end.
    std::vector<std::string> words = {"vaultpeek-cli", request.mountPoint};
    words.insert(words.end(), request.fuseArguments.begin(), request.fuseArguments.end());
    words.insert(words.end(), {FUSE_OPTIONS_FLAG, MOUNT_FIXED_OPTIONS});
    // What is said before the background is written before it goes.
    context.err.flush();
    SessionEnd end = ServeMount(words, tree);
    // Options that were refused count as wrong usage. An end other than a plain unmount is a
    // failure.
    if (end == SessionEnd::BadOptions)
        return EXIT_USAGE;
    return end == SessionEnd::Unmounted ? EXIT_OK : EXIT_FAILED;
}
