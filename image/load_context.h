#pragma once

#include <array>
#include <cstdint>

class FileSystem;
class TextureCache;
struct Scene;
struct MapRoots;

// What a reader or loader works with, handed to it instead of found through the program's
// current objects: the FileSystem it reads through, the TextureCache that names textures, the
// scene that loaders fill (scene/scene.h, which needs no device) and the roots of the map
// loaded last. Each reader uses only what it needs, and one whose needs are missing refuses.
struct LoadContext {
    FileSystem* fileSystem = nullptr;
    TextureCache* textures = nullptr;
    Scene* stores = nullptr;
    MapRoots* mapRoots = nullptr;
    // The longer side a picture is drawn at, 0 for its own size. Readers that hold smaller
    // levels (VTF, DDS, TTH) or decode at a reduced scale (JPEG) give the smallest picture
    // whose longer side is still at least this; the others give the whole picture.
    uint32_t drawnSide = 0;
    // The first palette of the PLAYPAL that Doom pictures take their colours from, where it was
    // read beforehand (for a thread that walks no paths); null to find it through fileSystem.
    const std::array<uint8_t, 256 * 3>* doomPalette = nullptr;
};
