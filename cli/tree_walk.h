#pragma once

#include "vfs/file_system.h"

#include <cstdint>
#include <functional>
#include <string>

// One item met on a walk below a folder.
struct WalkedItem {
    std::string path;  // as the file system takes it
    std::string shown; // relative to the walked folder, as stored, '/'-separated
    bool isFolder = false; // a folder, or a pack file that the walk enters
    bool isPack = false;   // a pack file, entered or not
    uint32_t size = 0;
    MemberRef member;      // for a member of a pack file: its entry
};

struct WalkOptions {
    bool recursive = false;
    // Pack files inside pack files are entered too (each is copied to the temp folder to be
    // read); otherwise only those of real folders are.
    bool enterNested = false;
    // Whether a file of a real folder is probed for a pack file even where it is not entered.
    bool probePacks = false;
};

// Hands every item below the folder to the visitor, each folder's items in their order, a
// folder before what it holds; false from the visitor stops the walk, and WalkTree is false.
using WalkVisitor = std::function<bool(const WalkedItem& item)>;
bool WalkTree(FileSystem& fileSystem, const std::string& folder, bool inRealFolder, const WalkOptions& options,
              const WalkVisitor& visit);
