#pragma once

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
};
