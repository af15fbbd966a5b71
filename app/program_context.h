#pragma once

#include "model/map_roots.h"

class FileSystem;

// The desktop program's one load context: the file system Program brings up and the roots of
// the map loaded last. The main window owns it and hands it to the browser's preview, the
// clipboard commands and the thumbnail build; each load is given the stores it fills.
struct ProgramContext {
    explicit ProgramContext(FileSystem& fileSystem) : fileSystem(fileSystem) {}

    FileSystem& fileSystem;
    MapRoots mapRoots;
};
