#pragma once

#include <iosfwd>
#include <string>
#include <vector>

class MountTree;

// How a mount's session ended.
enum class SessionEnd {
    Unmounted,   // by fusermount3 -u, Ctrl+C or a termination request
    BadOptions,  // FUSE took neither the options nor the mount point
    Failed,      // the mount could not be made or its loop failed
};

// Serves the tree with FUSE's multi-threaded loop at the mount point its arguments name
// (FUSE's own command line, program name first): in the background once the mount is
// ready, unless -f keeps it in the foreground.
SessionEnd ServeMount(const std::vector<std::string>& arguments, MountTree& tree);
