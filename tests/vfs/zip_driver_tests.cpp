/*
 * Checks reading of ZIP archives: how the end record and the central directory are found, which
 * members are listed and with what size, and how their data is read or refused. Most archives come
 * from ZipWriter, and tests of damage overwrite fields in its bytes at the CENTRAL_ offsets,
 * counted from a member's recordBegin. For ZIP the extents' dataBegin is the offset of the local
 * header, not of the data after it. Others come from Python's zipfile or from the Go source tree.
 * Streamed and PasteArchive gather bytes, damage and notes for the tests of links and overlapping
 * members.
 */
#include "tests/vfs/pack_test_support.h"
#include "tools/fixtures/bsp_writer.h"
#include "tools/fixtures/deflate.h"
#include "tools/fixtures/zip_writer.h"
#include "vfs/clipboard.h"
#include "vfs/drivers/drivers.h"
#include "vfs/paste_target.h"
#include "vfs/path_kind.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

// These are the fixed bytes of a central directory header. The name follows them, then the extra
// field and the comment, whose lengths vary.
constexpr size_t CENTRAL_HEADER_SIZE = 46;
// The high byte of the version-made-by field. It tells which system's attributes the header holds:
// 0 is MS-DOS, 3 is Unix.
constexpr size_t CENTRAL_MADE_BY_HOST = 5;
// Bit 0 of the flags marks an encrypted member.
constexpr size_t CENTRAL_FLAGS = 8;
constexpr size_t CENTRAL_COMPRESSED_SIZE = 20;
constexpr size_t CENTRAL_UNCOMPRESSED_SIZE = 24;
constexpr size_t CENTRAL_NAME_LENGTH = 28;
constexpr size_t CENTRAL_EXTERNAL_ATTRIBUTES = 38; // the Unix mode in the high 16 bits
// Holds the place of the local header; the data lies 30 bytes and the lengths of the name and
// extra field further on.
constexpr size_t CENTRAL_LOCAL_OFFSET = 42;
constexpr size_t LOCAL_HEADER_SIZE = 30;

// Text that deflates well but not to nothing: words from a small generator.
std::vector<uint8_t> Prose(size_t size)
{
    static const char* const words[] = {"brick ", "wall ", "texture ", "map ", "model ", "light ", "room\n"};
    std::string text;
    // Each call starts from the same state, so the text never varies and a shorter Prose is the
    // beginning of a longer one: Prose(300) is the first 300 bytes of Prose(900).
    uint32_t state = 7;
    while (text.size() < size) {
        state = state * 1103515245 + 12345;
        // The upper bits choose the word, as the lowest bits of such a generator repeat after a
        // few steps.
        text += words[(state >> 16) % std::size(words)];
    }
    // The loop stops after a whole word, so up to 7 bytes too many, from the longest word of 8,
    // are cut off here.
    text.resize(size);
    return Bytes(text);
}

// What reading a member through the file system gave: its bytes, why they are not whole, and
// the target it names when it is stored as a link.
struct ReadOutcome {
    std::vector<uint8_t> bytes;
    std::string damage;
    std::string linkTarget;
};

ReadOutcome Streamed(FileSystem& fileSystem, const std::string& path)
{
    ReadOutcome outcome;
    StreamedFile streamed = fileSystem.StreamFile(path, [&](const uint8_t* bytes, size_t count) {
        outcome.bytes.insert(outcome.bytes.end(), bytes, bytes + count);
        return true;
    });
    // The bytes gathered so far are kept even when there is damage, so a test can compare both.
    outcome.damage = DamageOf(streamed);
    outcome.linkTarget = streamed.linkTarget;
    return outcome;
}

// What a paste of the whole archive said, one line a note, and the files it wrote.
struct PastedArchive {
    PasteResult result;
    std::vector<std::string> notes;
};

PastedArchive PasteArchive(const std::string& archive, const std::string& out, const std::string& temp)
{
    // A file system of its own starts with nothing mounted, so the paste has to open the archive
    // itself.
    FileSystem fileSystem;
    fileSystem.Init(16, temp);
    Clipboard clipboard(fileSystem);
    clipboard.CopyPath(archive);
    PastedArchive pasted{clipboard.Paste(out, nullptr), {}};
    for (const PasteNote& note : pasted.result.notes)
        pasted.notes.push_back(note.name + ": " + note.text + (note.failed ? " (failed)" : ""));
    return pasted;
}

ZipWriter SmallZip()
{
    // Tests use the extents by this order: 0 is stone, 1 is wood, 2 is readme. Stone is stored and
    // comes first, so messages give its offset as 30, right after the fixed part of the first
    // local header.
    ZipWriter zip;
    zip.AddFile("textures/stone.txt", Bytes("stone"), ZipMethod::Stored);
    zip.AddFile("textures/wood.txt", Prose(500));
    zip.AddFile("readme.txt", Bytes("read me"), ZipMethod::Deflated, "a file comment");
    return zip;
}

} // namespace

TEST(ZipDriver, EndRecordIsFoundWhereverTheCommentLets)
{
    struct Case {
        const char* what;
        std::string comment;
        size_t trailing; // bytes after the comment that the end record does not count
        bool accepted;
    };
    // The end record and its comment fill at most the last 65 535 + 22 bytes.
    const Case cases[] = {
        {"no comment", "", 0, true},
        {"a short comment", std::string(200, 'c'), 0, true},
        {"a comment longer than a kilobyte", std::string(1100, 'c'), 0, true},
        {"the longest comment", std::string(65535, 'c'), 0, true},
        {"a comment holding a signature", "PK\x05\x06" + std::string(300, 'c'), 0, true},
        {"a few bytes after the comment", "short", 40, true},
        {"the record beyond the range", std::string(65535, 'c'), 1, false},
    };
    TempFolder folder;
    for (const Case& item : cases) {
        // Where the comment holds a signature, a search from the end of the file meets that false
        // one first and has to go on to the real record.
        ZipWriter zip = SmallZip();
        zip.SetComment(item.comment);
        std::vector<uint8_t> bytes = zip.Bytes();
        // The end record's comment length does not count these bytes. After the longest comment, a
        // single one puts the record's start 65 535 + 22 + 1 bytes from the end, one byte out of
        // reach.
        bytes.insert(bytes.end(), item.trailing, 'x');
        std::string path = folder.Write("comment.zip", bytes);
        EXPECT_EQ(ProbeWithNewDriver(CreateZipDriver, path), item.accepted) << item.what;
        if (!item.accepted)
            continue;
        // Being accepted does not show that the right end record was used, so a member is read
        // through the directory it leads to.
        PackFolder pack("comment.zip", bytes);
        EXPECT_EQ(ReadText(pack.fileSystem, pack.path + "/textures/stone.txt"), "stone") << item.what;
    }
}

TEST(ZipDriver, NameRulesAndSmallestArchive)
{
    TempFolder folder;
    // The same good bytes go under each name, so the name alone decides. Only the last extension
    // counts, which is why a.bsp.zip is accepted.
    std::vector<uint8_t> zip = SmallZip().Bytes();
    struct Case {
        const char* name;
        bool accepted;
    };
    // Any extension but one beginning with ".bsp", which belongs to maps.
    const Case cases[] = {
        {"a.zip", true}, {"a.pk3", true}, {"a.bsp.zip", true}, {"a.bsp", false},
        {"a.BSP", false}, {"a.bspx", false}, {"noextension", false},
    };
    for (const Case& item : cases)
        EXPECT_EQ(ProbeWithNewDriver(CreateZipDriver, folder.Write(item.name, zip)), item.accepted) << item.name;

    // With no members only the 22-byte end record is written. The least accepted is 69 bytes: 22,
    // a central header of 46 and a name of one character.
    ZipWriter empty;
    EXPECT_FALSE(ProbeWithNewDriver(CreateZipDriver, folder.Write("empty.zip", empty.Bytes())));
    EXPECT_FALSE(ProbeWithNewDriver(CreateZipDriver, folder / "missing.zip"));
}

TEST(ZipDriver, MapsGoToTheLumpDriverWhoseLastLumpIsAZip)
{
    BspWriter map;
    map.SetLump(BSP_LUMP_ENTITIES, Bytes("{}"));
    // The map thus carries a complete ZIP, so its bytes might suit the ZIP driver as well; the
    // .bsp name keeps that driver away.
    map.SetLump(BSP_LUMP_PACKFILE, SmallZip().Bytes());
    PackFolder folder;
    EXPECT_EQ(folder.fileSystem.ProbeDriver(folder.Write("maps/x.bsp", map.Bytes())), DriverIndexOfIcon("DirBSP"));
    // There is no falling back: ZIP bytes named .bsp are no map and are not taken as an archive,
    // so the probe gives -1.
    std::vector<uint8_t> notAMap = SmallZip().Bytes();
    EXPECT_EQ(folder.fileSystem.ProbeDriver(folder.Write("maps/zip.bsp", notAMap)), -1);
    EXPECT_EQ(folder.fileSystem.ProbeDriver(folder.Write("maps/x.pk3", notAMap)), DriverIndexOfIcon("DirZIP"));
}

TEST(ZipDriver, CommentsDoNotHideMembersAndFolderEntriesKeepEmptyFolders)
{
    // The next central header is found by adding up the lengths of the name, extra field and
    // comment, so a comment counted wrongly would lose the members after it. The one of 300
    // characters needs both bytes of its length field. One folder is added with a closing slash
    // and one without, and both have to count as folders.
    ZipWriter zip;
    zip.AddFolder("textures");
    zip.AddFile("textures/a.txt", Bytes("a"), ZipMethod::Stored, "first comment");
    zip.AddFolder("textures/empty/");
    zip.AddFile("textures/b.txt", Bytes("bb"), ZipMethod::Deflated, std::string(300, 'x'));
    zip.AddFile("c.txt", Bytes("ccc"), ZipMethod::Stored, "third");
    zip.SetComment("archive comment");
    PackFolder pack("folders.zip", zip.Bytes());
    ASSERT_TRUE(pack.fileSystem.MountPackFile(pack.path));
    // Two folder entries and three files.
    EXPECT_EQ(pack.fileSystem.Mount(0).entries.size(), 5u);
    EXPECT_EQ(ListItems(pack.fileSystem, pack.path), (std::vector<ListingRow>{{"c.txt", 3}, {"textures/", 0}}));
    EXPECT_EQ(ListItems(pack.fileSystem, pack.path + "/textures"),
              (std::vector<ListingRow>{{"a.txt", 1}, {"b.txt", 2}, {"empty/", 0}}));
    EXPECT_EQ(ReadText(pack.fileSystem, pack.path + "/textures/b.txt"), "bb");
    // A folder that holds nothing is a folder all the same, and no file.
    EXPECT_TRUE(ListItems(pack.fileSystem, pack.path + "/textures/empty").empty());
    EXPECT_EQ(ClassifyPath(pack.fileSystem, pack.path + "/Textures/Empty", true), PathKind::PackFolder);
    // ResolveEntry answers for files only, so a folder's own entry must not come back from it.
    EXPECT_EQ(pack.fileSystem.ResolveEntry(pack.path + "/textures/empty"), nullptr);
}

TEST(ZipDriver, StoredAndDeflatedMembersReadTheSame)
{
    std::vector<uint8_t> content = Prose(10000);
    ZipWriter zip;
    zip.AddFile("stored.txt", content, ZipMethod::Stored);
    zip.AddFile("deflated.txt", content, ZipMethod::Deflated);
    zip.AddFile("empty.txt", {}, ZipMethod::Deflated);
    PackFolder pack("same.zip", zip.Bytes());
    EXPECT_EQ(ReadMember(pack.fileSystem, pack.path + "/stored.txt"), content);
    EXPECT_EQ(ReadMember(pack.fileSystem, pack.path + "/deflated.txt"), content);
    // Shows that this member really was compressed, so the equal reads above cover both methods.
    EXPECT_LT(pack.fileSystem.ResolveEntry(pack.path + "/deflated.txt")->storedSize, content.size());
    // Starts at 1 so that the 0 expected below must have been set by the call. The pointer must
    // not be null either, as an empty member is no failure.
    uint32_t size = 1;
    EXPECT_TRUE(pack.fileSystem.ReadWholeFile(pack.path + "/empty.txt", &size));
    EXPECT_EQ(size, 0u);
    std::vector<uint8_t> head(100);
    // Takes 100 of 10000 bytes, so the reading has to end well before the deflate stream does.
    EXPECT_TRUE(pack.fileSystem.ReadIntoBuffer(pack.path + "/deflated.txt", head.data(), 100));
    EXPECT_TRUE(std::equal(head.begin(), head.end(), content.begin()));
}

TEST(ZipDriver, TheMethodDecidesHowAMemberIsRead)
{
    // Prose short enough that deflating it saves nothing: as many bytes go in as come out.
    std::vector<uint8_t> even;
    // Deflate makes very short text longer and long text shorter, so the sizes are tried upwards
    // until one comes out even. The first hit ends the loop.
    for (size_t size = 16; even.empty() && size < 4096; ++size) {
        if (DeflateRaw(Prose(size)).size() == size)
            even = Prose(size);
    }
    ASSERT_FALSE(even.empty());
    ZipWriter zip;
    zip.AddFile("deflated.txt", even, ZipMethod::Deflated);
    zip.AddFile("stored.txt", even, ZipMethod::Stored);
    PackFolder pack("even.zip", zip.Bytes());
    PackEntry* deflated = pack.fileSystem.ResolveEntry(pack.path + "/deflated.txt");
    ASSERT_NE(deflated, nullptr);
    // Equal sizes give no hint that the data is compressed, so a reader that compared them would
    // hand out the raw deflate stream.
    EXPECT_EQ(deflated->storedSize, deflated->size);
    for (const char* name : {"deflated.txt", "stored.txt"}) {
        std::string path = pack.path + "/" + name;
        EXPECT_EQ(ReadMember(pack.fileSystem, path), even) << name;
        std::vector<uint8_t> streamed;
        StreamedFile result = pack.fileSystem.StreamFile(path, [&](const uint8_t* bytes, size_t count) {
            streamed.insert(streamed.end(), bytes, bytes + count);
            return true;
        });
        EXPECT_EQ(streamed, even) << name;
        EXPECT_EQ(DamageOf(result), "") << name;
    }
}

TEST(ZipDriver, ArchiveEndingWithAStoredZipIsReadByItsOwnEndRecord)
{
    ZipWriter inner;
    inner.AddFile("inner.txt", Bytes("inside"), ZipMethod::Stored);
    ZipWriter outer;
    outer.AddFile("outer.txt", Bytes("outside"), ZipMethod::Stored);
    // Because it is stored, the inner archive's headers and end record stand readable inside the
    // outer file. The reader must use the end record nearest the end of the file, or it would list
    // inner.txt here.
    outer.AddFile("nested.zip", inner.Bytes(), ZipMethod::Stored);
    PackFolder pack("outer.zip", outer.Bytes());
    EXPECT_EQ(ListNames(pack.fileSystem, pack.path), (std::vector<std::string>{"nested.zip", "outer.txt"}));
    EXPECT_EQ(ReadText(pack.fileSystem, pack.path + "/outer.txt"), "outside");
    // A path may go on through an archive inside an archive.
    EXPECT_EQ(ReadText(pack.fileSystem, pack.path + "/nested.zip/inner.txt"), "inside");
}

TEST(ZipDriver, DamagedDirectoryEndsAtTheFirstBadHeader)
{
    ZipWriter zip = SmallZip();
    std::vector<MemberExtent> extents;
    std::vector<uint8_t> bytes = zip.Bytes(&extents);
    // Breaks the second of three central signatures. The third header is whole, but nothing after
    // a bad one is read, so only the first member is left.
    bytes[extents[1].recordBegin] = 'X';
    PackFolder pack("damaged.zip", bytes);
    ASSERT_TRUE(pack.fileSystem.MountPackFile(pack.path));
    ASSERT_EQ(pack.fileSystem.Mount(0).entries.size(), 1u);
    EXPECT_EQ(ReadText(pack.fileSystem, pack.path + "/textures/stone.txt"), "stone");
}

TEST(ZipDriver, SizesAreJustifiedByTheFile)
{
    ZipWriter zip;
    zip.AddFile("inflates.txt", Prose(3000));
    zip.AddFile("unreadable.txt", Prose(3000));
    zip.AddFile("last.txt", Bytes("last"), ZipMethod::Stored);
    zip.AddFile("stored.bin", Bytes("stored bytes"), ZipMethod::Stored);
    std::vector<MemberExtent> extents;
    std::vector<uint8_t> bytes = zip.Bytes(&extents);
    // A deflated member claiming 3 GB once inflated, a deflated one whose compressed bytes
    // cannot fit in the file, and a stored one claiming 3 GB (the last, so that the bytes it
    // takes hold no other member's).
    PutU32(bytes, extents[0].recordBegin + CENTRAL_UNCOMPRESSED_SIZE, 0xC0000000);
    // 2147483647 bytes, far more than the file has.
    PutU32(bytes, extents[1].recordBegin + CENTRAL_COMPRESSED_SIZE, 0x7FFFFFFF);
    PutU32(bytes, extents[3].recordBegin + CENTRAL_COMPRESSED_SIZE, 0xC0000000);
    PutU32(bytes, extents[3].recordBegin + CENTRAL_UNCOMPRESSED_SIZE, 0xC0000000);
    PackFolder pack("hostile.zip", bytes);

    // The limit is counted from the end of the local header's 30 fixed bytes and does not take off
    // the name. It is therefore 10 bytes, the length of stored.bin, more than really follow.
    EXPECT_EQ(pack.fileSystem.FileSize(pack.path + "/stored.bin"), bytes.size() - extents[3].dataBegin - 30);
    EXPECT_EQ(ReadText(pack.fileSystem, pack.path + "/stored.bin").substr(0, 12), "stored bytes");

    PackEntry* inflates = pack.fileSystem.ResolveEntry(pack.path + "/inflates.txt");
    ASSERT_NE(inflates, nullptr);
    // Deflate can give at most about 1032 bytes for one, so the claimed 3 GB are cut to that
    // bound. It is only an upper limit: the read below yields the true 3000 bytes.
    EXPECT_EQ(inflates->size, inflates->storedSize * 1032);
    EXPECT_EQ(ReadMember(pack.fileSystem, pack.path + "/inflates.txt"), Prose(3000));

    // A deflated member whose bytes cannot all be in the file is left out of the listing, while
    // its neighbours stay.
    EXPECT_EQ(pack.fileSystem.ResolveEntry(pack.path + "/unreadable.txt"), nullptr);
    EXPECT_EQ(ReadText(pack.fileSystem, pack.path + "/last.txt"), "last");
}

TEST(ZipDriver, CutDeflateStreamGivesWhatInflated)
{
    std::vector<uint8_t> content = Prose(20000);
    ZipWriter zip;
    zip.AddFile("cut.txt", content);
    std::vector<MemberExtent> extents;
    std::vector<uint8_t> bytes = zip.Bytes(&extents);
    uint32_t storedSize = GetU32(bytes, extents[0].recordBegin + CENTRAL_COMPRESSED_SIZE);
    // Only the central header is changed; the data itself stays whole. The reader goes by the
    // directory's length and so runs out of input halfway through the stream.
    PutU32(bytes, extents[0].recordBegin + CENTRAL_COMPRESSED_SIZE, storedSize / 2);
    PackFolder pack("cut.zip", bytes);
    std::vector<uint8_t> got = ReadMember(pack.fileSystem, pack.path + "/cut.txt");
    ASSERT_GT(got.size(), 0u);
    EXPECT_LT(got.size(), content.size());
    // What did inflate must be a true beginning of the content, not filler up to the listed size.
    EXPECT_TRUE(std::equal(got.begin(), got.end(), content.begin()));
}

TEST(ZipDriver, AgreesWithPythonZipfile)
{
    const char* python = "/usr/bin/python3";
    if (!platform::IsFile(python))
        GTEST_SKIP() << "no " << python;
    TempFolder folder;
    // Python writes an archive and each member's content beside it; then it checks an
    // archive of the fixture writer.
    std::ofstream(folder / "write.py") << R"(import os, sys, zipfile
folder = sys.argv[1]
members = {
    'docs/readme.txt': b'hello zip ' * 300,
    'docs/raw.bin': bytes(range(256)) * 16,
    'Mixed/Case Name.TXT': b'spaces and case',
    'empty.txt': b'',
}
with zipfile.ZipFile(os.path.join(folder, 'python.zip'), 'w') as archive:
    archive.writestr(zipfile.ZipInfo('docs/'), b'')
    for name, data in members.items():
        info = zipfile.ZipInfo(name)
        info.compress_type = zipfile.ZIP_STORED if name.endswith('.bin') else zipfile.ZIP_DEFLATED
        info.comment = b'comment of ' + name.encode()
        archive.writestr(info, data)
    archive.comment = b'written by zipfile'
for name, data in members.items():
    path = os.path.join(folder, 'expected', name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    open(path, 'wb').write(data)
with zipfile.ZipFile(os.path.join(folder, 'fixture.zip')) as archive:
    sys.exit(1 if archive.testzip() is not None else 0)
)";
    // Has to exist before the script runs, as the script ends by testing this archive and exits
    // with 1 on a bad member, which fails the check on system().
    folder.Write("fixture.zip", SmallZip().Bytes());
    // The quotes keep a path with spaces in one piece for the shell.
    std::string command = std::string(python) + " '" + (folder / "write.py") + "' '" + folder.Path() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);

    FileSystem fileSystem;
    fileSystem.Init(16, folder / "temp");
    std::string path = folder / "python.zip";
    // The archive has an entry for docs/ itself, which is missing here because only files are
    // listed. The order ignores letter case.
    EXPECT_EQ(FilesBelow(fileSystem, path),
              (std::vector<std::string>{"docs/raw.bin", "docs/readme.txt", "empty.txt", "Mixed/Case Name.TXT"}));
    const char* names[] = {"docs/readme.txt", "docs/raw.bin", "Mixed/Case Name.TXT", "empty.txt"};
    for (const char* name : names) {
        std::vector<uint8_t> expected = ReadBytes(folder / "expected" + "/" + name);
        EXPECT_EQ(fileSystem.FileSize(path + "/" + name), expected.size()) << name;
        EXPECT_EQ(ReadMember(fileSystem, path + "/" + name), expected) << name;
    }
}

TEST(ZipDriver, ReadsTheArchivesOfGoTestsAsPythonDoes)
{
    const std::string goArchives = "/usr/share/go-1.19/src/archive/zip/testdata/";
    // Without these archives the test fails, whereas the one above is skipped when Python is
    // missing.
    ASSERT_TRUE(platform::IsFolder(goArchives)) << "scripts/packages.sh installs golang-1.19-src";
    // Written by many tools: a long archive comment, data descriptors, trailing junk, a
    // prefix before the archive, UTF-8 names, symbolic links, ZIP64 records.
    const char* archives[] = {
        "readme.zip", "test.zip", "dd.zip", "winxp.zip", "unix.zip", "crc32-not-streamed.zip",
        "go-with-datadesc-sig.zip", "test-trailing-junk.zip", "test-prefix.zip", "subdir.zip", "dupdir.zip",
        "symlink.zip", "time-7zip.zip", "time-infozip.zip", "time-osx.zip", "time-winrar.zip",
        "time-winzip.zip", "utf8-7zip.zip", "utf8-infozip.zip", "utf8-osx.zip", "utf8-winrar.zip",
        "zip64.zip", "zip64-2.zip",
    };
    TempFolder folder;
    // Python writes each file member's stored name (in hexadecimal) and its content.
    std::ofstream(folder / "expect.py") << R"(import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as archive:
    for index, info in enumerate(m for m in archive.infolist() if not m.is_dir()):
        raw = info.filename.encode('utf-8' if info.flag_bits & 0x800 else 'cp437')
        open(sys.argv[2] + '/' + str(index), 'wb').write(archive.read(info))
        print(raw.hex())
)";
    for (const char* name : archives) {
        // Each archive gets a folder of its own, since the script names the content files 0, 1, 2
        // and so on.
        std::string expected = folder / name;
        std::string command = "mkdir -p '" + expected + "' && python3 '" + (folder / "expect.py") + "' '" +
                              goArchives + name + "' '" + expected + "' > '" + expected + "/names'";
        ASSERT_EQ(std::system(command.c_str()), 0) << name;
        std::ifstream names(expected + "/names");
        FileSystem fileSystem;
        fileSystem.Init(16, folder / "temp");
        std::string hex;
        size_t index = 0;
        std::vector<std::string> members;
        // The script counts the members that are not folders and prints one line for each, so line
        // n belongs to the content in file n.
        for (; std::getline(names, hex); ++index) {
            std::string member;
            // Two digits make one byte, so 41 becomes A. Hexadecimal carries names that are not
            // UTF-8 unchanged through the text file; the script has already turned Python's
            // decoded names back into the bytes stored in the archive.
            for (size_t i = 0; i + 1 < hex.size(); i += 2)
                member += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
            EXPECT_EQ(ReadMember(fileSystem, goArchives + name + "/" + member),
                      ReadBytes(expected + "/" + std::to_string(index)))
                << name << ": " << member;
            members.push_back(member);
        }
        // With an empty list the loop above would check nothing and still pass.
        EXPECT_GT(index, 0u) << name;
        // Listed as stored, letter case and all.
        std::vector<std::string> listed = FilesBelow(fileSystem, goArchives + name);
        // The archive's order and the listing's order differ, so both are put into plain byte
        // order before they are compared.
        std::sort(listed.begin(), listed.end());
        std::sort(members.begin(), members.end());
        EXPECT_EQ(listed, members) << name;
    }
}

TEST(ZipDriver, MembersCodedInWaysNotReadAreListedAndSayWhyTheyDoNotRead)
{
    const char* python = "/usr/bin/python3";
    if (!platform::IsFile(python))
        GTEST_SKIP() << "no " << python;
    TempFolder folder;
    std::ofstream(folder / "write.py") << R"(import sys, zipfile
with zipfile.ZipFile(sys.argv[1], 'w') as archive:
    archive.writestr('plain.txt', b'plain', zipfile.ZIP_DEFLATED)
    archive.writestr('bzip2.txt', b'bzip2' * 100, zipfile.ZIP_BZIP2)
    archive.writestr('lzma.txt', b'lzma' * 100, zipfile.ZIP_LZMA)
)";
    std::string archive = folder / "methods.zip";
    std::string command = std::string(python) + " '" + (folder / "write.py") + "' '" + archive + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    // An encrypted member says so whatever its method.
    ZipWriter zip;
    zip.AddFile("secret.txt", Bytes("secret"));
    std::vector<MemberExtent> extents;
    std::vector<uint8_t> encrypted = zip.Bytes(&extents);
    // Only the flag is set and the data is left as it was, so the flag alone has to stop the
    // reading.
    encrypted[extents[0].recordBegin + CENTRAL_FLAGS] |= 1;
    std::string secret = folder.Write("secret.zip", encrypted);

    FileSystem fileSystem;
    fileSystem.Init(16, folder / "temp");
    EXPECT_EQ(FilesBelow(fileSystem, archive), (std::vector<std::string>{"bzip2.txt", "lzma.txt", "plain.txt"}));
    const struct {
        std::string path;
        const char* said;
    } cases[] = {
        {archive + "/plain.txt", ""},
        {archive + "/bzip2.txt", "its compression method 12 (bzip2) is not read"},
        {archive + "/lzma.txt", "its compression method 14 (LZMA) is not read"},
        {secret + "/secret.txt", "it is encrypted, which is not read"},
    };
    for (const auto& c : cases) {
        StreamedFile streamed = fileSystem.StreamFile(c.path, [](const uint8_t*, size_t) { return true; });
        // A member that cannot be read is still found; the damage text tells the reason.
        EXPECT_TRUE(streamed.found) << c.path;
        EXPECT_EQ(DamageOf(streamed), c.said) << c.path;
    }
    EXPECT_EQ(ReadMember(fileSystem, archive + "/plain.txt"), Bytes("plain"));
}

TEST(ZipDriver, Zip64RecordsPlaceTheDirectoryAndWidenTheMembersValues)
{
    // One member whose central header keeps its sizes in a ZIP64 field, and whose end record
    // leaves the directory's place to the ZIP64 end record.
    std::vector<uint8_t> zip64 = ReadBytes("/usr/share/go-1.19/src/archive/zip/testdata/zip64.zip");
    ASSERT_FALSE(zip64.empty()) << "scripts/packages.sh installs golang-1.19-src";
    // Gives the first match. A signature that does not occur gives the file's size, which the
    // check on record catches.
    auto offsetOf = [&zip64](const char* signature) {
        return static_cast<size_t>(std::search(zip64.begin(), zip64.end(), signature, signature + 4) - zip64.begin());
    };
    const size_t central = offsetOf("PK\x01\x02");
    const size_t record = offsetOf("PK\x06\x06");
    ASSERT_LT(record, zip64.size());
    // The offsets stored in the archive are not changed and are now all 100 too small, so the
    // reader has to work out the shift by itself.
    std::vector<uint8_t> prefixed(100, 0);
    prefixed.insert(prefixed.end(), zip64.begin(), zip64.end());
    std::vector<uint8_t> farDirectory = zip64;
    // The directory's offset fills bytes 48 to 55 of the ZIP64 end record. 1 << 32 is 4294967296,
    // the first value that 32 bits cannot hold.
    PutU64(farDirectory, record + 48, uint64_t{1} << 32);
    // The ZIP64 field follows the six-character name: its ID and size, then the two sizes.
    std::vector<uint8_t> hugeMember = zip64;
    // 46 fixed bytes, 6 of README and 4 of ID and size lead to the uncompressed size, which
    // becomes 5368709120. With its two 8-byte values the field takes 20 bytes, so the header has
    // 46 + 6 + 20 = 72, the directory size named in the message below.
    PutU64(hugeMember, central + 46 + 6 + 4, uint64_t{5} << 30);

    const ReasonCase cases[] = {
        {"as written", "zip64.zip", zip64, ""},
        {"after bytes before the archive", "prefixed.zip", prefixed, ""},
        {"a directory past 4 GiB", "far.zip", farDirectory,
         "a ZIP64 central directory at offset 4294967296 (72 bytes) lies past 4 GiB, which is not read"},
        {"a member of 5 GiB", "huge.zip", hugeMember,
         "the member README is left out: its 5368709120 bytes are 4 GiB or more, which is not read"},
    };
    ExpectReasons(CreateZipDriver, cases);
    PackFolder folder("prefixed.zip", prefixed);
    EXPECT_EQ(ReadMember(folder.fileSystem, folder.path + "/README"), Bytes("This small file is in ZIP64 format.\n"));

    // Damaged copies: the member's data, then its central header, then the ZIP64 end record,
    // the locator and the end record, which every member shares.
    MutationPlan plan;
    plan.fileName = "damaged64.zip";
    // This archive comes from no fixture writer, so its extent is given by hand: the header runs
    // from central to the ZIP64 end record, the data from 0 to central.
    plan.members = {{"README", central, record, 0, central}};
    plan.sharedBegin = record;
    plan.sharedEnd = zip64.size();
    // The least size the reader accepts: an end record of 22 bytes, a central header of 46 and one
    // character of name.
    plan.smallestFile = 69;
    plan.seed = 64;
    RunPackMutations(zip64, plan);
}

TEST(ZipDriver, DamagedCopiesNeverBreakTheReader)
{
    ZipWriter zip;
    zip.AddFolder("textures");
    zip.AddFile("textures/stone.txt", Prose(400), ZipMethod::Stored, "stone");
    zip.AddFile("textures/wood.txt", Prose(900));
    zip.AddFile("models/chair.mdl", Prose(300));
    zip.AddFile("readme.txt", Bytes("read me"), ZipMethod::Stored);
    zip.SetComment("end");
    MutationPlan plan;
    plan.fileName = "damaged.zip";
    std::vector<uint8_t> bytes = zip.Bytes(&plan.members);
    // The first entry is the textures folder, which has no content to compare.
    plan.members.erase(plan.members.begin());
    // The end record takes 22 bytes and its comment, end, another 3. Every member is found through
    // them.
    plan.sharedBegin = bytes.size() - 22 - 3;
    plan.sharedEnd = bytes.size();
    plan.seed = 29;
    RunPackMutations(bytes, plan);
}

TEST(ZipDriver, SaysWhyItRefusesAFileAndWhereItsDirectoryStops)
{
    std::vector<MemberExtent> extents;
    const std::vector<uint8_t> good = SmallZip().Bytes(&extents);
    // Serves the messages about changed copies too, as overwriting fields leaves the length alone.
    const std::string size = std::to_string(good.size());
    std::vector<uint8_t> noSignature = good;
    noSignature[extents[1].recordBegin] = 'X';
    // The last central header is gone; the end record still counts it.
    std::vector<uint8_t> cutDirectory = good;
    // The end record slides down to where the third header began. Its 22 bytes are fewer than the
    // 46 of a central header, so the reader runs out of file before it comes to compare a
    // signature.
    cutDirectory.erase(cutDirectory.begin() + static_cast<std::ptrdiff_t>(extents[2].recordBegin),
                       cutDirectory.begin() + static_cast<std::ptrdiff_t>(extents[2].recordEnd));
    std::vector<uint8_t> longName = good;
    // Both bytes of the length are set, which makes it 65535. The header itself is still whole, so
    // the message points to the name, 46 bytes further on.
    longName[extents[2].recordBegin + CENTRAL_NAME_LENGTH] = 0xFF;
    longName[extents[2].recordBegin + CENTRAL_NAME_LENGTH + 1] = 0xFF;
    std::vector<uint8_t> unfit = good;
    // Wood is deflated, and part of a compressed stream cannot stand for the member, so it is
    // dropped. Stone below is stored: it stays listed, with a warning that it runs past the end.
    PutU32(unfit, extents[1].recordBegin + CENTRAL_COMPRESSED_SIZE, 0x7FFFFFFF);
    std::vector<uint8_t> overlong = good;
    PutU32(overlong, extents[0].recordBegin + CENTRAL_COMPRESSED_SIZE, 0xC0000000);
    PutU32(overlong, extents[0].recordBegin + CENTRAL_UNCOMPRESSED_SIZE, 0xC0000000);
    // A folder entry has no data, and it must not be reported as a fault in a whole archive.
    ZipWriter withFolder = SmallZip();
    withFolder.AddFolder("empty");

    const std::string stopsAt2 = "the central directory stops at entry 2 of 3: no central header signature at offset " +
                                 std::to_string(extents[1].recordBegin);
    // The end record is shorter than a central header.
    const std::string stopsAt3 =
        "the central directory stops at entry 3 of 3: the file ends inside the central header at offset " +
        std::to_string(extents[2].recordBegin);
    const std::string nameCut =
        "the central directory stops at entry 3 of 3: the file ends inside the name at offset " +
        std::to_string(extents[2].recordBegin + CENTRAL_HEADER_SIZE);
    const std::string leftOut = "the member textures/wood.txt is left out: its 2147483647 compressed bytes after the "
                                "local header at offset " +
                                std::to_string(extents[1].dataBegin) + " run past the end of the file (" + size +
                                " bytes)";
    const std::string pastTheEnd =
        "the member textures/stone.txt (3221225472 bytes at offset 30) runs past the end of the file (" + size +
        " bytes)";
    const ReasonCase cases[] = {
        {"foreign bytes", "foreign.zip", Pattern(3000, 5), "no ZIP end record in the last 3000 bytes"},
        {"an archive of no members", "empty.zip", ZipWriter().Bytes(),
         "the file is 22 bytes, shorter than the 69 bytes of an end record and one central directory entry"},
        {"cut short", "half.zip", std::vector<uint8_t>(good.begin(), good.begin() + 200),
         "no ZIP end record in the last 200 bytes"},
        {"a central header without its signature", "signature.zip", noSignature, stopsAt2.c_str()},
        {"a directory cut mid-way", "cut.zip", cutDirectory, stopsAt3.c_str()},
        {"a name running past the end of the file", "name.zip", longName, nameCut.c_str()},
        {"compressed bytes the file cannot hold", "unfit.zip", unfit, leftOut.c_str()},
        {"a stored member longer than the file", "long.zip", overlong, pastTheEnd.c_str()},

        {"whole, with a folder entry", "whole.zip", withFolder.Bytes(), ""},
    };
    ExpectReasons(CreateZipDriver, cases);
}

TEST(ZipDriver, SymbolicLinksAreReadAsFilesHoldingTheirTarget)
{
    ZipWriter zip;
    zip.AddLink("Links/Up", "../target");
    zip.AddLink("Links/Deflated", "textures/stone/wall.vtf", ZipMethod::Deflated);
    // This member and the next are written as links; their headers are changed below so that they
    // no longer count as such.
    zip.AddLink("Links/Dos", "made on MS-DOS");
    zip.AddLink("Links/Plain.txt", "a regular file");
    zip.AddFile("Links/Unmarked.txt", Bytes("no mode"));
    std::vector<MemberExtent> extents;
    std::vector<uint8_t> bytes = zip.Bytes(&extents);
    // The mode's bits mean nothing when the archive was made on another system; a regular
    // file's mode made on Unix (0100644) is no link.
    bytes[extents[2].recordBegin + CENTRAL_MADE_BY_HOST] = 0;
    PutU32(bytes, extents[3].recordBegin + CENTRAL_EXTERNAL_ATTRIBUTES, 0100644u << 16);
    PackFolder pack("links.zip", bytes);
    const std::string goLinks = "/usr/share/go-1.19/src/archive/zip/testdata/symlink.zip";
    ASSERT_TRUE(platform::IsFile(goLinks)) << "scripts/packages.sh installs golang-1.19-src";

    // An empty target means that the member must be read as an ordinary file. The bytes are the
    // same either way, since a link's content is its target.
    const struct {
        std::string path;
        const char* content;
        const char* target;
    } cases[] = {
        {pack.path + "/Links/Up", "../target", "../target"},
        {pack.path + "/Links/Deflated", "textures/stone/wall.vtf", "textures/stone/wall.vtf"},
        {pack.path + "/Links/Dos", "made on MS-DOS", ""},
        {pack.path + "/Links/Plain.txt", "a regular file", ""},
        {pack.path + "/Links/Unmarked.txt", "no mode", ""},
        {goLinks + "/symlink", "../target", "../target"},
    };
    for (const auto& c : cases) {
        ReadOutcome read = Streamed(pack.fileSystem, c.path);
        EXPECT_EQ(read.bytes, Bytes(c.content)) << c.path;
        EXPECT_EQ(read.damage, "") << c.path;
        EXPECT_EQ(read.linkTarget, c.target) << c.path;
    }

    // A paste writes each link as a file holding its target and says so, without counting it
    // as failed.
    const std::string out = pack.path + ".out";
    // All five members count as copied, and only the two that are still links get a note. The
    // listing's order puts Deflated before Up, though it was added later.
    PastedArchive pasted = PasteArchive(pack.path, out, pack.path + ".temp");
    EXPECT_EQ(pasted.result.copied, 5u);
    EXPECT_EQ(pasted.result.failed, 0u);
    EXPECT_EQ(pasted.notes,
              (std::vector<std::string>{
                  "Links/Deflated: stored as a symbolic link to textures/stone/wall.vtf; written as a file",
                  "Links/Up: stored as a symbolic link to ../target; written as a file",
              }));
    // Looks at the path itself and does not follow it, so a link made by the paste would be
    // noticed.
    EXPECT_FALSE(std::filesystem::is_symlink(out + "/Links/Up"));
    EXPECT_EQ(ReadBytes(out + "/Links/Up"), Bytes("../target"));
}

TEST(ZipDriver, MembersWhoseDataOverlapsAnEarlierMembersAreRefused)
{
    // One stored member whose data holds another member's local header and data; the entry
    // of that other member is pointed there.
    auto nested = [](bool innerFirst) {
        ZipWriter inner;
        inner.AddFile("Inner.txt", Bytes("inside"), ZipMethod::Stored);
        std::vector<MemberExtent> innerExtents;
        std::vector<uint8_t> innerBytes = inner.Bytes(&innerExtents);
        // Cuts off the inner archive's directory and end record. What is left is a local header
        // with its name and data, 30 + 9 + 6 = 45 bytes, and this becomes the content of
        // Outer.bin.
        innerBytes.resize(innerExtents[0].dataEnd);
        ZipWriter zip;
        if (innerFirst)
            zip.AddFile("Inner.txt", Bytes("inside"), ZipMethod::Stored);
        zip.AddFile("Outer.bin", innerBytes, ZipMethod::Stored);
        if (!innerFirst)
            zip.AddFile("Inner.txt", Bytes("inside"), ZipMethod::Stored);
        std::vector<MemberExtent> extents;
        std::vector<uint8_t> bytes = zip.Bytes(&extents);
        // The extents follow the order of the Add calls, which innerFirst turns round.
        const MemberExtent& outer = extents[innerFirst ? 1 : 0];
        // Points the entry of Inner.txt to the start of Outer.bin's data, which is the inner local
        // header. With Outer.bin at the start of the file that is 0 + 30 + 9 = 39. The name and
        // the sizes in the entry match what lies there, so only the overlap can be held against
        // it.
        PutU32(bytes, extents[innerFirst ? 0 : 1].recordBegin + CENTRAL_LOCAL_OFFSET,
               static_cast<uint32_t>(outer.dataBegin + LOCAL_HEADER_SIZE + outer.name.size()));
        return bytes;
    };

    ZipWriter aliased;
    aliased.AddFile("Data/A.bin", Prose(2000));
    // An alias is a second directory entry for the local header of member 0. C.txt stands between
    // the two aliases to show that a refusal does not touch the members around it.
    aliased.AddAlias("Data/B.bin", 0);
    aliased.AddFile("Data/C.txt", Bytes("own bytes"));
    aliased.AddAlias("Data/D.bin", 0);

    // B's entry points into A's data and claims bytes up to C's: B is refused, and what a
    // refused member claims is no one's, so C stands.
    ZipWriter claimed;
    claimed.AddFile("A.bin", Prose(200), ZipMethod::Stored);
    claimed.AddFile("B.bin", Bytes("b"), ZipMethod::Stored);
    claimed.AddFile("C.txt", Bytes("c"), ZipMethod::Stored);
    std::vector<MemberExtent> claimedExtents;
    std::vector<uint8_t> claimedBytes = claimed.Bytes(&claimedExtents);
    // A's header is at 0 and its data runs from 35 to 234, so offset 100 lies inside it. Counted
    // from there, B's 300 bytes end beyond 400, past the place of C, whose header is at 235 + 36 =
    // 271.
    PutU32(claimedBytes, claimedExtents[1].recordBegin + CENTRAL_LOCAL_OFFSET,
           static_cast<uint32_t>(claimedExtents[0].dataBegin + 100));
    PutU32(claimedBytes, claimedExtents[1].recordBegin + CENTRAL_COMPRESSED_SIZE, 300);
    PutU32(claimedBytes, claimedExtents[1].recordBegin + CENTRAL_UNCOMPRESSED_SIZE, 300);

    // A stored member whose size runs to the end of the file takes the members after it.
    ZipWriter cut;
    cut.AddFile("Long.bin", Bytes("long"), ZipMethod::Stored);
    cut.AddFile("After.txt", Bytes("after"), ZipMethod::Stored);
    std::vector<MemberExtent> cutExtents;
    std::vector<uint8_t> cutBytes = cut.Bytes(&cutExtents);
    // Long.bin is cut to what the file holds, which takes in the header and data of After.txt. As
    // After.txt is listed later, it is the one refused.
    PutU32(cutBytes, cutExtents[0].recordBegin + CENTRAL_COMPRESSED_SIZE, 0xC0000000);
    PutU32(cutBytes, cutExtents[0].recordBegin + CENTRAL_UNCOMPRESSED_SIZE, 0xC0000000);

    struct Member {
        const char* name;
        // Left empty where only the lack of damage is checked, as for Outer.bin in the nested
        // case.
        std::vector<uint8_t> content; // of a member that reads
        const char* refusal;          // of one that does not
    };
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        std::vector<Member> members;
        const char* warning;
    } cases[] = {
        {"entries of one local header", aliased.Bytes(),
         {{"Data/A.bin", Prose(2000), ""},
          {"Data/B.bin", {}, "its data overlaps Data/A.bin: refused"},
          {"Data/C.txt", Bytes("own bytes"), ""},
          {"Data/D.bin", {}, "its data overlaps Data/A.bin: refused"}},
         "members whose data overlaps an earlier member's are refused: 2 of 4"},
        // The directory's order decides which of two is refused, as for unzip.
        {"a local header inside the data of a member listed before it", nested(false),
         {{"Outer.bin", {}, ""}, {"Inner.txt", {}, "its data overlaps Outer.bin: refused"}},
         "members whose data overlaps an earlier member's are refused: 1 of 2"},
        {"a local header inside the data of a member listed after it", nested(true),
         {{"Inner.txt", Bytes("inside"), ""}, {"Outer.bin", {}, "its data overlaps Inner.txt: refused"}},
         "members whose data overlaps an earlier member's are refused: 1 of 2"},
        {"bytes claimed by a refused member", claimedBytes,
         {{"A.bin", Prose(200), ""}, {"B.bin", {}, "its data overlaps A.bin: refused"}, {"C.txt", Bytes("c"), ""}},
         "members whose data overlaps an earlier member's are refused: 1 of 3"},
        {"a stored member running to the end of the file", cutBytes,
         {{"After.txt", {}, "its data overlaps Long.bin: refused"}},
         "the member Long.bin (3221225472 bytes at offset 30) runs past the end of the file"},
    };
    for (const auto& c : cases) {
        PackFolder pack("overlap.zip", c.bytes);
        ASSERT_TRUE(pack.fileSystem.MountPackFile(pack.path)) << c.what;
        // Only the beginning is compared, so the file size that ends some warnings need not be
        // worked out here.
        EXPECT_TRUE(pack.fileSystem.Mount(0).damage.FirstWarning().starts_with(c.warning))
            << c.what << ": " << pack.fileSystem.Mount(0).damage.FirstWarning();
        for (const Member& member : c.members) {
            std::string path = pack.path + "/" + member.name;
            ReadOutcome read = Streamed(pack.fileSystem, path);
            EXPECT_EQ(read.damage, member.refusal) << c.what << ": " << member.name;
            // A refused member must give nothing, whether it is streamed or read whole. One that
            // reads must give the same bytes both ways.
            if (*member.refusal != '\0') {
                EXPECT_EQ(read.bytes.size(), 0u) << c.what << ": " << member.name;
                EXPECT_EQ(pack.fileSystem.ReadWholeFile(path), nullptr) << c.what << ": " << member.name;
            } else if (!member.content.empty()) {
                EXPECT_EQ(read.bytes, member.content) << c.what << ": " << member.name;
                EXPECT_EQ(ReadMember(pack.fileSystem, path), member.content) << c.what << ": " << member.name;
            }
        }
    }

    // A paste names each refused member with the member it overlaps and counts it as failed.
    PackFolder pack("aliased.zip", aliased.Bytes());
    PastedArchive pasted = PasteArchive(pack.path, pack.path + ".out", pack.path + ".temp");
    // A.bin and C.txt are written. The two aliases count as failed, unlike the links in the test
    // above, whose notes come with a file that was written.
    EXPECT_EQ(pasted.result.copied, 2u);
    EXPECT_EQ(pasted.result.failed, 2u);
    EXPECT_EQ(pasted.notes, (std::vector<std::string>{
                                "Data/B.bin: its data overlaps Data/A.bin: refused (failed)",
                                "Data/D.bin: its data overlaps Data/A.bin: refused (failed)",
                            }));
}
