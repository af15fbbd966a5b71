/*
 * Follows paths into pack files: a path is walked component by component, a pack file on the way
 * is mounted, and one inside another is first copied to the temp folder and mounted from there.
 * The tests cover name folding, stored spellings, sibling packs, the order of mounts and the reuse
 * or refusal of nested copies. Packs are made in memory, written to a TempFolder and read through
 * FileSystem. Mount(0) is the most recently used pack, which several tests use to learn where a
 * copy went.
 */
#include "platform/real_path.h"
#include "tests/vfs/pack_test_support.h"
#include "tools/fixtures/bsp_writer.h"
#include "tools/fixtures/vpk_writer.h"
#include "tools/fixtures/zip_writer.h"
#include "vfs/pack_failure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <numeric>

namespace {

std::vector<uint8_t> VpkOf(const std::vector<std::pair<std::string, std::string>>& members)
{
    VpkWriter vpk;
    for (const auto& [name, text] : members)
        vpk.Add(name, Bytes(text));
    return vpk.Bytes();
}

// Makes a map whose pack file lump is a ZIP archive with one texture. The tests reach it as
// PackFile.zip below the map.
std::vector<uint8_t> MapWithPackFile(const std::string& textureText)
{
    ZipWriter packFile;
    packFile.AddFile("materials/b.vtf", Bytes(textureText));
    BspWriter map;
    map.SetLump(BSP_LUMP_ENTITIES, Bytes("{}"));
    map.SetLump(BSP_LUMP_PACKFILE, packFile.Bytes());
    return map.Bytes();
}

// A negative fromNow gives a time in the past. Writing a file sets its time again, so this has to
// be called after the write.
void SetModificationTime(const std::string& path, std::chrono::seconds fromNow)
{
    std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() + fromNow);
}

} // namespace

TEST(FileSystemPacks, LookupsFoldNamesAndListingsShowStoredSpellings)
{
    TempFolder folder;
    std::string pack = folder.Write("data/x.vpk", VpkOf({{"materials/walls/brick.vtf", "brick"},
                                                         {"A/BC.TXT", "bc"},
                                                         {"A/B/X.TXT", "x"},
                                                         {"C.TXT", "c"},
                                                         {"odd~name.txt", "tilde"}}));
    FileSystem fileSystem;
    fileSystem.Init(16, folder / "temp");
    PackEntry* entry = fileSystem.ResolveEntry(pack + "\\Materials/Walls\\Brick.VTF");
    ASSERT_NE(entry, nullptr);
    // Compares pointers: both spellings must lead to the same entry of one mounted pack, not to
    // equal copies.
    EXPECT_EQ(entry, fileSystem.ResolveEntry(pack + "/materials/walls/brick.vtf"));
    EXPECT_EQ(entry->name, "MATERIALS\\WALLS\\BRICK.VTF");

    EXPECT_EQ(ListNames(fileSystem, pack), (std::vector<std::string>{"A/", "C.TXT", "materials/", "odd~name.txt"}));
    // BC.TXT comes before the folder B because whole canonical paths are compared: after A\B one
    // goes on with C, 0x43, and the other with the backslash, 0x5C.
    EXPECT_EQ(ListNames(fileSystem, pack + "/a"), (std::vector<std::string>{"BC.TXT", "B/"}));
    EXPECT_EQ(ListNames(fileSystem, pack + "\\A\\B"), (std::vector<std::string>{"X.TXT"}));
    EXPECT_EQ(ReadText(fileSystem, pack + "/odd~name.txt"), "tilde");
    // The tilde folds to ^, so both spellings find the member, while the listing shows the stored
    // one.
    EXPECT_EQ(ReadText(fileSystem, pack + "/ODD^NAME.TXT"), "tilde");

    // The last component is never mounted: the pack file itself is a real file.
    EXPECT_EQ(fileSystem.FileSize(pack), ReadBytes(pack).size());
    EXPECT_EQ(ReadMember(fileSystem, pack), ReadBytes(pack));
    EXPECT_TRUE(fileSystem.List(pack + "/missing/*").items.empty());
}

TEST(FileSystemPacks, DottedFoldersAreFoldersAndMemberFilesArePackFiles)
{
    ZipWriter inner;
    inner.AddFile("deep.txt", Bytes("deep"));
    // pack.zip and sounds.bif are folders here in spite of their endings, and only
    // nested/inner.zip is a pack file. The name alone must not decide which of the two a component
    // is.
    const std::vector<std::pair<std::string, std::vector<uint8_t>>> members = {
        {"v1.2/readme.txt", Bytes("version")},
        {"Data.Files/a.b/c.txt", Bytes("dotted twice")},
        {"sounds.bif/snd0.wav", Bytes("sound")},
        {"pack.zip/x.txt", Bytes("a folder named like a pack file")},
        {"models/b.txt", Bytes("b")},
        {"nested/inner.zip", inner.Bytes()},
    };
    struct Case {
        const char* driver;
        std::string fileName;
        std::vector<uint8_t> bytes;
    };
    ZipWriter zip;
    VpkWriter vpk;
    for (const auto& [name, data] : members) {
        zip.AddFile(name, data, ZipMethod::Stored);
        vpk.Add(name, data);
    }
    const Case cases[] = {{"ZIP", "dotted.zip", zip.Bytes()}, {"VPK", "dotted.vpk", vpk.Bytes()}};
    for (const Case& c : cases) {
        PackFolder pack(c.fileName, c.bytes);
        FileSystem& fileSystem = pack.fileSystem;
        EXPECT_EQ(ListNames(fileSystem, pack.path),
                  (std::vector<std::string>{"Data.Files/", "models/", "nested/", "pack.zip/", "sounds.bif/", "v1.2/"}))
            << c.driver;
        EXPECT_EQ(ListNames(fileSystem, pack.path + "/data.files"), (std::vector<std::string>{"a.b/"})) << c.driver;
        EXPECT_EQ(ListNames(fileSystem, pack.path + "/Data.Files/A.B"), (std::vector<std::string>{"c.txt"}))
            << c.driver;
        for (const auto& [name, data] : members) {
            // For nested/inner.zip this gives the bytes of the archive, because it is the last
            // component. With deep.txt after it, the same archive is opened instead.
            EXPECT_EQ(ReadMember(fileSystem, pack.path + "/" + name), data) << c.driver << " " << name;
            EXPECT_EQ(fileSystem.FileSize(pack.path + "/" + name), data.size()) << c.driver << " " << name;
        }
        EXPECT_EQ(ReadText(fileSystem, pack.path + "/nested/inner.zip/deep.txt"), "deep") << c.driver;
        EXPECT_EQ(fileSystem.ResolveEntry(pack.path + "/v1.2/missing.txt"), nullptr) << c.driver;
        EXPECT_EQ(fileSystem.ResolveEntry(pack.path + "/v1.3/readme.txt"), nullptr) << c.driver;
    }
}

TEST(FileSystemPacks, StoredNamesAreMadeSafeAndKept)
{
    struct Case {
        const char* stored;
        const char* listed; // the path it is listed and read under
        bool changed;
    };
    // Roots, drive prefixes and ".." are dropped rather than resolved: a/b/../../../x.txt becomes
    // a/b/x.txt, not x.txt. The bar counts as a separator. The last field tells whether the
    // original name is kept beside the listed one, which is not so for doubled separators or a
    // name cut at a zero byte.
    const Case cases[] = {
        {"../CREDITS", "CREDITS", true},
        {"a/b/../../../x.txt", "a/b/x.txt", true},
        {"C:..\\drive.txt", "drive.txt", true},
        {"/rooted.txt", "rooted.txt", true},
        {"\\back.txt", "back.txt", true},
        {"\\\\server\\share\\unc.txt", "server/share/unc.txt", true},
        {"doubled//separators///c.txt", "doubled/separators/c.txt", false},
        {std::string("cut\0hidden.txt", 15).c_str(), "cut", false},
        {"pipe|..|escape.txt", "pipe/escape.txt", true},
    };
    ZipWriter zip;
    // Row 7 has a zero byte inside its name, so it is passed with its length. The index has to
    // follow when rows are added or moved before it.
    for (size_t i = 0; i < std::size(cases); ++i)
        zip.AddFile(i == 7 ? std::string("cut\0hidden.txt", 15) : cases[i].stored, Bytes(std::to_string(i)),
                    ZipMethod::Stored);
    PackFolder pack("names.zip", zip.Bytes());
    std::vector<std::string> listed;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        PackEntry* entry = pack.fileSystem.ResolveEntry(pack.path + "/" + c.listed);
        ASSERT_NE(entry, nullptr) << c.listed;
        EXPECT_EQ(SpellingOf(*entry), c.listed);
        EXPECT_EQ(ReadText(pack.fileSystem, pack.path + "/" + c.listed), std::to_string(i)) << c.listed;
        // storedName is an index into the storedNames of the mount, and negative when no other
        // name is kept. It may be used as an index only after this check.
        EXPECT_EQ(entry->storedName >= 0, c.changed) << c.listed;
        if (c.changed) {
            EXPECT_EQ(pack.fileSystem.Mount(0).storedNames[entry->storedName], c.stored) << c.listed;
        }
        listed.push_back(c.listed);
    }
    std::vector<std::string> below = FilesBelow(pack.fileSystem, pack.path);
    std::sort(below.begin(), below.end());
    // Both lists are sorted the same way, so the comparison is about which members there are and
    // not about their order.
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(below, listed);
}

TEST(FileSystemPacks, NamesAreShownAsStoredAndFoldersAsTheirFirstMemberSpellsThem)
{
    ZipWriter zip;
    // Each member holds its own stored name as its data, so a read shows which member was found.
    for (const char* name : {"Materials/Walls/a.vtf", "materials/b.vtf", "MATERIALS/WALLS/c.vtf", "COPYING",
                             "video/idlogo.RoQ", "Dup.txt", "dup.txt"})
        zip.AddFile(name, Bytes(name), ZipMethod::Stored);
    PackFolder pack("mixed.zip", zip.Bytes());
    // The folder is spelled Materials, as in the first member below it. Dup.txt and dup.txt fold
    // to the same name, yet both stay listed.
    EXPECT_EQ(ListNames(pack.fileSystem, pack.path),
              (std::vector<std::string>{"COPYING", "Dup.txt", "dup.txt", "Materials/", "video/"}));
    EXPECT_EQ(ListNames(pack.fileSystem, pack.path + "/MATERIALS"), (std::vector<std::string>{"b.vtf", "Walls/"}));
    EXPECT_EQ(ListNames(pack.fileSystem, pack.path + "/materials/walls"),
              (std::vector<std::string>{"a.vtf", "c.vtf"}));
    EXPECT_EQ(ListNames(pack.fileSystem, pack.path + "/Video"), (std::vector<std::string>{"idlogo.RoQ"}));
    EXPECT_EQ(ReadText(pack.fileSystem, pack.path + "/materials/WALLS/C.VTF"), "MATERIALS/WALLS/c.vtf");
    EXPECT_EQ(pack.fileSystem.SpelledName(pack.path + "/MATERIALS/WALLS/C.VTF"), "c.vtf");
}

TEST(FileSystemPacks, APackFileIsMatchedByItsWholePath)
{
    // Names that begin with one another, and names that differ only in case, are other files.
    const std::vector<std::string> names = {"a.zip", "a.zip.bak", "A.zip", "a.zip.zip"};
    std::vector<size_t> order(names.size());
    // next_permutation visits all 24 orders only when it starts from the ascending one.
    std::iota(order.begin(), order.end(), 0);
    do {
        TempFolder folder;
        std::vector<std::string> paths;
        for (const std::string& name : names) {
            ZipWriter zip;
            // The member is named after its archive, so an answer from the wrong archive shows at
            // once.
            zip.AddFile(name + ".txt", Bytes(name), ZipMethod::Stored);
            paths.push_back(folder.Write("game/" + name, zip.Bytes()));
        }
        FileSystem fileSystem;
        fileSystem.Init(16, folder / "temp");
        // Each order starts with nothing mounted. Whichever archive is mounted first, it must not
        // answer for one whose path only begins like its own or differs in case.
        for (size_t i : order) {
            EXPECT_EQ(ListNames(fileSystem, paths[i]), std::vector<std::string>{names[i] + ".txt"}) << paths[i];
            EXPECT_EQ(ReadText(fileSystem, paths[i] + "/" + names[i] + ".txt"), names[i]);
        }
    } while (std::next_permutation(order.begin(), order.end()));
}

TEST(FileSystemPacks, LookupsSearchTheSiblingPackFiles)
{
    TempFolder folder;
    std::string first = folder.Write("game/pack000.vpk", VpkOf({{"a.txt", "in 000"}, {"shared.txt", "000"}}));
    folder.Write("game/pack001.vpk", VpkOf({{"b.txt", "in 001"}, {"shared.txt", "001"}}));
    // The number 002 is left out: a gap must not end the search for siblings.
    std::string last = folder.Write("game/pack003.vpk", VpkOf({{"sound/c.wav", "in 003"}}));
    folder.Write("game/other.zip", Bytes("not a sibling"));
    FileSystem fileSystem;
    fileSystem.Init(16, folder / "temp");

    EXPECT_EQ(ReadText(fileSystem, first + "/sound/c.wav"), "in 003");
    EXPECT_EQ(ReadText(fileSystem, last + "/a.txt"), "in 000");
    // Three packs are searched, but the one named in the path goes first, so shared.txt comes from
    // 000 here and from 001 below.
    EXPECT_EQ(ReadText(fileSystem, first + "/shared.txt"), "000");
    EXPECT_EQ(ReadText(fileSystem, folder / "game/pack001.vpk/shared.txt"), "001");
    EXPECT_EQ(fileSystem.ResolveEntry(first + "/missing.txt"), nullptr);

    ASSERT_TRUE(fileSystem.MountPackFile(first));
    EXPECT_EQ(fileSystem.Mount(0).siblings, (std::vector<std::string>{"pack001.vpk", "pack003.vpk"}));
    // A listing shows only the pack file named.
    EXPECT_EQ(ListNames(fileSystem, first), (std::vector<std::string>{"a.txt", "shared.txt"}));
}

TEST(FileSystemPacks, SixteenPackFilesStayMountedMostRecentFirst)
{
    TempFolder folder;
    std::vector<std::string> packs;
    for (int i = 0; i < 17; ++i) {
        std::string name = "f" + std::to_string(i);
        // Every pack has a folder of its own, so no sibling can answer in place of the pack asked
        // for.
        packs.push_back(folder.Write(name + "/" + name + ".vpk", VpkOf({{"file.txt", name}})));
    }
    FileSystem fileSystem;
    fileSystem.Init(16, folder / "temp");
    for (size_t i = 0; i < packs.size(); ++i)
        EXPECT_EQ(ReadText(fileSystem, packs[i] + "/file.txt"), "f" + std::to_string(i));
    // The seventeenth mount pushed out the one used longest ago, f0, which leaves f16 in front and
    // f1 at the end.
    ASSERT_EQ(fileSystem.MountCount(), 16u);
    EXPECT_EQ(fileSystem.Mount(0).path, packs[16]);
    EXPECT_EQ(fileSystem.Mount(15).path, packs[1]);

    // Re-reading a mounted pack file moves it to the front without reading its directory.
    EXPECT_EQ(ReadText(fileSystem, packs[5] + "/file.txt"), "f5");
    EXPECT_EQ(fileSystem.Mount(0).path, packs[5]);
    EXPECT_EQ(fileSystem.Mount(15).path, packs[1]);

    // The unmounted one is mounted again from its new directory.
    folder.Write("f0/f0.vpk", VpkOf({{"new.txt", "rewritten"}}));
    // new.txt exists only in the rewritten file, so finding it proves that the directory was read
    // again.
    EXPECT_EQ(ReadText(fileSystem, packs[0] + "/new.txt"), "rewritten");
    EXPECT_EQ(fileSystem.Mount(0).path, packs[0]);
    EXPECT_EQ(fileSystem.MountCount(), 16u);
    // f1 was last in the row and had to make room for f0. f5 would have been next to last but was
    // saved by its move to the front.
    for (uint32_t i = 0; i < fileSystem.MountCount(); ++i)
        EXPECT_NE(fileSystem.Mount(i).path, packs[1]);
}

TEST(FileSystemPacks, NestedPackFileIsCopiedOnceAndAgainWhenTheOuterChanges)
{
    TempFolder folder;
    std::string map = folder.Write("maps/a.bsp", MapWithPackFile("first"));
    std::string copy;
    {
        FileSystem fileSystem;
        fileSystem.Init(16, folder / "temp");
        EXPECT_EQ(ReadText(fileSystem, map + "/PackFile.zip/materials/b.vtf"), "first");
        // The copy was mounted last, so it is in front of the map, and its path shows where it was
        // written.
        copy = fileSystem.Mount(0).path;
        // rfind from position 0 finds the text only at the very start, so this checks that the
        // copy lies below the temp folder.
        EXPECT_EQ(copy.rfind(fileSystem.TempFolderPath(), 0), 0u) << copy;
        EXPECT_TRUE(platform::EqualsIgnoreCase(std::filesystem::path(copy).filename().string(), "PackFile.zip"));
        EXPECT_EQ(std::filesystem::path(copy).parent_path().filename().string().size(), 16u) << copy;
    }
    // A later run reuses the copy while the map keeps its size and time.
    int64_t copied = platform::ModificationTime(copy);
    {
        FileSystem fileSystem;
        fileSystem.Init(16, folder / "temp");
        EXPECT_EQ(ReadText(fileSystem, map + "\\packfile.zip\\materials\\B.VTF"), "first");
        EXPECT_EQ(fileSystem.Mount(0).path, copy);
        // The same path alone would not show a reuse, since a new copy could have replaced the old
        // one. The unchanged time does.
        EXPECT_EQ(platform::ModificationTime(copy), copied);
    }
    // A map changed since, even to the same size, is copied again.
    struct Change {
        const char* what;
        std::string texture;
        std::chrono::seconds age;
    };
    // Both texts have 14 characters, so after the second change the map has the same size and only
    // its time differs. That time lies in the past, so looking for newer files only would miss it.
    const Change changes[] = {{"new content", "second version", std::chrono::seconds(0)},
                              {"same size, older time", "second VERSION", std::chrono::seconds(-100)}};
    for (const Change& change : changes) {
        folder.Write("maps/a.bsp", MapWithPackFile(change.texture));
        SetModificationTime(map, change.age);
        FileSystem fileSystem;
        fileSystem.Init(16, folder / "temp");
        EXPECT_EQ(ReadText(fileSystem, map + "/PackFile.zip/materials/b.vtf"), change.texture) << change.what;
    }
}

// An outer ZIP archive that stores inner.zip, which holds which.txt; with damaged, a byte of
// which.txt's data flipped inside the outer archive, so that inner.zip fails its CRC there.
std::vector<uint8_t> OuterWithInner(const std::string& text, bool damaged)
{
    ZipWriter inner;
    inner.AddFile("which.txt", Bytes(text));
    std::vector<MemberExtent> innerExtents;
    std::vector<uint8_t> innerBytes = inner.Bytes(&innerExtents);
    ZipWriter outer;
    // Stored without compression, inner.zip appears byte for byte in the outer archive, which the
    // offset below depends on.
    outer.AddFile("inner.zip", innerBytes, ZipMethod::Stored);
    std::vector<MemberExtent> extents;
    std::vector<uint8_t> bytes = outer.Bytes(&extents);
    // The end of inner.zip less its size is where it begins. If it has 100 bytes and ends at 140,
    // and the data of which.txt ends at 42 within it, the last data byte is at 140 - 100 + 42 - 1
    // = 81.
    if (damaged)
        bytes[extents[0].dataEnd - innerBytes.size() + innerExtents[0].dataEnd - 1] ^= 0xFF;
    return bytes;
}

TEST(FileSystemPacks, ANestedPackFileWhoseCopyCannotBeMadeEndsThePathWithTheReason)
{
    // The first text is for a copy the disk refuses, the second for a member that cannot be
    // unpacked. The cause is appended to either.
    constexpr char WRITTEN[] = "the copy of inner.zip in the temp folder cannot be written: ";
    constexpr char MADE[] = "the copy of inner.zip in the temp folder cannot be made: ";
    // What stands in the way of the copy of the changed outer archive's inner.zip.
    enum class Obstacle {
        None,
        FileForTheTempFolder,
        FolderForThePartialCopy, // after an earlier run made the copy of the unchanged archive
    };
    struct Case {
        const char* what;
        Obstacle obstacle;
        bool damaged;
        std::string reason;
    };
    const Case cases[] = {
        {"a file in the way of the temp folder", Obstacle::FileForTheTempFolder, false,
         std::string(WRITTEN) + "File exists"},
        {"a folder in the way of the partial copy", Obstacle::FolderForThePartialCopy, false,
         std::string(WRITTEN) + "Is a directory"},
        {"a damaged member", Obstacle::None, true, std::string(MADE) + "damaged: CRC mismatch"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        if (c.obstacle == Obstacle::FileForTheTempFolder)
            folder.Write("temp", Bytes("not a folder"));
        std::string outer = folder.Write("outer.zip", OuterWithInner("old", false));
        const std::string inner = outer + "/inner.zip";
        // An earlier run leaves a valid copy of the old archive. The folder then takes the name
        // under which the next copy is written before it is complete, so that copy fails while the
        // old one is still there to be used by mistake.
        if (c.obstacle == Obstacle::FolderForThePartialCopy) {
            FileSystem earlier;
            earlier.Init(16, folder / "temp");
            ASSERT_EQ(ReadText(earlier, inner + "/which.txt"), "old");
            std::filesystem::create_directory(earlier.Mount(0).path + ".part");
        }
        folder.Write("outer.zip", OuterWithInner("new", c.damaged));
        // "old" and "new" are equally long, so the time is set ahead to make the change certain to
        // be noticed.
        SetModificationTime(outer, std::chrono::seconds(100));
        FileSystem fileSystem;
        fileSystem.Init(16, folder / "temp");
        // The walk stops at the copy: neither an old copy nor a damaged one is read.
        EXPECT_EQ(fileSystem.ResolveEntry(inner + "/which.txt"), nullptr);
        EXPECT_TRUE(ListNames(fileSystem, inner).empty());
        // Listing and reading must give the same reason, so the user learns it whichever way the
        // path was opened.
        EXPECT_EQ(ListPackFile(fileSystem, inner, PackTypesOfExtension(fileSystem, inner)).failure, c.reason);
        EXPECT_EQ(UnreadableReason(fileSystem, inner + "/which.txt"), c.reason);
        // The outer archive may stay mounted, but no copy of inner.zip may be.
        for (uint32_t i = 0; i < fileSystem.MountCount(); ++i)
            EXPECT_EQ(fileSystem.Mount(i).path, outer);
        // Only the damaged member allows this check: in the other cases the temp folder is a file,
        // or the .part entry is the obstacle itself.
        if (c.obstacle == Obstacle::None) {
            for (const auto& item : std::filesystem::recursive_directory_iterator(folder / "temp"))
                EXPECT_FALSE(item.path().string().ends_with(".part")) << item.path();
        }
    }
}

TEST(FileSystemPacks, NestedCopiesOfDifferentOuterFilesNeverMeet)
{
    TempFolder folder;
    // The text in which.txt tells which outer archive an answer came from.
    auto outerWith = [](const std::string& text) {
        ZipWriter inner;
        inner.AddFile("which.txt", Bytes(text));
        ZipWriter outer;
        outer.AddFile("inner.zip", inner.Bytes(), ZipMethod::Stored);
        return outer.Bytes();
    };
    // Paths whose old copy names were the same: separators and dots became '_'.
    std::string underscored = folder.Write("a_b/outer.zip", outerWith("a_b"));
    std::string nested = folder.Write("a/b/outer.zip", outerWith("a/b"));
    folder.Write("one/outer.zip", outerWith("one"));
    folder.Write("two/outer.zip", outerWith("two"));
    FileSystem fileSystem;
    fileSystem.Init(16, folder / "temp");
    EXPECT_EQ(ReadText(fileSystem, underscored + "/inner.zip/which.txt"), "a_b");
    EXPECT_EQ(ReadText(fileSystem, nested + "/inner.zip/which.txt"), "a/b");
    // The same relative path from two working folders, in two runs.
    std::filesystem::path before = std::filesystem::current_path();
    // The path given is the same in both runs and so is the temp folder. Only the working folder
    // differs, so a copy named after the path as given would be taken for the other one.
    for (const char* working : {"one", "two"}) {
        std::filesystem::current_path(folder / working);
        FileSystem run;
        run.Init(16, folder / "temp");
        EXPECT_EQ(ReadText(run, "outer.zip/inner.zip/which.txt"), working);
    }
    // The working folder belongs to the whole process, so it is put back before anything else
    // runs.
    std::filesystem::current_path(before);

    // Seven archives deep: every copy's name stays short.
    std::vector<uint8_t> deepest = outerWith("deepest");
    std::string path = "inner.zip/which.txt";
    // Each round wraps the archive once more and puts its name in front of the path, which ends as
    // level5.zip/level4.zip and so on down to level0.zip/inner.zip/which.txt. Below top.zip that
    // makes seven archives to copy.
    for (int level = 0; level < 6; ++level) {
        ZipWriter wrapper;
        wrapper.AddFile("level" + std::to_string(level) + ".zip", deepest, ZipMethod::Stored);
        deepest = wrapper.Bytes();
        path = "level" + std::to_string(level) + ".zip/" + path;
    }
    std::string top = folder.Write("deep/top.zip", deepest);
    EXPECT_EQ(ReadText(fileSystem, top + "/" + path), "deepest");
}

TEST(FileSystemPacks, ProbeReadsTheFileEachTime)
{
    TempFolder folder;
    std::string first = folder.Write("first.vpk", VpkOf({{"a.txt", "a"}}));
    std::string second = folder.Write("second.vpk", VpkOf({{"b.txt", "b"}}));
    FileSystem fileSystem;
    fileSystem.Init(16, folder / "temp");
    EXPECT_EQ(fileSystem.ProbeDriver(first), DriverIndexOfIcon("DirVPK"));
    folder.Write("first.vpk", Bytes("no longer a pack file"));
    // The path was recognized a moment ago, so an answer remembered for it would be wrong now. -1
    // means that no driver takes the file.
    EXPECT_EQ(fileSystem.ProbeDriver(first), -1);
    EXPECT_EQ(fileSystem.ProbeDriver(second), DriverIndexOfIcon("DirVPK"));
    // A file that is no pack and a file that does not exist are both refused with false.
    EXPECT_FALSE(fileSystem.MountPackFile(first));
    EXPECT_FALSE(fileSystem.MountPackFile(folder / "missing.vpk"));
}
