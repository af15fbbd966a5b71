#include "tests/vfs/pack_test_support.h"
#include "tools/fixtures/bsa_writer.h"
#include "tools/fixtures/zip_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr unsigned READ_THREADS = 8;

// Sizes on both sides of the chunk a member streams in (256 KiB) and of the one-call inflate.
constexpr size_t MEMBER_SIZES[] = {0, 1, 4096, 70000, 300000, 1100000};

// Every member of a mounted pack file read twice, each time as a whole: streamed, and read
// through its open pack file.
struct MemberBytes {
    std::vector<uint8_t> streamed;
    std::vector<uint8_t> read;

    bool operator==(const MemberBytes&) const = default;
};

// How a member is streamed: through the file system by its listing's reference, which needs its
// pack file mounted, or through the open pack file that a reader holds.
enum class StreamBy { Reference, HeldPack };

// A pack file read from many threads: its path, and the mounted pack file the readers hold.
struct HeldPack {
    std::shared_ptr<const std::string> path;
    std::shared_ptr<const MountSlot> slot;
};

std::vector<MemberBytes> ReadEveryMember(FileSystem& fileSystem, const HeldPack& pack, size_t start, StreamBy by)
{
    const std::shared_ptr<const MountSlot>& slot = pack.slot;
    size_t count = slot->entries.size();
    std::vector<MemberBytes> members(count);
    // Each thread starts at another member, so that the threads read different members at once.
    for (size_t step = 0; step < count; ++step) {
        uint32_t index = static_cast<uint32_t>((start + step) % count);
        MemberBytes& member = members[index];
        const PackEntry& entry = slot->entries[index];
        ChunkSink keep = [&](const uint8_t* bytes, size_t size) {
            member.streamed.insert(member.streamed.end(), bytes, bytes + size);
            return true;
        };
        if (by == StreamBy::Reference)
            fileSystem.StreamMember(MemberRef{pack.path, index}, keep);
        else
            slot->pack->Stream(entry, keep);
        member.read.resize(entry.size);
        member.read.resize(slot->pack->Read(entry, member.read.data(), entry.size));
    }
    return members;
}

// A pack file of members, and the bytes every member reads as from one thread alone.
struct ReadPack {
    std::shared_ptr<const std::string> path;
    std::vector<MemberBytes> alone;

    // Mounted, or moved to the front, and held.
    HeldPack Hold(FileSystem& fileSystem) const
    {
        EXPECT_TRUE(fileSystem.MountPackFile(*path)) << *path;
        return {path, fileSystem.MountedPack(*path)};
    }
};

// Mounts the pack file and reads every member from one thread, which gives the contents.
ReadPack ReadAlone(FileSystem& fileSystem, const std::string& path, const std::vector<std::vector<uint8_t>>& contents)
{
    ReadPack pack{std::make_shared<const std::string>(path), {}};
    HeldPack held = pack.Hold(fileSystem);
    EXPECT_EQ(held.slot->entries.size(), contents.size()) << path;
    pack.alone = ReadEveryMember(fileSystem, held, 0, StreamBy::Reference);
    std::vector<std::vector<uint8_t>> streamed;
    for (const MemberBytes& member : pack.alone) {
        EXPECT_EQ(member.streamed, member.read) << path;
        streamed.push_back(member.streamed);
    }
    std::sort(streamed.begin(), streamed.end());
    std::vector<std::vector<uint8_t>> written = contents;
    std::sort(written.begin(), written.end());
    EXPECT_EQ(streamed, written) << path;
    return pack;
}

// Eight threads each reading every member of one of the held packs at once, the packs in
// turn; each thread reads what one thread alone read.
void ExpectSameBytesFromManyThreads(FileSystem& fileSystem, const std::vector<ReadPack>& packs,
                                    const std::vector<HeldPack>& held, StreamBy by)
{
    std::vector<std::vector<MemberBytes>> together(READ_THREADS);
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < READ_THREADS; ++t)
        threads.emplace_back([&, t] { together[t] = ReadEveryMember(fileSystem, held[t % held.size()], t, by); });
    for (std::thread& thread : threads)
        thread.join();
    for (unsigned t = 0; t < READ_THREADS; ++t)
        EXPECT_TRUE(together[t] == packs[t % packs.size()].alone) << *packs[t % packs.size()].path << ", thread " << t;
}

// A ZIP archive and a BSA archive of the same members, stored and compressed, of every size.
struct TwoArchives {
    ZipWriter zip;
    BsaWriter bsa{BSA_ARCHIVE_FLAG_COMPRESSED};
    std::vector<std::vector<uint8_t>> contents;

    TwoArchives()
    {
        uint8_t seed = 0;
        for (size_t size : MEMBER_SIZES) {
            for (bool stored : {false, true}) {
                std::vector<uint8_t> data = Pattern(size, ++seed);
                std::string member = "m" + std::to_string(seed) + ".bin";
                zip.AddFile((stored ? "stored/" : "deflated/") + member, data,
                            stored ? ZipMethod::Stored : ZipMethod::Deflated);
                bsa.Add(stored ? "stored" : "compressed", member, data, stored);
                contents.push_back(std::move(data));
            }
        }
    }
};

TEST(ParallelReads, EveryMemberReadsTheSameFromEightThreadsAsFromOne)
{
    TwoArchives archives;
    for (const auto& [name, bytes] : {std::pair{"members.zip", archives.zip.Bytes()},
                                      std::pair{"members.bsa", archives.bsa.Bytes()}}) {
        PackFolder pack(name, bytes);
        ReadPack read = ReadAlone(pack.fileSystem, pack.path, archives.contents);
        ExpectSameBytesFromManyThreads(pack.fileSystem, {read}, {read.Hold(pack.fileSystem)}, StreamBy::Reference);
    }
}

// Pack files of one member each, x.txt, which reads as their name says.
std::vector<std::string> WriteOtherPacks(const PackFolder& folder, size_t count)
{
    std::vector<std::string> paths;
    for (size_t i = 0; i < count; ++i) {
        ZipWriter zip;
        zip.AddFile("x.txt", Bytes("other " + std::to_string(i)));
        std::string name = "others" + std::to_string(count) + "/" + std::to_string(i) + ".zip";
        paths.push_back(folder.Write(name, zip.Bytes()));
    }
    return paths;
}

// Lists and reads the pack files in turn, each mounted at the front, until the readers are done.
void MountAndListUntil(FileSystem& fileSystem, const std::vector<std::string>& paths, const std::atomic<bool>& done)
{
    do {
        for (size_t i = 0; i < paths.size(); ++i) {
            EXPECT_EQ(ListNames(fileSystem, paths[i]), std::vector<std::string>{"x.txt"});
            EXPECT_EQ(ReadText(fileSystem, paths[i] + "/x.txt"), "other " + std::to_string(i));
        }
    } while (!done);
}

TEST(ParallelReads, TwoPackFilesReadTheSameWhileAnotherThreadMountsAndListsOthers)
{
    TwoArchives archives;
    PackFolder folder;
    std::vector<ReadPack> packs = {
        ReadAlone(folder.fileSystem, folder.Write("members.zip", archives.zip.Bytes()), archives.contents),
        ReadAlone(folder.fileSystem, folder.Write("members.bsa", archives.bsa.Bytes()), archives.contents)};
    struct Case {
        const char* what;
        size_t others;
        StreamBy by;
        bool staysMounted;
    };
    // With twelve others both stay mounted, behind them in the list; thirty others unmount
    // both, which the readers hold.
    const Case cases[] = {
        {"twelve others", 12, StreamBy::Reference, true},
        {"thirty others", 30, StreamBy::HeldPack, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> others = WriteOtherPacks(folder, c.others);
        std::vector<HeldPack> held;
        for (const ReadPack& pack : packs)
            held.push_back(pack.Hold(folder.fileSystem));
        std::atomic<bool> done = false;
        std::thread mounting([&] { MountAndListUntil(folder.fileSystem, others, done); });
        ExpectSameBytesFromManyThreads(folder.fileSystem, packs, held, c.by);
        done = true;
        mounting.join();
        for (const ReadPack& pack : packs)
            EXPECT_EQ(folder.fileSystem.MountedPack(*pack.path) != nullptr, c.staysMounted) << *pack.path;
    }
}

} // namespace
