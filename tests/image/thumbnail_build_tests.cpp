/*
 * Runs BuildThumbnailCaches over small folders made for each test and checks which caches it
 * writes, which it leaves alone and what it reports. A fake painter stamps the file's name into
 * the record instead of drawing, so a cache read back shows which file a record came from. A fake
 * progress window logs calls as text and can cancel at a chosen question, so cancelAt must be set
 * before the build starts. Caches go under the platform's thumbnail folder, not the temporary one,
 * so tests that leave one behind delete it by name.
 */
#include "image/thumbnail_build.h"
#include "image/thumbnail_cache_file.h"
#include "image/thumbnail_cache_name.h"
#include "platform/real_file.h"
#include "platform/user_folders.h"
#include "tests/support/temp_folder.h"
#include "vfs/file_system.h"
#include "vfs/folder_listing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Handed to the build as the rule that tells images and models from the rest. The comparison is
// case-sensitive and includes the dot, so "a.tga" is an image, while "room.bsp" or a name without
// an extension gives None.
ThumbnailSource SourceByExtension(const std::string& name)
{
    std::string extension = std::filesystem::path(name).extension().string();
    if (extension == ".vtf" || extension == ".tga")
        return ThumbnailSource::Image;
    if (extension == ".mdl")
        return ThumbnailSource::Model;
    return ThumbnailSource::None;
}

// A record that tells which file it was drawn from.
ThumbnailRecord RecordOf(const std::string& path)
{
    ThumbnailRecord record;
    std::string name = std::filesystem::path(path).filename().string();
    // A name longer than the palette is cut here instead of running past the array.
    std::memcpy(record.palette, name.data(), std::min(name.size(), THUMBNAIL_PALETTE_BYTES));
    return record;
}

// Reads the stamp up to its first zero byte, so the name must be shorter than the palette and have
// a zero after it.
std::string NameIn(const ThumbnailRecord& record)
{
    return std::string(reinterpret_cast<const char*>(record.palette));
}

// Draws every file but those named "broken...".
class NamePainter : public ThumbnailPainter {
public:
    bool PaintModel(const std::string& path, ThumbnailRecord& record, LoadError&) override
    {
        return Paint(path, ThumbnailSource::Model, record);
    }
    bool PaintPicture(const std::string& path, ThumbnailPicture&, ThumbnailRecord& record, LoadError&) override
    {
        return Paint(path, ThumbnailSource::Image, record);
    }
    bool Paint(const std::string& path, ThumbnailSource source, ThumbnailRecord& record)
    {
        // The path is logged before the outcome is known, so a "broken" file counts as painted
        // although it gives no thumbnail. Both lists grow by one entry per call and without a
        // lock, so calls must not overlap.
        painted.push_back(path);
        sources.push_back(source);
        record = RecordOf(path);
        return path.find("broken") == std::string::npos;
    }

    std::vector<std::string> painted;
    std::vector<ThumbnailSource> sources;
};

// Writes down what it is told; cancels when asked for the cancelAt-th time.
class EventProgress : public ThumbnailProgress {
public:
    void Open(const char* title) override { events.push_back(std::string("open ") + title); }
    void BeginFolder(const std::string& status, uint32_t total) override
    {
        events.push_back("folder " + status + " " + std::to_string(total));
    }
    // The count is already 1 at the first question, so a cancelAt of 0 does not cancel. Later
    // questions get false again, so the build has to stop at the first true.
    bool Cancelled() override { return ++asked == cancelAt; }
    void ShowName(const std::string& name) override { events.push_back(name); }
    void Step() override { events.push_back("step"); }
    void Close() override { events.push_back("close"); }

    std::vector<std::string> events;
    uint32_t asked = 0;
    uint32_t cancelAt = 0;
};

class ThumbnailBuildTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(fileSystem.Init(16, game / "temp")); }
    void TearDown() override { fileSystem.Shutdown(); }

    std::string Folder(const std::string& name, const std::vector<std::string>& files)
    {
        for (const std::string& file : files)
            game.Write(name + "/" + file, Bytes(file));
        // With an empty list nothing was written above, so the folder has to be made here;
        // otherwise it exists already and the call changes nothing.
        std::filesystem::create_directories(game / name);
        return game / name;
    }

    // The names of the folder's images and models, in the order the folder lists them.
    std::vector<std::string> DrawnNames(const std::string& folder)
    {
        std::vector<std::string> names;
        // The expected order comes from the listing itself, so the tests hold whatever order the
        // file system gives.
        for (const ListedItem& item : TakeListing(fileSystem, folder)) {
            if (!item.isFolder && SourceByExtension(item.name) != ThumbnailSource::None &&
                item.name.find("broken") == std::string::npos)
                names.push_back(item.name);
        }
        return names;
    }

    ThumbnailBuild Build(const std::vector<std::string>& folders)
    {
        return BuildThumbnailCaches(fileSystem, folders, SourceByExtension, painter, progress, 0);
    }

    // Members are destroyed in reverse order, so the folder outlives the file system that works in
    // it.
    TempFolder game;
    FileSystem fileSystem;
    NamePainter painter;
    EventProgress progress;
};

TEST_F(ThumbnailBuildTest, WritesTheImagesAndModelsOfAFolderInListingOrder)
{
    // Four of the seven files reach the painter: b.vtf, a.tga, c.mdl and broken.vtf, which fails
    // and leaves three thumbnails. The one in sub is not drawn, as subfolders are not entered.
    std::string folder = Folder("materials", {"b.vtf", "a.tga", "broken.vtf", "notes.txt", "room.bsp", "c.mdl",
                                              "sub/d.vtf"});
    ThumbnailBuild build = Build({folder});
    EXPECT_TRUE(build.progressShown);
    EXPECT_FALSE(build.cancelled);
    EXPECT_EQ(build.caches, 1u);
    EXPECT_EQ(build.thumbnails, 3u);
    EXPECT_EQ(build.failedFiles, std::vector<std::string>{folder + "/broken.vtf"});
    EXPECT_EQ(painter.painted.size(), 4u) << "no map, text or subfolder is drawn";

    std::optional<ThumbnailCache> cache = LoadThumbnailCache(folder);
    ASSERT_TRUE(cache.has_value());
    std::vector<std::string> names = DrawnNames(folder);
    EXPECT_EQ(cache->names, names);
    ASSERT_EQ(cache->records.size(), names.size());
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(NameIn(cache->records[i]), names[i]);

    ASSERT_GE(progress.events.size(), 3u);
    EXPECT_EQ(progress.events[0], "open Creating Thumbnail Images");
    EXPECT_EQ(progress.events[1], "folder  4") << "one folder has no status line";
    EXPECT_EQ(progress.events.back(), "close");
    EXPECT_EQ(progress.events.size(), 2 + 4 * 2 + 1u) << "a name and a step per file";
    platform::DeleteRealFile(ThumbnailCacheName(folder));
}

TEST_F(ThumbnailBuildTest, FoldersWithoutImagesOrModelsGetNoCache)
{
    std::string maps = Folder("maps", {"room.bsp", "notes.txt"});
    // The only image lies in a subfolder, so this folder counts as having nothing to draw.
    std::string kept = Folder("sounds", {"a.wav", "sub/b.vtf"});
    std::string empty = Folder("empty", {});
    ASSERT_TRUE(platform::CreateFolderTree(platform::ThumbnailFolder()));
    // An older cache stays as it is.
    ASSERT_TRUE(platform::WriteRealFile(ThumbnailCacheName(kept), "old", 3));
    ThumbnailBuild build = Build({maps, kept, empty, "", game / "missing"});
    EXPECT_FALSE(build.progressShown);
    EXPECT_EQ(build.caches, 0u);
    EXPECT_TRUE(progress.events.empty());
    EXPECT_TRUE(painter.painted.empty());
    EXPECT_FALSE(platform::IsFile(ThumbnailCacheName(maps)));
    EXPECT_FALSE(platform::IsFile(ThumbnailCacheName(empty)));
    EXPECT_EQ(ReadBytes(ThumbnailCacheName(kept)), Bytes("old"));
    platform::DeleteRealFile(ThumbnailCacheName(kept));
}

TEST_F(ThumbnailBuildTest, CancelDeletesTheCacheBeingWrittenAndKeepsTheFinishedOnes)
{
    std::string first = Folder("first", {"a.vtf", "b.vtf"});
    std::string second = Folder("second", {"c.vtf", "d.vtf", "e.mdl"});
    std::string third = Folder("third", {"f.vtf"});
    ASSERT_TRUE(platform::CreateFolderTree(platform::ThumbnailFolder()));
    ASSERT_TRUE(platform::WriteRealFile(ThumbnailCacheName(second), "old", 3));
    ASSERT_TRUE(platform::WriteRealFile(ThumbnailCacheName(third), "old", 3));
    // Two files of the first folder, then the second file of the second.
    progress.cancelAt = 4;
    // Questions 1 and 2 come before the first folder's two files, question 3 before the second
    // folder's first file, and question 4 cancels before its second is drawn. That makes three
    // paintings but two thumbnails, since the cancelled folder adds nothing to the count.
    ThumbnailBuild build = Build({first, second, third});
    EXPECT_TRUE(build.cancelled);
    EXPECT_EQ(build.caches, 1u);
    EXPECT_EQ(build.thumbnails, 2u);
    EXPECT_EQ(painter.painted.size(), 3u);

    std::optional<ThumbnailCache> finished = LoadThumbnailCache(first);
    ASSERT_TRUE(finished.has_value());
    EXPECT_EQ(finished->names.size(), 2u);
    EXPECT_FALSE(platform::IsFile(ThumbnailCacheName(second))) << "no partial file, and the old one was replaced";
    EXPECT_EQ(ReadBytes(ThumbnailCacheName(third)), Bytes("old")) << "a folder not begun is left alone";
    EXPECT_EQ(progress.events[1], "folder Directory 1 of 3 2");
    EXPECT_NE(std::find(progress.events.begin(), progress.events.end(), "folder Directory 2 of 3 3"),
              progress.events.end());
    EXPECT_EQ(progress.events.back(), "close");
    platform::DeleteRealFile(ThumbnailCacheName(first));
    platform::DeleteRealFile(ThumbnailCacheName(third));
}

TEST_F(ThumbnailBuildTest, AFolderWhoseCacheCannotBeNamedIsPassedOver)
{
    // Common file systems still accept a folder name of 240 letters, but a cache named after the
    // whole path gets too long. The folder is refused before any drawing, so its a.vtf is not
    // among the painted files, and the build goes on to the next one.
    std::string deep = Folder(std::string(240, 'd'), {"a.vtf"});
    std::string plain = Folder("plain", {"b.vtf"});
    ThumbnailBuild build = Build({deep, plain});
    ASSERT_EQ(build.failedFolders.size(), 1u);
    EXPECT_EQ(build.failedFolders[0].folder, deep);
    EXPECT_EQ(build.failedFolders[0].reason, "its path is too long to name a cache file after it");
    EXPECT_EQ(build.caches, 1u);
    EXPECT_EQ(painter.painted, std::vector<std::string>{plain + "/b.vtf"});
    EXPECT_TRUE(LoadThumbnailCache(plain).has_value());
    platform::DeleteRealFile(ThumbnailCacheName(plain));
}


TEST_F(ThumbnailBuildTest, CancelWhilePicturesAreDecodedAheadLeavesNoCacheAndDrawsInOrder)
{
    std::vector<std::string> names;
    for (int i = 100; i < 140; ++i)
        names.push_back(std::to_string(i) + ".vtf");
    std::string folder = Folder("many", names);
    // The sixth question cancels before the sixth drawing, so five files are painted however many
    // pictures were decoded by then. They must be the first five of the listing, whichever decode
    // finished first.
    progress.cancelAt = 6;
    ThumbnailBuild build = BuildThumbnailCaches(fileSystem, {folder}, SourceByExtension, painter, progress, 4);
    EXPECT_TRUE(build.cancelled);
    std::vector<std::string> drawn = DrawnNames(folder);
    ASSERT_EQ(painter.painted.size(), 5u);
    for (size_t i = 0; i < painter.painted.size(); ++i)
        EXPECT_EQ(painter.painted[i], folder + "/" + drawn[i]);
    EXPECT_FALSE(platform::IsFile(ThumbnailCacheName(folder)));
}

} // namespace
