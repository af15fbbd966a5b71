/*
 * Tests the GCF driver on cache files that WriteGcf builds in memory. The GcfImage it returns
 * holds the bytes together with the offsets of the tables inside them, so a test can overwrite one
 * field by name before PackFolder writes the file. The FileSystem of that fixture then probes,
 * lists and reads the result. Two structures get most of the damage: the item tree, which decides
 * what is listed, and the chains of block entries and data blocks, which decide how much of a
 * member can be read. The mutation tests at the end damage copies of one small cache file.
 */
#include "tests/vfs/pack_test_support.h"
#include "tools/fixtures/gcf_writer.h"
#include "tools/fixtures/zip_writer.h"
#include "vfs/canonical_name.h"
#include "vfs/drivers/drivers.h"
#include "vfs/file_system.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

TEST(GcfDriver, ListsTheItemTreeAndReadsMembers)
{
    PackFolder fixture;
    GcfOptions options;
    options.blockSize = 256;
    // Neither of these folders shows up in the listings below, nor does empty.txt: the driver
    // mounts only files with data, and a folder is seen only through a file beneath it.
    options.emptyFolders = {"logs", "cfg/unused"};
    std::vector<GcfMember> members = {{"readme.txt", Bytes("Read me.\n")},
                                      {"cfg/server.cfg", Bytes("hostname x\n")},
                                      {"cfg/sub/deep.txt", Pattern(700, 3)},
                                      {"empty.txt", {}}};
    std::string pack = fixture.Write("cache.gcf", WriteGcf(members, options).bytes);
    FileSystem& fileSystem = fixture.fileSystem;

    EXPECT_EQ(ListNames(fileSystem, pack), (std::vector<std::string>{"cfg/", "readme.txt"}));
    EXPECT_EQ(ListNames(fileSystem, pack + "/cfg"), (std::vector<std::string>{"server.cfg", "sub/"}));
    // Lookups ignore case, and the read two lines down shows that backslashes separate folders as
    // well as slashes do.
    EXPECT_EQ(ListNames(fileSystem, pack + "/CFG/Sub"), (std::vector<std::string>{"deep.txt"}));
    EXPECT_EQ(ReadMember(fileSystem, pack + "/readme.txt"), Bytes("Read me.\n"));
    EXPECT_EQ(ReadMember(fileSystem, pack + "\\cfg\\server.cfg"), Bytes("hostname x\n"));
    // 700 bytes in blocks of 256 fill two blocks and 188 bytes of a third, so the read has to
    // follow the chain and stop inside the last block.
    EXPECT_EQ(ReadMember(fileSystem, pack + "/cfg/sub/deep.txt"), Pattern(700, 3));
    EXPECT_EQ(fileSystem.FileSize(pack + "/cfg/sub/deep.txt"), 700u);
    // A file of size 0 has no entry at all, so looking it up gives nothing rather than an entry of
    // size 0.
    EXPECT_FALSE(fileSystem.ResolveEntry(pack + "/empty.txt"));
}

TEST(GcfDriver, ReadsBlockChainsInChainOrder)
{
    struct Case {
        const char* name;
        // The number of data blocks one block entry covers; 0 puts the whole member under a single
        // entry.
        uint32_t blocksPerEntry;
        bool scatter;
        size_t size;
    };
    // Blocks of 256 bytes; the second member's blocks lie between the first one's.
    const Case cases[] = {
        {"one block entry of two and a half blocks, in order", 0, false, 640},
        {"one block entry of two and a half blocks, scattered", 0, true, 640},
        {"block entries of two blocks with file data offsets, scattered", 2, true, 256 * 7 + 13},
        {"block entries of one block, scattered", 1, true, 1000},
        {"whole blocks only", 1, false, 1024},
        {"less than a block", 0, true, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PackFolder fixture;
        GcfOptions options;
        options.blockSize = 256;
        options.blocksPerEntry = c.blocksPerEntry;
        options.scatter = c.scatter;
        GcfImage image = WriteGcf(
            {{"a.bin", Pattern(c.size, 1)}, {"b.bin", Pattern(300, 2)}, {"c.bin", Pattern(c.size, 3)}}, options);
        // Later block entries start inside the member, where their file data offset says.
        const std::vector<uint32_t>& chain = image.memberBlockEntries[0];
        // With two blocks of 256 bytes per entry, the 1805-byte member takes 8 blocks and 4
        // entries, at offsets 0, 512, 1024 and 1536. With 0 blocks per entry the formula gives 0,
        // which is right because the chain then has one entry.
        for (size_t i = 0; i < chain.size(); ++i)
            EXPECT_EQ(image.U32At(image.BlockEntryField(chain[i], GCF_FIELD_BLOCK_ENTRY_DATA_OFFSET)),
                      i * options.blocksPerEntry * options.blockSize);
        std::string pack = fixture.Write("cache.gcf", image.bytes);
        // The members use different seeds, so a block taken from a neighbour would show up as
        // wrong bytes.
        EXPECT_EQ(ReadMember(fixture.fileSystem, pack + "/a.bin"), Pattern(c.size, 1));
        EXPECT_EQ(ReadMember(fixture.fileSystem, pack + "/b.bin"), Pattern(300, 2));
        EXPECT_EQ(ReadMember(fixture.fileSystem, pack + "/c.bin"), Pattern(c.size, 3));
    }
}

TEST(GcfDriver, ReadWithASmallerMaximumStopsThere)
{
    PackFolder fixture;
    GcfOptions options;
    options.blockSize = 256;
    options.blocksPerEntry = 1;
    options.scatter = true;
    std::string pack = fixture.Write("cache.gcf", WriteGcf({{"a.bin", Pattern(640, 1)}}, options).bytes);
    const std::vector<uint8_t> expected = Pattern(640, 1);
    // The 640 bytes lie in three scattered blocks, each with its own entry. The maxima stop inside
    // the first block (1, 100), exactly at its end (256), inside the second (300) and one byte
    // before the end of the member (639).
    for (uint32_t maximum : {1u, 100u, 256u, 300u, 639u}) {
        SCOPED_TRACE(maximum);
        ExpectReadStopsAtTheMaximum(fixture.fileSystem, pack + "/a.bin", expected, maximum);
    }
}

TEST(GcfDriver, TakesOnlyVersionSixCacheFilesNamedGcf)
{
    PackFolder fixture;
    GcfImage good = WriteGcf({{"readme.txt", Bytes("x")}});
    GcfImage older = good;
    // The version is the 32-bit number at byte 8. The copy differs from the good file in nothing
    // else.
    older.PutU32At(8, 5);
    EXPECT_EQ(fixture.fileSystem.ProbeDriver(fixture.Write("good.gcf", good.bytes)), DriverIndexOfIcon("DirGCF"));
    // The content is valid here, so the refusal can only come from the file name.
    EXPECT_EQ(fixture.fileSystem.ProbeDriver(fixture.Write("named.bin", good.bytes)), -1);
    std::string olderPath = fixture.Write("older.gcf", older.bytes);
    EXPECT_EQ(fixture.fileSystem.ProbeDriver(olderPath), -1);
    // An unsupported version is not mounted either: the member is present in the bytes but reads
    // as nothing.
    EXPECT_TRUE(ReadMember(fixture.fileSystem, olderPath + "/readme.txt").empty());
}

// Damage to a link or a name offset ends the walk over the tree, and the members found so far
// stay. An item whose own flags, size or map entry are unusable is passed over and the walk goes
// on. A table that does not fit in the file leaves the whole listing empty.
TEST(GcfDriver, DamagedDirectoriesKeepTheMembersReadBeforeTheDamage)
{
    struct Case {
        const char* name;
        std::function<void(GcfImage&)> damage;
        std::vector<std::string> listed;
    };
    const std::vector<GcfMember> members = {{"a.txt", Bytes("aaa")},     {"b.txt", Bytes("bbbb")},
                                            {"c.txt", Bytes("cc")},      {"f/x.txt", Bytes("xx")},
                                            {"f/y.txt", Bytes("yyyyy")}, {"f/g/z.txt", Bytes("z")}};
    // Resolves a path to the position of one field of its item, so the cases below do not depend
    // on the order in which the writer numbers the items.
    auto item = [](GcfImage& image, const char* path, GcfField field) {
        return image.ItemField(image.ItemIndex(path), field);
    };
    // The directory map has one 32-bit number per item, at the item's own index, which leads to
    // the item's first block entry.
    auto mapEntry = [](GcfImage& image, const char* path) {
        return image.directoryMapOffset + size_t{image.ItemIndex(path)} * 4;
    };
    // The last child of the root is "f", and the last child of "f" is "g". Sending either one's
    // next link back to an item already visited therefore loses no members; the walk only has to
    // notice the repeat and end. Redirecting the first-child link of "f" does cost everything
    // beneath it.
    const std::vector<Case> cases = {
        {"intact", [](GcfImage&) {}, {"A.TXT", "B.TXT", "C.TXT", "F\\G\\Z.TXT", "F\\X.TXT", "F\\Y.TXT"}},
        {"sibling next links form a cycle",
         [&](GcfImage& image) { image.PutU32At(item(image, "f", GCF_FIELD_ITEM_NEXT), image.ItemIndex("a.txt")); },
         {"A.TXT", "B.TXT", "C.TXT", "F\\G\\Z.TXT", "F\\X.TXT", "F\\Y.TXT"}},
        {"a child's next link leads back to its folder",
         [&](GcfImage& image) { image.PutU32At(item(image, "f\\g", GCF_FIELD_ITEM_NEXT), image.ItemIndex("f")); },
         {"A.TXT", "B.TXT", "C.TXT", "F\\G\\Z.TXT", "F\\X.TXT", "F\\Y.TXT"}},
        {"a folder is its own first child",
         [&](GcfImage& image) { image.PutU32At(item(image, "f", GCF_FIELD_ITEM_FIRST), image.ItemIndex("f")); },
         {"A.TXT", "B.TXT", "C.TXT"}},
        {"a folder's first child is the root",
         [&](GcfImage& image) { image.PutU32At(item(image, "f\\g", GCF_FIELD_ITEM_FIRST), 0); },
         {"A.TXT", "B.TXT", "C.TXT", "F\\X.TXT", "F\\Y.TXT"}},
        {"next index past the item table",
         [&](GcfImage& image) { image.PutU32At(item(image, "a.txt", GCF_FIELD_ITEM_NEXT), 0x7FFFFFFF); },
         {"A.TXT"}},
        {"name offset past the names",
         [&](GcfImage& image) { image.PutU32At(item(image, "b.txt", GCF_FIELD_ITEM_NAME_OFFSET), 0xFFFFFF); },
         {"A.TXT"}},
        {"a file item without flags is an empty folder",
         [&](GcfImage& image) { image.PutU32At(item(image, "b.txt", GCF_FIELD_ITEM_FLAGS), 0); },
         {"A.TXT", "C.TXT", "F\\G\\Z.TXT", "F\\X.TXT", "F\\Y.TXT"}},
        {"an item larger than the cache file",
         [&](GcfImage& image) { image.PutU32At(item(image, "b.txt", GCF_FIELD_ITEM_SIZE), 0xC0000000); },
         {"A.TXT", "C.TXT", "F\\G\\Z.TXT", "F\\X.TXT", "F\\Y.TXT"}},
        {"directory map entry past the block entries",
         [&](GcfImage& image) { image.PutU32At(mapEntry(image, "c.txt"), 0x7FFFFFFF); },
         {"A.TXT", "B.TXT", "F\\G\\Z.TXT", "F\\X.TXT", "F\\Y.TXT"}},
        {"item count past the file",
         [](GcfImage& image) {
             // A count this large must be checked against the file's length before a table is read
             // or allocated for it.
             image.PutU32At(image.directoryHeaderOffset + GCF_FIELD_DIRECTORY_ITEM_COUNT, 0xFFFFFFFF);
         },
         {}},
        {"name size past the file",
         [](GcfImage& image) {
             image.PutU32At(image.directoryHeaderOffset + GCF_FIELD_DIRECTORY_NAME_SIZE, 0x7FFFFFFF);
         },
         {}},
        {"block entry count past the file", [](GcfImage& image) { image.PutU32At(44, 0x40000000); }, {}},
        {"fragmentation map count past the file",
         [](GcfImage& image) { image.PutU32At(image.fragmentationMapOffset - 16, 0xFFFFFFFF); },
         {}},
        {"block size 0",
         [](GcfImage& image) { image.PutU32At(image.dataBlockHeaderOffset + GCF_FIELD_DATA_BLOCK_SIZE, 0); },
         {}},
        {"cut inside the directory", [](GcfImage& image) { image.bytes.resize(image.itemsOffset + 30); }, {}},
    };
    // Keyed by canonical name, as that is the form MountedNames returns: "f/g/z.txt" is found
    // under "F\G\Z.TXT".
    std::map<std::string, std::vector<uint8_t>> contents;
    for (const GcfMember& member : members)
        contents[CanonicalName(member.path)] = member.data;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PackFolder fixture;
        // The image is built anew for each case because the damage is done in place.
        GcfImage image = WriteGcf(members);
        c.damage(image);
        std::string pack = fixture.Write("cache.gcf", image.bytes);
        EXPECT_EQ(MountedNames(fixture.fileSystem, pack), c.listed);
        for (const std::string& name : c.listed)
            EXPECT_EQ(ReadMember(fixture.fileSystem, pack + "/" + name), contents[name]) << name;
    }
}

TEST(GcfDriver, RefusalsAndDamageSayWhereAndWhy)
{
    const GcfImage good = WriteGcf({{"a.txt", Bytes("aaa")}, {"f/x.txt", Bytes("xx")}, {"f/y.txt", Bytes("yyyyy")}});
    // Copies the good image and changes one 32-bit field, so a message can be traced to a single
    // cause.
    auto changed = [&](size_t at, uint32_t value) {
        GcfImage image = good;
        image.PutU32At(at, value);
        return image.bytes;
    };
    // Offsets are taken from the good image. They hold for the changed copies too, because
    // overwriting a field moves nothing.
    auto item = [&](const char* path, GcfField field) { return good.ItemField(good.ItemIndex(path), field); };
    std::vector<uint8_t> cut = good.bytes;
    // The file now ends 30 bytes into the item table, after the header and the tables before it.
    cut.resize(good.itemsOffset + 30);
    // The texts are put together from the image's own item numbers, which are the writer's choice.
    // They are kept in named strings because the pointers from c_str() must stay valid until
    // ExpectReasons has run.
    const std::string atF = "the item tree is cut at item " + std::to_string(good.ItemIndex("f"));
    const std::string linkedTwice = atF + ": it is linked a second time";
    const std::string namePastNames = atF + ": its name offset 16777215 lies past the";
    const std::string tooLarge =
        "item " + std::to_string(good.ItemIndex("a.txt")) + " is left out: its size 3221225472";
    // For the block entry count, 0x40000000 entries of 28 bytes come to 30064771072 bytes, more
    // than 32 bits can hold, so the length must be worked out in 64 bits or it would wrap to a
    // small value and pass. Byte 76 is where the entries start: the 44-byte header plus 32 bytes.
    const ReasonCase cases[] = {
        {"bytes of another kind", "cache.gcf", Pattern(100, 1), "no GCF header at the start"},
        {"shorter than the header", "cache.gcf", std::vector<uint8_t>(good.bytes.begin(), good.bytes.begin() + 43),
         "the file is 43 bytes, shorter than the 44-byte header"},
        {"version 5", "cache.gcf", changed(8, 5), "GCF version 5 is not read (6 is)"},
        {"block entry count past the file", "cache.gcf", changed(44, 0x40000000),
         "the file ends inside the block entries: 30064771072 bytes at byte 76"},
        {"cut inside the directory items", "cache.gcf", cut, "the file ends inside the directory items"},
        {"block size 0", "cache.gcf", changed(good.dataBlockHeaderOffset + GCF_FIELD_DATA_BLOCK_SIZE, 0),
         "the data block header gives a block size of 0"},
        {"next index past the item table", "cache.gcf", changed(item("a.txt", GCF_FIELD_ITEM_NEXT), 0x7FFFFFFF),
         "the item tree is cut at item 2147483647: it lies past the"},
        {"a folder is its own first child", "cache.gcf", changed(item("f", GCF_FIELD_ITEM_FIRST), good.ItemIndex("f")),
         linkedTwice.c_str()},
        {"name offset past the names", "cache.gcf", changed(item("f", GCF_FIELD_ITEM_NAME_OFFSET), 0xFFFFFF),
         namePastNames.c_str()},
        {"an item larger than the cache file", "cache.gcf", changed(item("a.txt", GCF_FIELD_ITEM_SIZE), 0xC0000000),
         tooLarge.c_str()},
        {"whole", "cache.gcf", good.bytes, ""},
    };
    ExpectReasons(CreateGcfDriver, cases);
}

TEST(GcfDriver, PathsLongerThanAPathBufferAreLeftOut)
{
    // "top" has 3 characters and "/d" adds 2 at a time, so the loop ends at 241; with "/in.txt"
    // the path is 248 long and still fits.
    std::string fits = "top";
    while (fits.size() < 240)
        fits += "/d";
    // Grows from the same folder to 301 characters, 309 with "/out.txt". The long branch thus
    // hangs below the folder that holds in.txt, and leaving it out must not take in.txt along.
    std::string tooLong = fits;
    while (tooLong.size() < 300)
        tooLong += "/e";
    PackFolder fixture;
    std::string pack = fixture.Write(
        "cache.gcf",
        WriteGcf({{"a.txt", Bytes("a")}, {fits + "/in.txt", Bytes("in")}, {tooLong + "/out.txt", Bytes("out")}}).bytes);
    EXPECT_EQ(MountedNames(fixture.fileSystem, pack),
              (std::vector<std::string>{"A.TXT", CanonicalName(fits + "/in.txt")}));
    EXPECT_EQ(ReadMember(fixture.fileSystem, pack + "/" + fits + "/in.txt"), Bytes("in"));
}

// A broken chain is not a failed read: the bytes gathered before the break are returned, and
// bytesRead says how many that is.
TEST(GcfDriver, DamagedBlockChainsEndTheRead)
{
    struct Case {
        const char* name;
        std::function<void(GcfImage&)> damage;
        size_t bytesRead;
    };
    // a.bin: two block entries of two blocks of 256 bytes each, blocks 0..3 in order.
    auto entry = [](GcfImage& image, size_t i, GcfField field) {
        return image.BlockEntryField(image.memberBlockEntries[0][i], field);
    };
    // A bad link between block entries costs everything after the current entry, so 512 bytes
    // remain. A bad link between data blocks counts in steps of 256: with the link of block 2
    // broken, the first entry gives 512 and block 2 another 256, 768 in all.
    const std::vector<Case> cases = {
        {"intact", [](GcfImage&) {}, 1024},
        {"a block entry links to itself",
         [&](GcfImage& image) {
             // Entry 0 has already given its 512 bytes when the link leads back to it. Following
             // it again would repeat data or never end.
             image.PutU32At(entry(image, 0, GCF_FIELD_BLOCK_ENTRY_NEXT), image.memberBlockEntries[0][0]);
         },
         512},
        {"data blocks link in a cycle",
         [&](GcfImage& image) {
             // The first entry normally ends after its two blocks and would never follow the link
             // of block 1. Claiming 1024 bytes makes it ask for a third block, and the link then
             // leads back to block 0.
             image.PutU32At(entry(image, 0, GCF_FIELD_BLOCK_ENTRY_DATA_SIZE), 1024);
             image.PutU32At(image.FragmentationEntry(1), 0);
         },
         512},
        {"a data block links to itself",
         [&](GcfImage& image) {
             image.PutU32At(entry(image, 0, GCF_FIELD_BLOCK_ENTRY_DATA_SIZE), 1024);
             // Block 0 names itself as its successor, so only its own 256 bytes are read.
             image.PutU32At(image.FragmentationEntry(0), 0);
         },
         256},
        {"next block entry past the table",
         [&](GcfImage& image) { image.PutU32At(entry(image, 0, GCF_FIELD_BLOCK_ENTRY_NEXT), 0x7FFFFFFF); }, 512},
        {"first data block past the data block count",
         [&](GcfImage& image) { image.PutU32At(entry(image, 1, GCF_FIELD_BLOCK_ENTRY_FIRST_BLOCK), 0x7FFFFFFF); }, 512},
        {"fragmentation map entry past the map",
         [&](GcfImage& image) { image.PutU32At(image.FragmentationEntry(2), 0x7FFFFFFF); }, 768},
        {"first block offset past the end of the file",
         [](GcfImage& image) {
             // The data area now starts beyond the end of the file. The member is still listed,
             // but not one byte of it can be read.
             image.PutU32At(image.dataBlockHeaderOffset + GCF_FIELD_DATA_FIRST_BLOCK_OFFSET, 0xFFFFFF00);
         },
         0},
        {"file cut inside the third block", [](GcfImage& image) { image.bytes.resize(image.firstBlockOffset + 600); },
         600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PackFolder fixture;
        GcfOptions options;
        options.blockSize = 256;
        options.blocksPerEntry = 2;
        // pad.bin adds 16 blocks after the four of a.bin, so the tables hold more than the chain
        // being damaged.
        GcfImage image = WriteGcf({{"a.bin", Pattern(1024, 1)}, {"pad.bin", Pattern(4096, 2)}}, options);
        c.damage(image);
        std::string pack = fixture.Write("cache.gcf", image.bytes);
        std::vector<uint8_t> expected = Pattern(1024, 1);
        // Shortening the pattern leaves its first bytes, so the data before the break must be
        // right in content as well as in length. In the last case that is two full blocks and 88
        // bytes of the third, 600 in all.
        expected.resize(c.bytesRead);
        EXPECT_EQ(ReadMember(fixture.fileSystem, pack + "/a.bin"), expected);
    }
}

// One path runs through both archives: the part up to extra.zip is resolved in the cache file and
// the rest inside the ZIP. The inner archive is listed like a folder.
TEST(GcfDriver, ZipArchiveInsideACacheFileIsListedAndRead)
{
    ZipWriter zip;
    zip.AddFile("docs/inside.txt", Bytes("inside the zip\n"));
    // This member is written without compression, while the other one uses the writer's default
    // method.
    zip.AddFile("top.txt", Bytes("top"), ZipMethod::Stored);
    PackFolder fixture;
    GcfOptions options;
    options.blockSize = 256;
    options.scatter = true;
    std::string pack = fixture.Write("cache.gcf", WriteGcf({{"resource/extra.zip", zip.Bytes()}}, options).bytes);
    EXPECT_EQ(ListNames(fixture.fileSystem, pack + "/resource/extra.zip"),
              (std::vector<std::string>{"docs/", "top.txt"}));
    EXPECT_EQ(ReadMember(fixture.fileSystem, pack + "/resource/extra.zip/docs/inside.txt"), Bytes("inside the zip\n"));
}

namespace {

// Small blocks give even short members real chains: the 700 bytes of deep.bin need 6 blocks under
// 3 entries, and the 300 bytes of wind.raw need 3 blocks under 2 entries. Scattering them makes
// the links matter, since the blocks do not simply follow one another.
GcfImage MutationFixture()
{
    GcfOptions options;
    options.blockSize = 128;
    options.blocksPerEntry = 2;
    options.scatter = true;
    options.emptyFolders = {"logs"};
    return WriteGcf({{"readme.txt", Bytes("Read me.\n")},
                     {"cfg/server.cfg", Bytes("hostname x\n")},
                     {"cfg/sub/deep.bin", Pattern(700, 3)},
                     {"sound/wind.raw", Pattern(300, 4)}},
                    options);
}

} // namespace

// Every byte before the data blocks can change what any member reads.
TEST(GcfDriverMutations, DamagedCopiesMountAndReadSafely)
{
    // The plan takes its member extents and the end of the shared range from this same image, so
    // they match the bytes that are mutated.
    GcfImage image = MutationFixture();
    MutationPlan plan;
    plan.fileName = "damaged.gcf";
    plan.members = image.extents;
    plan.sharedBegin = 0;
    plan.sharedEnd = image.firstBlockOffset;
    // A fixed seed, different from the one in the next test.
    plan.seed = 0x6CF;
    RunPackMutations(image.bytes, plan);
}

TEST(GcfDriverMutations, NoMemberClaimsMoreThanTheFileHolds)
{
    const std::vector<uint8_t> original = MutationFixture().bytes;
    auto check = [](const std::vector<uint8_t>& damaged, FileSystem& fileSystem, const std::string&) {
        // Blocks hold plain data, so a member cannot be larger than the file around it, and no
        // allowance for compression is needed. A failed ASSERT leaves only this lambda, not the
        // test itself.
        for (const PackEntry& entry : fileSystem.Mount(0).entries)
            ASSERT_LE(entry.size, damaged.size()) << entry.name.View();
    };
    ForEachMountedMutation(original, "damaged.gcf", 2000, 0x6D0, check);
}
