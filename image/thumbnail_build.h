#pragma once

#include "foundation/load_error.h"
#include "image/thumbnail_cache_file.h"
#include "image/thumbnail_picture.h"
#include "image/thumbnail_record.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class FileSystem;

constexpr char THUMBNAIL_PROGRESS_TITLE[] = "Creating Thumbnail Images";

// What a file is drawn as; maps and other files get no thumbnail.
enum class ThumbnailSource {
    None,
    Image,
    Model,
};

// Draws one file into a record, on the thread that builds. False when the file does not load or
// cannot be drawn: it is left out of the cache, and error says why when it did not load.
class ThumbnailPainter {
public:
    virtual ~ThumbnailPainter() = default;
    // Loads the model at path and draws it.
    virtual bool PaintModel(const std::string& path, ThumbnailRecord& record, LoadError& error) = 0;
    // Draws the picture DecodeThumbnailPicture made of the file at path (picture.error says why
    // it is none, when it is none).
    virtual bool PaintPicture(const std::string& path, ThumbnailPicture& picture, ThumbnailRecord& record,
                              LoadError& error) = 0;
};

// What building reports while it runs. The desktop program drives its progress dialog with it
// and dispatches one pending event in Cancelled, which is how it sees its Cancel button; the
// command line draws a bar.
class ThumbnailProgress {
public:
    virtual ~ThumbnailProgress() = default;
    // Once, at the first folder that gets a cache file.
    virtual void Open(const char* title) = 0;
    // Each folder that gets a cache file: "Directory %d of %d" when more than one folder is
    // built (empty otherwise), and how many files it draws.
    virtual void BeginFolder(const std::string& status, uint32_t total) = 0;
    // Asked before each file; true stops the build.
    virtual bool Cancelled() = 0;
    virtual void ShowName(const std::string& name) = 0;
    virtual void Step() = 0;
    // After the last folder, or on Cancel, when Open was called.
    virtual void Close() = 0;
};

// A progress that shows nothing and never cancels, for a build no one watches.
class SilentThumbnailProgress : public ThumbnailProgress {
public:
    void Open(const char*) override {}
    void BeginFolder(const std::string&, uint32_t) override {}
    bool Cancelled() override { return false; }
    void ShowName(const std::string&) override {}
    void Step() override {}
    void Close() override {}
};

// The kind of a file name, from the file-type table.
using ThumbnailSourceOf = std::function<ThumbnailSource(const std::string& name)>;

// A folder whose cache file could not be written, and why ("No space left on device").
struct ThumbnailFolderFailure {
    std::string folder;
    std::string reason;
};

struct ThumbnailBuild {
    bool progressShown = false; // the progress was opened: a cache was begun
    bool cancelled = false;
    uint32_t caches = 0;        // cache files written whole
    uint32_t thumbnails = 0;    // records in them
    std::vector<std::string> failedFiles;   // paths that did not load or draw
    std::vector<std::string> failedReasons; // why, for each of failedFiles (ThumbnailFailureReason)
    std::vector<ThumbnailFolderFailure> failedFolders;
};

// Why a file that Paint turned down has no thumbnail: the refusal of its load, or that it
// loaded and drew nothing.
std::string ThumbnailFailureReason(const LoadError& error);

// Whether a cache holds the thumbnails of exactly the images and models the folder lists now,
// so that showing it shows the folder as it is.
bool ThumbnailCacheIsCurrent(FileSystem& fileSystem, const std::string& folder, const ThumbnailSourceOf& sourceOf,
                             const ThumbnailCache& cache);

// Writes the cache file of each folder (ThumbnailCacheName) from its images and models, in
// the order the folder lists them; the listing is taken whole before any file is read. A
// folder with no image and no model keeps whatever cache it had. Cancel deletes the cache
// being written and keeps the ones finished. Pictures are read and decoded ahead of their
// drawing on decodeThreads threads (none: on this thread), a few more than the threads at
// once; the caches come out the same however many there are.
ThumbnailBuild BuildThumbnailCaches(FileSystem& fileSystem, const std::vector<std::string>& folders,
                                    const ThumbnailSourceOf& sourceOf, ThumbnailPainter& painter,
                                    ThumbnailProgress& progress, unsigned decodeThreads);
