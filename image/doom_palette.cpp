/*
 * Finds the colours for a picture by its path: a palette already in the context wins, otherwise
 * PLAYPAL is looked for in nearby folders.
 */
#include "image/doom_palette.h"

#include "vfs/file_system.h"

#include <string>

namespace {

constexpr const char* PLAYPAL_NAME = "PLAYPAL";
// The picture's own folder, then the one above it.
constexpr int PLAYPAL_FOLDERS_UP = 2;

} // namespace

bool FindDoomPalette(const LoadContext& context, const char* name, DoomPalette& palette, LoadError& error)
{
    if (context.doomPalette != nullptr) {
        palette = *context.doomPalette;
        return true;
    }
    if (context.fileSystem == nullptr) {
        error.Refuse(LOAD_MISSING, "Doom picture: no file system to read the WAD's PLAYPAL with");
        return false;
    }
    std::string folder = name;
    // For "wad/flats/FLOOR" this tries "wad/flats/PLAYPAL", then "wad/PLAYPAL". A name with no
    // separator left ends the search.
    for (int up = 0; up < PLAYPAL_FOLDERS_UP; ++up) {
        size_t separator = folder.find_last_of("\\/");
        if (separator == std::string::npos)
            break;
        folder.resize(separator);
        std::string path = folder + "/" + PLAYPAL_NAME;
        // A longer file is accepted, but the read is limited to the palette's 768 bytes; a failed
        // read moves on to the folder above.
        if (context.fileSystem->FileSize(path) >= palette.size() &&
            context.fileSystem->ReadIntoBuffer(path, palette.data(), static_cast<uint32_t>(palette.size())))
            return true;
    }
    error.Refuse(LOAD_MISSING, "Doom picture: no PLAYPAL beside it or in the folder above to take its colours from");
    return false;
}
