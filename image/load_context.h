#pragma once

#include <cstdint>

class FileSystem;
class TextureCache;
struct RendererStores;
struct MapRoots;

// What a reader or loader works with, handed to it instead of found through the program's
// current objects: the FileSystem it reads through, the TextureCache that names textures, the
// renderer stores that loaders fill and the roots of the map loaded last. Each reader uses only
// what it needs, and one whose needs are missing refuses. The design's interfaces that take
// none live with the one program that calls them (app/program_context.h).
struct LoadContext {
    FileSystem* fileSystem = nullptr;
    TextureCache* textures = nullptr;
    RendererStores* stores = nullptr;
    MapRoots* mapRoots = nullptr;
    // The longer side a picture is drawn at, 0 for its own size. Readers that hold smaller
    // levels (VTF, DDS, TTH) or decode at a reduced scale (JPEG) give the smallest picture
    // whose longer side is still at least this; the others give the whole picture.
    uint32_t drawnSide = 0;
};
