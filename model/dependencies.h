#pragma once

#include "foundation/load_error.h"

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
    // A file found under one of the places a loader searches is not missing from the others.
    std::vector<std::string> missing;
    // Files the loaders read or looked for outside the game folder (GameFolderOf in
    // model/dependencies_layout.h), never copied; each file name once, by the first path.
    std::vector<std::string> outside;
};

// Loads the model or map at source (a .bsp stands for its header member) into renderer stores
// of its own, noting every file the loaders read through the FileSystem, keeps those below the
// model's game folder and lays them out as model/dependencies_layout.h says.
ModelDependencies FindModelDependencies(const std::string& source);

// Copies a dependency below the output folder, making its folders, never following a link;
// false and the reason when it is not written whole.
bool CopyDependency(const Dependency& dependency, platform::OutputFolder& output, std::string& reason);
