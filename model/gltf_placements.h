#pragma once

#include <string>
#include <vector>

class FileSystem;

// What a map's lumps say of the instances its loader placed, in the order it placed them.
struct MapPlacements {
    std::vector<std::string> propModels;    // the model path of each static prop
    std::vector<std::string> entityClasses; // the class of each entity that places a model
    std::vector<std::string> entityModels;  // and the path of that model
};

// Read through the file system from the game lump and the entity lump of the map whose lumps
// lie below mapFolder (the mounted .bsp); lumps that are missing name nothing.
MapPlacements ReadMapPlacements(FileSystem& fileSystem, const std::string& mapFolder);
