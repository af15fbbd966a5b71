#pragma once

#include "foundation/load_error.h"
#include "image/load_context.h"
#include "model/quake3_shaders.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// How the games find a texture a model or map names: beside the model (the name as written,
// then its file name alone), then relative to each folder above it, nearest first (a Quake 3
// name "models/players/assassin/head.tga" below the pack file or game folder that holds
// "models"; a pack file's siblings of its extension are searched with it), and at each place,
// when the named file is missing, the same name with the other picture extensions. A name
// found nowhere is looked up among the game's Quake 3 shaders, whose first stage names the
// texture drawn.
class TextureSearch {
public:
    // modelPath is the model or map as the FileSystem reads it.
    TextureSearch(const LoadContext& context, std::string_view modelPath);

    // The paths tried for a name, in order.
    std::vector<std::string> Candidates(std::string_view textureName) const;
    // The handle of the first candidate that is cached or reads as a picture, else of the
    // texture of the shader of that name; 0 (the checker texture), with a warning naming the
    // texture, when none is found.
    int32_t Load(std::string_view textureName, LoadError& error) const;
    // A map's surface names a shader first: its stage's texture, else the name's own.
    int32_t LoadShaded(std::string_view shaderName, LoadError& error) const;
    // A model that names no texture wears a picture beside it named after it ("sydney.bmp" for
    // "sydney.md2", or the first whose name starts so, "faerie2.bmp" for "faerie.md2").
    int32_t LoadNamedAfterModel(LoadError& error) const;
    // The shaders of the game the model lies in, read at the first call.
    const Quake3Shaders& Shaders() const;
    // A picture held in memory (an embedded texture), cached under name.
    int32_t LoadBytes(const std::string& name, const uint8_t* bytes, uint32_t size, LoadError& error) const;

private:
    // The handle of the first path that is cached or reads as a picture, or -1.
    int32_t Find(const std::vector<std::string>& paths, LoadError& error) const;
    int32_t Missing(std::string_view textureName, LoadError& error) const;

    const LoadContext& context;
    std::string modelPath;
    std::string folder; // the model's folder, with a trailing '/', or empty
    mutable std::optional<Quake3Shaders> shaders;
};
