#include "tests/vfs/pack_test_support.h"
#include "tools/fixtures/bsa_writer.h"
#include "tools/fixtures/zip_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr unsigned READ_THREADS = 8;

// Sizes on both sides of the chunk a member streams in (256 KiB) and of the one-call inflate.
constexpr size_t MEMBER_SIZES[] = {0, 1, 4096, 70000, 300000, 1100000};

// Every member of the mounted pack file read twice, each time as a whole: streamed through
// the file system by its listing's reference, and read through its open pack file.
struct MemberBytes {
    std::vector<uint8_t> streamed;
    std::vector<uint8_t> read;

    bool operator==(const MemberBytes&) const = default;
};

std::vector<MemberBytes> ReadEveryMember(FileSystem& fileSystem, const std::shared_ptr<const std::string>& pack,
                                        size_t start)
{
    const MountSlot& slot = fileSystem.Mount(0);
    size_t count = slot.entries.size();
    std::vector<MemberBytes> members(count);
    // Each thread starts at another member, so that the threads read different members at once.
    for (size_t step = 0; step < count; ++step) {
        uint32_t index = static_cast<uint32_t>((start + step) % count);
        MemberBytes& member = members[index];
        fileSystem.StreamMember(MemberRef{pack, index}, [&](const uint8_t* bytes, size_t size) {
            member.streamed.insert(member.streamed.end(), bytes, bytes + size);
            return true;
        });
        const PackEntry& entry = slot.entries[index];
        member.read.resize(entry.size);
        member.read.resize(slot.pack->Read(entry, member.read.data(), entry.size));
    }
    return members;
}

// What one thread reads of every member, and what eight threads read at once, each all of it.
void ExpectSameBytesFromManyThreads(const std::string& name, const std::vector<uint8_t>& bytes,
                                    const std::vector<std::vector<uint8_t>>& contents)
{
    PackFolder pack(name, bytes);
    ASSERT_TRUE(pack.fileSystem.MountPackFile(pack.path)) << name;
    ASSERT_EQ(pack.fileSystem.Mount(0).entries.size(), contents.size()) << name;
    auto mounted = std::make_shared<const std::string>(pack.path);
    std::vector<MemberBytes> alone = ReadEveryMember(pack.fileSystem, mounted, 0);
    std::vector<std::vector<uint8_t>> streamed;
    for (const MemberBytes& member : alone) {
        EXPECT_EQ(member.streamed, member.read) << name;
        streamed.push_back(member.streamed);
    }
    std::sort(streamed.begin(), streamed.end());
    std::vector<std::vector<uint8_t>> written = contents;
    std::sort(written.begin(), written.end());
    EXPECT_EQ(streamed, written) << name;

    std::vector<std::vector<MemberBytes>> together(READ_THREADS);
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < READ_THREADS; ++t)
        threads.emplace_back([&, t] { together[t] = ReadEveryMember(pack.fileSystem, mounted, t); });
    for (std::thread& thread : threads)
        thread.join();
    for (unsigned t = 0; t < READ_THREADS; ++t)
        EXPECT_TRUE(together[t] == alone) << name << ", thread " << t;
}

TEST(ParallelReads, EveryMemberReadsTheSameFromEightThreadsAsFromOne)
{
    ZipWriter zip;
    BsaWriter bsa(BSA_ARCHIVE_FLAG_COMPRESSED);
    std::vector<std::vector<uint8_t>> contents;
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
    ExpectSameBytesFromManyThreads("members.zip", zip.Bytes(), contents);
    ExpectSameBytesFromManyThreads("members.bsa", bsa.Bytes(), contents);
}

} // namespace
