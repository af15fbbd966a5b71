#pragma once

#include "image/thumbnail_build.h"

#include <optional>
#include <string>
#include <vector>

class FileSystem;
class FileTypeTable;
class QWidget;
class ViewPage;
struct ProgramContext;

// The folder, then with below every folder under it, breadth first: folders inside pack files,
// but no pack file of a real folder. A path too long for a path buffer is not entered, which
// also ends a loop of linked folders.
std::vector<std::string> ThumbnailFolders(FileSystem& fileSystem, const std::string& folder, bool below);

// Builds the folders' caches with the View page's renderer in its drawing area's OpenGL
// context, in the "Creating Thumbnail Images" window with Cancel; the window is repainted and
// Cancel seen between files. Afterwards the view shows nothing, since its stores hold what was
// drawn last. None when the area has no context to draw in.
std::optional<ThumbnailBuild> BuildThumbnailsInView(ProgramContext& program, const FileTypeTable& fileTypes,
                                                    ViewPage& view, const std::vector<std::string>& folders,
                                                    QWidget* owner);

// "N thumbnails in M cache files, K failed", and when Cancel stopped the build, that the cache
// being written was deleted.
std::string ThumbnailSummary(const ThumbnailBuild& build, const std::string& folder);
// The files that were not drawn and the folders whose cache could not be written; empty when
// there are none.
std::string ThumbnailFailures(const ThumbnailBuild& build);
