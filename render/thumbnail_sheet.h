#pragma once

#include "image/thumbnail_cache_file.h"

#include <cstdint>
#include <vector>

// A contact sheet of a folder's thumbnails: rows of cells on white, each a thumbnail at twice its
// size over its file's name.
struct ThumbnailSheet {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint32_t> pixels; // A8R8G8B8, top row first
};

// The thumbnails in the order of their names, without regard to case. The names are drawn with
// a small glyph atlas of the overlay's font; its texture cache is the current one while this
// runs, so call it while no renderer is in use. False when the cache holds no thumbnail or the
// atlas cannot be made.
bool ComposeThumbnailSheet(const ThumbnailCache& cache, ThumbnailSheet& sheet);
