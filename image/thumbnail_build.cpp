#include "image/thumbnail_build.h"

#include "foundation/load_error.h"
#include "image/doom_palette.h"
#include "image/image_dispatch.h"
#include "image/picture_decoders.h"
#include "image/thumbnail_cache_file.h"
#include "image/thumbnail_cache_name.h"
#include "image/tth.h"
#include "platform/real_file.h"
#include "platform/real_path.h"
#include "platform/user_folders.h"
#include "vfs/canonical_name.h"
#include "vfs/folder_listing.h"
#include "vfs/held_file.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <unordered_map>

namespace {

// Pictures handed out ahead of the one drawn, for each decoding thread: a decoded picture is
// small (its longer side below twice the drawn side), so that a slow one holds up neither the
// drawing thread nor the other decoding threads.
constexpr size_t PICTURES_AHEAD_A_THREAD = 4;
// The bytes of the files being decoded at once, whatever the number of threads.
constexpr uint64_t FILE_BYTES_DECODING = uint64_t{128} << 20;

struct ThumbnailFile {
    ListedItem item;
    ThumbnailSource source;
};

// The images and models of a folder, and its other files, among which a picture's companion
// is found without walking its path.
struct FolderFiles {
    std::vector<ThumbnailFile> drawn;
    std::unordered_map<std::string, ListedItem> others; // by canonical name
};

FolderFiles FilesToDraw(FileSystem& fileSystem, const std::string& folder, const ThumbnailSourceOf& sourceOf)
{
    FolderFiles files;
    for (ListedItem& item : TakeListing(fileSystem, folder)) {
        ThumbnailSource source = item.isFolder ? ThumbnailSource::None : sourceOf(item.name);
        if (source != ThumbnailSource::None)
            files.drawn.push_back({item, source});
        else if (!item.isFolder)
            files.others.emplace(CanonicalName(item.name), std::move(item));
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
    // The back() call needs a folder that is not empty; BuildThumbnailCaches skips empty ones
    // before it gets here.
    return platform::IsSeparator(folder.back()) ? folder + name : folder + platform::HOST_SEPARATOR + name;
}

// The colours of a Doom picture, found on the path thread since finding them walks paths; a
// Doom picture without a PLAYPAL keeps why in error.
struct DoomColours {
    bool needed = false;
    DoomPalette palette{};
    LoadError error;
};

DoomColours DoomColoursOf(FileSystem& fileSystem, const std::string& path)
{
    DoomColours colours;
    ImageType type = ImageTypeOfExtension(ImageExtensionOf(path));
    colours.needed = type == IMAGE_DOOM_PICTURE || type == IMAGE_DOOM_FLAT;
    if (colours.needed) {
        LoadContext context;
        context.fileSystem = &fileSystem;
        FindDoomPalette(context, path.c_str(), colours.palette, colours.error);
    }
    return colours;
}

// On the path thread: the decode of a picture of the folder, which holds the file, its
// companion and a Doom picture's colours so that another thread reads them.
PictureDecoders::Decode PictureDecode(FileSystem& fileSystem, const std::string& folder, const FolderFiles& files,
                                      const ListedItem& item)
{
    const std::string path = FilePath(folder, item.name);
    HeldFile file = HoldListedFile(fileSystem, path, item.member);
    char companionName[PATH_CAPACITY];
    TthCompanionName(item.name.c_str(), companionName);
    std::optional<HeldFile> companion;
    auto listed = files.others.find(CanonicalName(companionName));
    if (listed != files.others.end())
        companion = HoldListedFile(fileSystem, FilePath(folder, listed->second.name), listed->second.member);
    DoomColours colours = DoomColoursOf(fileSystem, path);
    return [path, file = std::move(file), companion = std::move(companion), colours] {
        if (colours.error.Failed()) {
            ThumbnailPicture uncoloured;
            uncoloured.error = colours.error;
            return uncoloured;
        }
        uint32_t size = 0;
        std::unique_ptr<uint8_t[]> bytes = ReadHeldFile(file, size);
        if (!bytes) {
            ThumbnailPicture unread;
            unread.error.Refuse(LOAD_MISSING, "the file cannot be read");
            return unread;
        }
        auto readCompanion = [&companion](const char*) {
            TthCompanion read;
            read.found = companion.has_value();
            if (read.found)
                read.bytes = ReadHeldFile(*companion, read.size);
            return read;
        };
        return DecodeThumbnailPicture(path.c_str(), bytes.get(), size, readCompanion, THUMBNAIL_DRAWN_SIDE,
                                      colours.needed ? &colours.palette : nullptr);
    };
}

enum class FolderResult {
    Written,
    Cancelled,
    Unwritable,
};

// Draws the files into the folder's cache and writes it; a cancelled or unwritten cache file
// is deleted, an unwritten one listed with its reason. The pictures are handed to the decoders
// a few ahead of the one drawn.
FolderResult DrawFolder(FileSystem& fileSystem, const std::string& folder, const std::string& cacheName,
                        const FolderFiles& files, PictureDecoders& decoders, size_t ahead, ThumbnailPainter& painter,
                        ThumbnailProgress& progress, ThumbnailBuild& build)
{
    ThumbnailCache cache;
    size_t handedOut = 0;
    for (const ThumbnailFile& file : files.drawn) {
        for (; handedOut < files.drawn.size() && decoders.Pending() < ahead; ++handedOut) {
            const ListedItem& item = files.drawn[handedOut].item;
            if (files.drawn[handedOut].source == ThumbnailSource::Image)
                decoders.Submit(PictureDecode(fileSystem, folder, files, item), item.size);
        }
        if (progress.Cancelled()) {
            platform::DeleteRealFile(cacheName);
            return FolderResult::Cancelled;
        }
        const std::string& name = file.item.name;
        progress.ShowName(name);
        const std::string path = FilePath(folder, name);
        ThumbnailRecord record;
        LoadError error;
        bool painted = false;
        if (file.source == ThumbnailSource::Image) {
            ThumbnailPicture picture = decoders.TakeOldest();
            painted = painter.PaintPicture(path, picture, record, error);
        } else {
            painted = painter.PaintModel(path, record, error);
        }
        if (painted) {
            cache.records.push_back(record);
            cache.names.push_back(name);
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
    for (const ThumbnailFile& file : FilesToDraw(fileSystem, folder, sourceOf).drawn)
        listed.push_back(file.item.name);
    std::vector<std::string> cached = cache.names;
    std::sort(listed.begin(), listed.end());
    std::sort(cached.begin(), cached.end());
    return listed == cached;
}

ThumbnailBuild BuildThumbnailCaches(FileSystem& fileSystem, const std::vector<std::string>& folders,
                                    const ThumbnailSourceOf& sourceOf, ThumbnailPainter& painter,
                                    ThumbnailProgress& progress, unsigned decodeThreads)
{
    ThumbnailBuild build;
    PictureDecoders decoders(decodeThreads, FILE_BYTES_DECODING);
    for (size_t i = 0; i < folders.size() && !build.cancelled; ++i) {
        const std::string& folder = folders[i];
        if (folder.empty())
            continue;
        FolderFiles files = FilesToDraw(fileSystem, folder, sourceOf);
        if (files.drawn.empty())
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
        progress.BeginFolder(FolderStatus(i + 1, folders.size()), static_cast<uint32_t>(files.drawn.size()));
        FolderResult result =
            DrawFolder(fileSystem, folder, cacheName, files, decoders,
                       (decodeThreads + 1) * PICTURES_AHEAD_A_THREAD, painter,
                       progress, build);
        build.cancelled = result == FolderResult::Cancelled;
    }
    if (build.progressShown)
        progress.Close();
    return build;
}
