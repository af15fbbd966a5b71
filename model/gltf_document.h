#pragma once

#include "platform/file_writer.h"

#include <tiny_gltf.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// The program's 8-bit text (names from the files, read as Latin-1) as the UTF-8 that glTF's JSON
// holds; every name goes through it once.
std::string GltfText(std::string_view text);

// A glTF asset being built: one scene, one binary buffer that every accessor and image lies
// in, written as a binary .glb file.
class GltfDocument {
public:
    GltfDocument();

    tinygltf::Model& Asset() { return asset; }
    const tinygltf::Model& Asset() const { return asset; }

    // The bytes as a new buffer view starting on a 4-byte boundary; target 0 gives none.
    int AddView(std::span<const uint8_t> bytes, int target);
    // An accessor over count elements of the type (TINYGLTF_TYPE_*) read from a new view.
    int AddAccessor(std::span<const uint8_t> bytes, size_t count, int type, int componentType, int target);
    // Float elements of the type; with bounds the accessor carries their minimum and maximum.
    int AddFloats(std::span<const float> values, int type, int target, bool bounds);
    int AddIndices(std::span<const uint16_t> indices);
    int AddNode(tinygltf::Node node);
    void AddRootNode(int node);

    // The asset as a .glb file at a real path through the writer; false when it cannot be written.
    bool Write(platform::FileWriter& files, const std::string& path) const;

private:
    tinygltf::Model asset;
};
