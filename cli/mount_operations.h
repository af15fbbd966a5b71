#pragma once

#include "cli/fuse_version.h"

#include <fuse.h>

// FUSE's operations over the MountTree given as the file system's private data: a read-only
// tree whose files read from any thread.
const fuse_operations& MountOperations();
