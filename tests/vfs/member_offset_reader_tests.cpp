#include "tests/vfs/pack_test_support.h"
#include "tools/fixtures/bsa_writer.h"
#include "tools/fixtures/deflate.h"
#include "tools/fixtures/g3_pak_writer.h"
#include "tools/fixtures/gcf_writer.h"
#include "tools/fixtures/zip_writer.h"
#include "vfs/member_offset_reader.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Bytes that differ at every offset within 251 and from one mebibyte to the next, so that a
// read from the wrong place shows, and that deflate packs a thousandfold.
uint8_t PatternByte(uint64_t offset)
{
    return static_cast<uint8_t>((offset % 251) ^ (offset >> 20));
}

std::vector<uint8_t> Pattern(uint64_t from, size_t count)
{
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = PatternByte(from + i);
    return bytes;
}

// Bytes of sixteen values in no order, which Huffman blocks code in a few bits each, so that
// block edges fall inside bytes.
std::vector<uint8_t> Scattered(size_t count)
{
    std::vector<uint8_t> bytes(count);
    uint32_t state = 12345;
    for (uint8_t& byte : bytes) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<uint8_t>('a' + (state >> 28));
    }
    return bytes;
}

struct MountedMember {
    PackFolder folder;
    std::shared_ptr<const MountSlot> slot;
    uint32_t index = 0;
};

// The pack file written and mounted, and the place of its member of that name.
std::unique_ptr<MountedMember> Mount(const std::string& fileName, const std::vector<uint8_t>& bytes,
                                     const std::string& member)
{
    auto mounted = std::make_unique<MountedMember>();
    std::string path = mounted->folder.Write(fileName, bytes);
    EXPECT_TRUE(mounted->folder.fileSystem.MountPackFile(path)) << fileName;
    mounted->slot = mounted->folder.fileSystem.MountedPack(path);
    PackEntry* entry = mounted->folder.fileSystem.ResolveEntry(path + "/" + member);
    EXPECT_NE(entry, nullptr) << member;
    if (mounted->slot != nullptr && entry != nullptr)
        mounted->index = static_cast<uint32_t>(entry - mounted->slot->entries.data());
    return mounted;
}

std::vector<uint8_t> ReadRange(MemberOffsetReader& reader, uint64_t offset, uint32_t count, OffsetRead* read = nullptr)
{
    std::vector<uint8_t> bytes(count);
    OffsetRead got = reader.Read(offset, bytes.data(), count);
    bytes.resize(got.count);
    if (read != nullptr)
        *read = got;
    return bytes;
}

std::vector<uint8_t> Slice(const std::vector<uint8_t>& data, uint64_t offset, uint32_t count)
{
    uint64_t end = std::min<uint64_t>(data.size(), offset + count);
    return {data.begin() + static_cast<ptrdiff_t>(offset), data.begin() + static_cast<ptrdiff_t>(end)};
}

struct FormatCase {
    const char* what;
    const char* fileName;
    std::vector<uint8_t> (*write)(const std::vector<uint8_t>& data);
};

std::vector<uint8_t> DeflatedZip(const std::vector<uint8_t>& data)
{
    ZipWriter zip;
    zip.AddFile("dir/Member.bin", data, ZipMethod::Deflated);
    return zip.Bytes();
}

std::vector<uint8_t> StoredZip(const std::vector<uint8_t>& data)
{
    ZipWriter zip;
    zip.AddFile("dir/Member.bin", data, ZipMethod::Stored);
    return zip.Bytes();
}

std::vector<uint8_t> CompressedBsa(const std::vector<uint8_t>& data)
{
    BsaWriter bsa(BSA_ARCHIVE_FLAG_COMPRESSED);
    bsa.Add("dir", "member.bin", data);
    return bsa.Bytes();
}

std::vector<uint8_t> CompressedG3(const std::vector<uint8_t>& data)
{
    return WriteG3Pak({{"dir/member.bin", data, true}});
}

// GCF members are read through their driver's own stream.
std::vector<uint8_t> Gcf(const std::vector<uint8_t>& data)
{
    return WriteGcf({{"dir/member.bin", data}}).bytes;
}

const FormatCase FORMATS[] = {
    {"ZIP, deflated", "a.zip", DeflatedZip},
    {"ZIP, stored", "a.zip", StoredZip},
    {"BSA, zlib", "a.bsa", CompressedBsa},
    {"Gothic 3, zlib", "a.pak", CompressedG3},
    {"GCF, blocks", "a.gcf", Gcf},
};

// Reads in an order that goes back and forth: ranges that cross the restart points' edges,
// the end first, the start after it, one byte, and a range past the end.
struct RangeCase {
    uint64_t offset;
    uint32_t count;
};

constexpr RangeCase RANGES[] = {
    {3000000, 4096},  {0, 100},        {1048000, 2000},  {2097100, 300000}, {5, 1},
    {2999999, 10},    {1500000, 70000}, {65535, 131073}, {2900000, 1000000}, {4000000, 10},
};

TEST(MemberOffsetReaderTest, ReadsEveryRangeOfEveryFormatAsTheMemberHoldsIt)
{
    const std::vector<uint8_t> data = Scattered(3004096);
    for (const FormatCase& format : FORMATS) {
        SCOPED_TRACE(format.what);
        std::unique_ptr<MountedMember> mounted = Mount(format.fileName, format.write(data), "dir/member.bin");
        ASSERT_NE(mounted->slot, nullptr);
        MemberOffsetReader reader(mounted->slot, mounted->index);
        EXPECT_EQ(reader.Size(), data.size());
        for (const RangeCase& range : RANGES) {
            OffsetRead read;
            EXPECT_EQ(ReadRange(reader, range.offset, range.count, &read), Slice(data, std::min<uint64_t>(range.offset, data.size()), range.count))
                << range.offset << " +" << range.count;
            EXPECT_FALSE(read.damaged) << read.damage;
        }
    }
}

// Many threads read one member at once, each its own ranges.
TEST(MemberOffsetReaderTest, ThreadsReadOneMemberAtOnce)
{
    const std::vector<uint8_t> data = Scattered(3004096);
    std::unique_ptr<MountedMember> mounted = Mount("a.zip", DeflatedZip(data), "dir/member.bin");
    ASSERT_NE(mounted->slot, nullptr);
    MemberOffsetReader reader(mounted->slot, mounted->index);
    constexpr int THREADS = 8;
    std::vector<int> wrong(THREADS, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
        threads.emplace_back([&, t] {
            for (uint64_t offset = static_cast<uint64_t>(t) * 131072; offset < data.size(); offset += THREADS * 131072)
                wrong[t] += ReadRange(reader, offset, 131072) != Slice(data, offset, 131072);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong, std::vector<int>(THREADS, 0));
}

// A deflated member of this size read at its end holds a few restart windows, not the member.
constexpr uint64_t LARGE_MEMBER = 512ull * 1024 * 1024;
constexpr size_t RETAINED_MOST = 4 * 1024 * 1024;

// The member's raw deflate stream, written a mebibyte at a time.
std::vector<uint8_t> DeflateLarge(uint32_t& crc)
{
    z_stream stream{};
    deflateInit2(&stream, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    std::vector<uint8_t> compressed;
    std::vector<uint8_t> out(1 << 16);
    crc = 0;
    for (uint64_t from = 0; from < LARGE_MEMBER; from += 1 << 20) {
        std::vector<uint8_t> chunk = Pattern(from, 1 << 20);
        crc = static_cast<uint32_t>(crc32(crc, chunk.data(), static_cast<uInt>(chunk.size())));
        stream.next_in = chunk.data();
        stream.avail_in = static_cast<uInt>(chunk.size());
        int flush = from + (1 << 20) == LARGE_MEMBER ? Z_FINISH : Z_NO_FLUSH;
        do {
            stream.next_out = out.data();
            stream.avail_out = static_cast<uInt>(out.size());
            deflate(&stream, flush);
            compressed.insert(compressed.end(), out.data(), out.data() + out.size() - stream.avail_out);
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    return compressed;
}

TEST(MemberOffsetReaderTest, TheEndOfALargeDeflatedMemberReadsWithBoundedMemory)
{
    uint32_t crc = 0;
    std::vector<uint8_t> stream = DeflateLarge(crc);
    PackFolder folder;
    std::string path = folder.folder / "large.zip";
    {
        std::ofstream out(path, std::ios::binary);
        ZipStream zip(out);
        zip.Add("large.bin", ZipMethod::Deflated, stream, crc, static_cast<uint32_t>(LARGE_MEMBER));
        ASSERT_TRUE(zip.Finish());
    }
    stream = {};
    ASSERT_TRUE(folder.fileSystem.MountPackFile(path));
    MemberOffsetReader reader(folder.fileSystem.MountedPack(path), 0);
    OffsetRead read;
    EXPECT_EQ(ReadRange(reader, LARGE_MEMBER - 5000, 8192, &read), Pattern(LARGE_MEMBER - 5000, 5000));
    EXPECT_FALSE(read.damaged) << read.damage;
    EXPECT_LE(reader.RetainedBytes(), RETAINED_MOST);
    // Ranges behind the end start again from the points the first pass noted.
    for (uint64_t offset : {LARGE_MEMBER / 3, LARGE_MEMBER / 2 - 10, uint64_t{77}})
        EXPECT_EQ(ReadRange(reader, offset, 100000), Pattern(offset, 100000)) << offset;
    EXPECT_LE(reader.RetainedBytes(), RETAINED_MOST);
}

// A member whose bytes go wrong after the first good ones: reads before the fault give their
// bytes, a read across it stops where it begins, reads after it are damaged, each saying so.
constexpr size_t DAMAGE_GOOD = 1500000;
constexpr uint64_t ACROSS_OFFSET = 900000;
constexpr uint32_t ACROSS_COUNT = 700000;

struct DamagedMember {
    std::vector<uint8_t> compressed;
    uint32_t crc = 0;
    uint32_t size = 0;
};

struct DamageCase {
    const char* what;
    DamagedMember (*write)(const std::vector<uint8_t>& good);
    uint32_t acrossLeast; // the bytes a read across the fault gives
    uint32_t acrossMost;
    const char* said;
};

// The good bytes flushed, then a block of the reserved type; the size claims more.
DamagedMember InvalidBlock(const std::vector<uint8_t>& good)
{
    z_stream stream{};
    deflateInit2(&stream, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    std::vector<uint8_t> compressed(deflateBound(&stream, static_cast<uLong>(good.size())) + 16);
    stream.next_in = const_cast<uint8_t*>(good.data());
    stream.avail_in = static_cast<uInt>(good.size());
    stream.next_out = compressed.data();
    stream.avail_out = static_cast<uInt>(compressed.size());
    deflate(&stream, Z_FULL_FLUSH);
    compressed.resize(compressed.size() - stream.avail_out);
    deflateEnd(&stream);
    compressed.push_back(0xFF);
    return {compressed, 0, static_cast<uint32_t>(good.size() + 4096)};
}

// The stream cut after three quarters of it.
DamagedMember CutShort(const std::vector<uint8_t>& good)
{
    std::vector<uint8_t> compressed = DeflateRaw(good);
    compressed.resize(compressed.size() * 3 / 4);
    return {compressed, ZipCrc(good), static_cast<uint32_t>(good.size())};
}

// A sound stream whose CRC-32 in the directory is wrong: the fault shows at the end, where
// the check is made, so that the read that reaches it fails.
DamagedMember WrongCrc(const std::vector<uint8_t>& good)
{
    return {DeflateRaw(good), ZipCrc(good) ^ 1, static_cast<uint32_t>(good.size())};
}

const DamageCase DAMAGES[] = {
    {"invalid block", InvalidBlock, DAMAGE_GOOD - ACROSS_OFFSET, DAMAGE_GOOD - ACROSS_OFFSET, "corrupt"},
    {"cut short", CutShort, 1, DAMAGE_GOOD - ACROSS_OFFSET - 1, "ends early"},
    {"wrong CRC", WrongCrc, 0, 0, "CRC mismatch"},
};

TEST(MemberOffsetReaderTest, DamagedDataGivesAnErrorForTheDamagedRangeOnly)
{
    const std::vector<uint8_t> good = Scattered(DAMAGE_GOOD);
    for (const DamageCase& damage : DAMAGES) {
        SCOPED_TRACE(damage.what);
        DamagedMember member = damage.write(good);
        PackFolder folder;
        std::string path = folder.folder / "damaged.zip";
        {
            std::ofstream out(path, std::ios::binary);
            ZipStream zip(out);
            zip.Add("damaged.bin", ZipMethod::Deflated, member.compressed, member.crc, member.size);
            ASSERT_TRUE(zip.Finish());
        }
        ASSERT_TRUE(folder.fileSystem.MountPackFile(path));
        MemberOffsetReader reader(folder.fileSystem.MountedPack(path), 0);
        OffsetRead read;
        EXPECT_EQ(ReadRange(reader, 1000, 5000, &read), Slice(good, 1000, 5000));
        EXPECT_FALSE(read.damaged);
        std::vector<uint8_t> across = ReadRange(reader, ACROSS_OFFSET, ACROSS_COUNT, &read);
        EXPECT_TRUE(read.damaged);
        EXPECT_NE(read.damage.find(damage.said), std::string::npos) << read.damage;
        EXPECT_GE(across.size(), damage.acrossLeast);
        EXPECT_LE(across.size(), damage.acrossMost);
        EXPECT_EQ(across, Slice(good, ACROSS_OFFSET, static_cast<uint32_t>(across.size())));
        EXPECT_TRUE(ReadRange(reader, ACROSS_OFFSET + across.size(), 100, &read).empty());
        EXPECT_TRUE(read.damaged);
        EXPECT_EQ(ReadRange(reader, 700000, 1000, &read), Slice(good, 700000, 1000));
        EXPECT_FALSE(read.damaged);
    }
}

} // namespace
