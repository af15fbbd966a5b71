#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

class FileSystem;

// What this program takes of a Quake 3 shader: the texture of its first stage that maps one
// (map, clampMap, the first picture of animMap; the editor image when no stage does) and
// whether its surfaces are drawn (sky and nodraw surfaces are not).
struct Quake3Shader {
    std::string texture;
    bool drawn = true;
};

// The shaders of a game's .shader scripts, by name without regard to case.
class Quake3Shaders {
public:
    // Reads every scripts/*.shader below the first folder above path (nearest first) that has
    // a scripts folder, in it and in the pack files beside it of its extension; the first
    // definition of a name stands.
    void Load(FileSystem& fileSystem, std::string_view path);
    // Adds the shaders of one script's text.
    void Parse(std::string_view text);
    // The shader of a name (with or without a picture extension), or null; a name without its
    // folders finds the first shader of that file name.
    const Quake3Shader* Find(std::string_view name) const;
    bool Empty() const { return shaders.empty(); }

private:
    void LoadFolder(FileSystem& fileSystem, const std::string& folder);

    std::unordered_map<std::string, Quake3Shader> shaders;
    std::unordered_map<std::string, Quake3Shader> byFileName;
    uint64_t bytesRead = 0;
};
