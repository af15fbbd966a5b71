#pragma once

#include "cli/json_output.h"
#include "cli/tree_walk.h"

#include <iosfwd>

// How ls and find write an item as a line.
struct ItemLineStyle {
    bool sizes = false;     // the size in bytes first, right-aligned in ten columns
    bool nullEnded = false; // the name as stored, ended by a NUL, for scripts
};

// The item's line: its size with sizes, its name as a terminal may show it (or raw with
// nullEnded), '/' after a folder, then a line break (or the NUL).
void PrintItemLine(std::ostream& out, const ItemLineStyle& style, const WalkedItem& item);
// The item as ls --json gives it: "path", "type" ("file", "folder" or "pack"), "size" and
// what its pack file stores of it.
Json ItemJson(FileSystem& fileSystem, const WalkedItem& item);

// The exit status of a listing, flushed: 0, or 141 (as for a program that SIGPIPE ends) when
// standard output closed before its end, such as a pipe into `head` that has what it wants.
// Either way nothing is said, since the reader closed it on purpose.
int ListingStatus(std::ostream& out);
