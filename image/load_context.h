#pragma once

class FileSystem;
class TextureCache;
struct Scene;
struct MapRoots;

// What a reader or loader works with, handed to it instead of found through the program's
// current objects: the FileSystem it reads through, the TextureCache that names textures, the
// renderer stores that loaders fill and the roots of the map loaded last. Each reader uses only
// what it needs, and one whose needs are missing refuses. The design's interfaces that take
// none live with the one program that calls them (app/program_context.h).
struct LoadContext {
    FileSystem* fileSystem = nullptr;
    TextureCache* textures = nullptr;
    Scene* stores = nullptr;
    MapRoots* mapRoots = nullptr;
};
