#pragma once

#include "foundation/load_error.h"
#include "image/load_context.h"

#include <string>
#include <vector>

namespace platform {
class OutputFolder;
}

// A file a model or map needs and where its copy goes.
struct Dependency {
    std::string source;   // the stored file, read through the FileSystem
    std::string location; // its '/'-separated path below an output folder
};

// Everything loading a model or map reads.
struct ModelDependencies {
    bool loaded = false;
    LoadError error; // why it did not load, or what its load passed over
    // The model or map as it is stored (a map's whole .bsp) first, then every other file the
    // loaders read, each once, in the order first read.
    std::vector<Dependency> files;
    // Files the loaders looked for and found nowhere, each named once by the first path tried.
    // A file found under one of the places a loader searches is not missing from the others, nor
    // is a picture found with another picture extension.
    std::vector<std::string> missing;
    // Files the loaders read or looked for outside the game folder (GameFolderOf in
    // model/dependencies_layout.h), never copied; each file name once, by the first path.
    std::vector<std::string> outside;
};

// Loads the model or map at source (a .bsp stands for its header member) through the context's
// FileSystem, with its map roots, into a scene of its own, noting every file the
// loaders read, keeps those below the model's game folder and lays them out as
// model/dependencies_layout.h says. Nothing is found without a FileSystem.
ModelDependencies FindModelDependencies(const LoadContext& context, const std::string& source);

// Copies a dependency, read through the FileSystem, below the output folder, making its folders,
// never following a link; false and the reason when it is not written whole.
bool CopyDependency(FileSystem& fileSystem, const Dependency& dependency, platform::OutputFolder& output,
                    std::string& reason);
