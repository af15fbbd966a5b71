#include "image/thumbnail_build.h"

#include "foundation/load_error.h"
#include "image/thumbnail_cache_file.h"
#include "image/thumbnail_cache_name.h"
#include "platform/real_file.h"
#include "platform/real_path.h"
#include "platform/user_folders.h"
#include "vfs/folder_listing.h"

#include <algorithm>
#include <cstdio>

namespace {

struct ThumbnailFile {
    std::string name;
    ThumbnailSource source;
};

std::vector<ThumbnailFile> FilesToDraw(FileSystem& fileSystem, const std::string& folder,
                                       const ThumbnailSourceOf& sourceOf)
{
    std::vector<ThumbnailFile> files;
    for (const ListedItem& item : TakeListing(fileSystem, folder)) {
        ThumbnailSource source = item.isFolder ? ThumbnailSource::None : sourceOf(item.name);
        if (source != ThumbnailSource::None)
            files.push_back({item.name, source});
    }
    return files;
}

std::string FolderStatus(size_t number, size_t count)
{
    if (count < 2)
        return std::string();
    char status[64];
    std::snprintf(status, sizeof(status), "Directory %zu of %zu", number, count);
    return status;
}

std::string FilePath(const std::string& folder, const std::string& name)
{
    return platform::IsSeparator(folder.back()) ? folder + name : folder + platform::HOST_SEPARATOR + name;
}

enum class FolderResult {
    Written,
    Cancelled,
    Unwritable,
};

// Draws the files into the folder's cache and writes it; a cancelled or unwritten cache file
// is deleted, an unwritten one listed with its reason.
FolderResult DrawFolder(const std::string& folder, const std::string& cacheName,
                        const std::vector<ThumbnailFile>& files, ThumbnailPainter& painter,
                        ThumbnailProgress& progress, ThumbnailBuild& build)
{
    ThumbnailCache cache;
    for (const ThumbnailFile& file : files) {
        if (progress.Cancelled()) {
            platform::DeleteRealFile(cacheName);
            return FolderResult::Cancelled;
        }
        progress.ShowName(file.name);
        const std::string path = FilePath(folder, file.name);
        ThumbnailRecord record;
        LoadError error;
        if (painter.Paint(path, file.source, record, error)) {
            cache.records.push_back(record);
            cache.names.push_back(file.name);
        } else {
            build.failedFiles.push_back(path);
            build.failedReasons.push_back(ThumbnailFailureReason(error));
        }
        progress.Step();
    }
    std::vector<uint8_t> bytes = WriteThumbnailCache(cache);
    std::string reason;
    if (!platform::WriteRealFile(cacheName, bytes.data(), bytes.size(), reason)) {
        platform::DeleteRealFile(cacheName);
        build.failedFolders.push_back({folder, reason});
        return FolderResult::Unwritable;
    }
    ++build.caches;
    build.thumbnails += static_cast<uint32_t>(cache.records.size());
    return FolderResult::Written;
}

} // namespace

std::string ThumbnailFailureReason(const LoadError& error)
{
    return error.Failed() ? error.text : "it loads, but nothing of it can be drawn";
}

bool ThumbnailCacheIsCurrent(FileSystem& fileSystem, const std::string& folder, const ThumbnailSourceOf& sourceOf,
                             const ThumbnailCache& cache)
{
    std::vector<std::string> listed;
    for (const ThumbnailFile& file : FilesToDraw(fileSystem, folder, sourceOf))
        listed.push_back(file.name);
    std::vector<std::string> cached = cache.names;
    std::sort(listed.begin(), listed.end());
    std::sort(cached.begin(), cached.end());
    return listed == cached;
}

ThumbnailBuild BuildThumbnailCaches(FileSystem& fileSystem, const std::vector<std::string>& folders,
                                    const ThumbnailSourceOf& sourceOf, ThumbnailPainter& painter,
                                    ThumbnailProgress& progress)
{
    ThumbnailBuild build;
    for (size_t i = 0; i < folders.size() && !build.cancelled; ++i) {
        const std::string& folder = folders[i];
        if (folder.empty())
            continue;
        std::vector<ThumbnailFile> files = FilesToDraw(fileSystem, folder, sourceOf);
        if (files.empty())
            continue;
        // The file is made, in place of an old one, before anything is drawn, so that a folder
        // whose cache cannot be written costs nothing.
        const std::string cacheName = ThumbnailCacheName(folder);
        platform::CreateFolderTree(platform::ThumbnailFolder());
        std::string reason = "its path is too long to name a cache file after it";
        if (cacheName.empty() || !platform::WriteRealFile(cacheName, nullptr, 0, reason)) {
            build.failedFolders.push_back({folder, reason});
            continue;
        }
        if (!build.progressShown) {
            progress.Open(THUMBNAIL_PROGRESS_TITLE);
            build.progressShown = true;
        }
        progress.BeginFolder(FolderStatus(i + 1, folders.size()), static_cast<uint32_t>(files.size()));
        FolderResult result = DrawFolder(folder, cacheName, files, painter, progress, build);
        build.cancelled = result == FolderResult::Cancelled;
    }
    if (build.progressShown)
        progress.Close();
    return build;
}
