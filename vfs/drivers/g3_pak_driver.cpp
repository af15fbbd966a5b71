#include "foundation/little_endian.h"
#include "vfs/drivers/drivers.h"
#include "vfs/drivers/member_bounds.h"
#include "vfs/drivers/sequential_reader.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

constexpr uint32_t G3PAK_HEADER_SIZE = 48;
constexpr char G3PAK_TAG[] = "G3V0";
constexpr size_t G3PAK_HEADER_TAG = 4;
constexpr size_t G3PAK_HEADER_DIRECTORY_START = 32;
constexpr size_t G3PAK_HEADER_DIRECTORY_END = 40;

// Every directory entry begins with a head; a file's fields follow it.
constexpr size_t G3PAK_HEAD_SIZE = 36;
constexpr size_t G3PAK_HEAD_ATTRIBUTES = 32;
constexpr uint32_t G3PAK_ATTRIBUTE_FOLDER = 0x10;
constexpr size_t G3PAK_FILE_FIELDS_SIZE = 32;
constexpr size_t G3PAK_FILE_DATA_OFFSET = 0;
constexpr size_t G3PAK_FILE_STORED_SIZE = 8;
constexpr size_t G3PAK_FILE_SIZE = 16;

// A path of 260 characters holds at most 130 folder levels.
constexpr uint32_t G3PAK_DEEPEST_FOLDER = 130;

// A member whose stored bytes lie outside the pack file, or whose size is more than its
// stored bytes can inflate to, cannot be read; listing it would have readers allocate
// what the file cannot hold.
bool FitsInFile(uint32_t location, uint32_t storedSize, uint32_t size, uint64_t fileSize)
{
    if (uint64_t{location} + storedSize > fileSize)
        return false;
    return storedSize == size || size <= storedSize * DEFLATE_LARGEST_RATIO;
}

// Reads the entries of one directory block; every read is checked against the block, and
// the first damaged entry ends the whole directory.
class DirectoryReader {
public:
    DirectoryReader(int16_t archive, const std::vector<uint8_t>& block, uint64_t fileSize, const AddEntryFn& addEntry)
        : archive(archive), block(block), fileSize(fileSize), addEntry(addEntry)
    {
    }

    bool Entry(uint32_t depth)
    {
        const uint8_t* head = Take(G3PAK_HEAD_SIZE);
        if (head == nullptr)
            return false;
        if ((ReadU32(head + G3PAK_HEAD_ATTRIBUTES) & G3PAK_ATTRIBUTE_FOLDER) == 0)
            return File();
        if (depth >= G3PAK_DEEPEST_FOLDER || !String(nullptr))
            return false;
        return Entries(depth + 1) && Entries(depth + 1);
    }

private:
    // A count and that many entries.
    bool Entries(uint32_t depth)
    {
        const uint8_t* count = Take(4);
        if (count == nullptr)
            return false;
        for (uint32_t i = ReadU32(count); i > 0; --i) {
            if (!Entry(depth))
                return false;
        }
        return true;
    }

    bool File()
    {
        const uint8_t* fields = Take(G3PAK_FILE_FIELDS_SIZE);
        std::string_view name;
        if (fields == nullptr || !String(&name) || !String(nullptr))
            return false;
        auto location = static_cast<uint32_t>(ReadU64(fields + G3PAK_FILE_DATA_OFFSET));
        auto storedSize = static_cast<uint32_t>(ReadU64(fields + G3PAK_FILE_STORED_SIZE));
        auto size = static_cast<uint32_t>(ReadU64(fields + G3PAK_FILE_SIZE));
        if (name.empty() || !FitsInFile(location, storedSize, size, fileSize))
            return true;
        PackEntry entry;
        entry.archive = archive;
        entry.name = name;
        entry.location = location;
        entry.storedSize = storedSize;
        entry.size = size;
        addEntry(std::move(entry));
        return true;
    }

    // A 4-byte length, then the characters and a terminator when the length is not 0.
    bool String(std::string_view* text)
    {
        const uint8_t* length = Take(4);
        if (length == nullptr)
            return false;
        uint32_t count = ReadU32(length);
        if (count == 0)
            return true;
        if (count > block.size() - position)
            return false;
        const auto* characters = reinterpret_cast<const char*>(Take(size_t{count} + 1));
        if (characters == nullptr)
            return false;
        if (text != nullptr)
            *text = std::string_view(characters, strnlen(characters, count));
        return true;
    }

    const uint8_t* Take(size_t count)
    {
        if (count > block.size() - position)
            return nullptr;
        const uint8_t* at = block.data() + position;
        position += count;
        return at;
    }

    int16_t archive;
    const std::vector<uint8_t>& block;
    uint64_t fileSize;
    const AddEntryFn& addEntry;
    size_t position = 0;
};

// Serves Gothic 3 pack files: a tree of entries between two offsets of the header; members
// are stored or zlib streams.
class G3PakDriver final : public ArchiveDriver {
public:
    G3PakDriver() : ArchiveDriver(".p") {}

    // A member whose stored size differs from its size is a zlib stream; a damaged one reads
    // as nothing, and a caller's buffer smaller than the member takes its first bytes.
    bool Span(const PackEntry& entry, MemberSpan& span) const override;

protected:
    bool ReadHeader(const platform::RealFile& file, std::vector<uint8_t>& header, LoadError& refusal) override;
    void ReadDirectory(int16_t archive, const platform::RealFile& file, const std::vector<uint8_t>& header,
                       const AddEntryFn& addEntry, LoadError& damage) override;
};

bool G3PakDriver::ReadHeader(const platform::RealFile& file, std::vector<uint8_t>& header, LoadError& refusal)
{
    header.resize(G3PAK_HEADER_SIZE);
    return file.ReadExact(0, header.data(), G3PAK_HEADER_SIZE) &&
           std::memcmp(header.data() + G3PAK_HEADER_TAG, G3PAK_TAG, std::strlen(G3PAK_TAG)) == 0 &&
           ReadU64(&header[G3PAK_HEADER_DIRECTORY_END]) > ReadU64(&header[G3PAK_HEADER_DIRECTORY_START]);
}

// The directory block runs to the directory end, or to the end of the file where the
// header claims more.
void G3PakDriver::ReadDirectory(int16_t archive, const platform::RealFile& file, const std::vector<uint8_t>& header,
                                const AddEntryFn& addEntry, LoadError& damage)
{
    uint64_t fileSize = file.Size();
    auto start = static_cast<uint32_t>(ReadU64(&header[G3PAK_HEADER_DIRECTORY_START]));
    auto end = static_cast<uint32_t>(ReadU64(&header[G3PAK_HEADER_DIRECTORY_END]));
    uint64_t last = std::min<uint64_t>(end, fileSize);
    if (last <= start)
        return;
    std::vector<uint8_t> block(static_cast<size_t>(last - start));
    if (!file.ReadExact(start, block.data(), static_cast<uint32_t>(block.size())))
        return;
    DirectoryReader(archive, block, fileSize, addEntry).Entry(0);
}

bool G3PakDriver::Span(const PackEntry& entry, MemberSpan& span) const
{
    MemberCoding coding = entry.storedSize == entry.size ? MemberCoding::Stored : MemberCoding::ZlibStream;
    span = MemberSpan{entry.location, entry.storedSize, entry.size, coding, false, 0};
    return true;
}

} // namespace

std::unique_ptr<ArchiveDriver> CreateG3PakDriver()
{
    return std::make_unique<G3PakDriver>();
}
