#include "foundation/little_endian.h"
#include "vfs/drivers/drivers.h"
#include "vfs/drivers/fixed_part.h"
#include "vfs/drivers/member_bounds.h"
#include "vfs/drivers/sequential_reader.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>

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

constexpr const char* G3PAK_STRING_CUT = "a string runs past its end";

// Reads the entries of one directory block; every read is checked against the block, and
// the first damaged entry ends the whole directory.
class DirectoryReader {
public:
    DirectoryReader(const std::vector<uint8_t>& block, uint64_t fileSize, const AddEntryFn& addEntry, LoadError& damage)
        : block(block), fileSize(fileSize), addEntry(addEntry), damage(damage)
    {
    }

    bool Entry(uint32_t depth)
    {
        ++entryNumber;
        const uint8_t* head = Take(G3PAK_HEAD_SIZE);
        if (head == nullptr)
            return Stop("the entry's head runs past its end");
        if ((ReadU32(head + G3PAK_HEAD_ATTRIBUTES) & G3PAK_ATTRIBUTE_FOLDER) == 0)
            return File();
        if (depth >= G3PAK_DEEPEST_FOLDER)
            return Stop("folders nest deeper than 130 levels");
        if (!String(nullptr))
            return false;
        return Entries(depth + 1) && Entries(depth + 1);
    }

private:
    // A count and that many entries.
    bool Entries(uint32_t depth)
    {
        const uint8_t* count = Take(4);
        if (count == nullptr)
            return Stop("a count runs past its end");
        for (uint32_t i = ReadU32(count); i > 0; --i) {
            if (!Entry(depth))
                return false;
        }
        return true;
    }

    bool File()
    {
        const uint8_t* fields = Take(G3PAK_FILE_FIELDS_SIZE);
        if (fields == nullptr)
            return Stop("the file fields run past its end");
        std::string_view name;
        if (!String(&name) || !String(nullptr))
            return false;
        auto location = static_cast<uint32_t>(ReadU64(fields + G3PAK_FILE_DATA_OFFSET));
        auto storedSize = static_cast<uint32_t>(ReadU64(fields + G3PAK_FILE_STORED_SIZE));
        auto size = static_cast<uint32_t>(ReadU64(fields + G3PAK_FILE_SIZE));
        if (name.empty() || !FitsInFile(location, storedSize, size))
            return true;
        PackEntry entry;
        entry.name = name;
        entry.location = location;
        entry.storedSize = storedSize;
        entry.size = size;
        addEntry(std::move(entry));
        return true;
    }

    // A member whose stored bytes lie outside the pack file, or whose size is more than its
    // stored bytes can inflate to, cannot be read; listing it would have readers allocate
    // what the file cannot hold. It is left out, and damage says so.
    bool FitsInFile(uint32_t location, uint32_t storedSize, uint32_t size)
    {
        if (uint64_t{location} + storedSize > fileSize) {
            damage.Warn("entry %u is left out: its %u bytes at byte %u run past the end of the file", entryNumber,
                        storedSize, location);
            return false;
        }
        if (storedSize != size && size > storedSize * DEFLATE_LARGEST_RATIO) {
            damage.Warn("entry %u is left out: its size %u is more than its %u stored bytes inflate to", entryNumber,
                        size, storedSize);
            return false;
        }
        return true;
    }

    // A 4-byte length, then the characters and a terminator when the length is not 0.
    bool String(std::string_view* text)
    {
        const uint8_t* length = Take(4);
        if (length == nullptr)
            return Stop(G3PAK_STRING_CUT);
        uint32_t count = ReadU32(length);
        if (count == 0)
            return true;
        if (count > block.size() - position)
            return Stop(G3PAK_STRING_CUT);
        const auto* characters = reinterpret_cast<const char*>(Take(size_t{count} + 1));
        if (characters == nullptr)
            return Stop(G3PAK_STRING_CUT);
        if (text != nullptr)
            *text = std::string_view(characters, strnlen(characters, count));
        return true;
    }

    // Says where the directory ends and why; false, for the callers to pass on.
    bool Stop(const char* cause)
    {
        damage.Warn("the directory block ends at entry %u: %s", entryNumber, cause);
        return false;
    }

    const uint8_t* Take(size_t count)
    {
        if (count > block.size() - position)
            return nullptr;
        const uint8_t* at = block.data() + position;
        position += count;
        return at;
    }

    const std::vector<uint8_t>& block;
    uint64_t fileSize;
    const AddEntryFn& addEntry;
    LoadError& damage;
    size_t position = 0;
    uint32_t entryNumber = 0; // of the entry being read, counted from 1
};

// One open Gothic 3 pack file; its members are stored or zlib streams.
class G3Pak final : public OpenPack {
public:
    using OpenPack::OpenPack;

    void List(const AddEntryFn& addEntry, LoadError& damage) override;
    // A member whose stored size differs from its size is a zlib stream; a damaged one reads
    // as nothing, and a caller's buffer smaller than the member takes its first bytes.
    bool Span(const PackEntry& entry, MemberSpan& span) const override;
};

// Serves Gothic 3 pack files: a tree of entries between two offsets of the header.
class G3PakFormat final : public PackFormat {
public:
    G3PakFormat() : PackFormat(".p") {}

protected:
    bool ReadHeader(const platform::RealFile& file, std::vector<uint8_t>& header, LoadError& refusal) const override;
    std::unique_ptr<OpenPack> Adopt(const std::string&, platform::RealFile file,
                                    std::vector<uint8_t> header) const override
    {
        return std::make_unique<G3Pak>(std::move(file), std::move(header));
    }
};

bool G3PakFormat::ReadHeader(const platform::RealFile& file, std::vector<uint8_t>& header, LoadError& refusal) const
{
    if (!ReadFixedPart(file, PartPlace::Start, G3PAK_HEADER_SIZE, "header", header, refusal))
        return false;
    if (std::memcmp(header.data() + G3PAK_HEADER_TAG, G3PAK_TAG, std::strlen(G3PAK_TAG)) != 0) {
        refusal.Refuse(LOAD_NOT_RECOGNISED, "no Gothic 3 tag (%s) at byte %zu", G3PAK_TAG, G3PAK_HEADER_TAG);
        return false;
    }
    uint64_t start = ReadU64(&header[G3PAK_HEADER_DIRECTORY_START]);
    uint64_t end = ReadU64(&header[G3PAK_HEADER_DIRECTORY_END]);
    if (end <= start) {
        refusal.Refuse(LOAD_DAMAGED, "the directory end %llu is not past its start %llu",
                       static_cast<unsigned long long>(end), static_cast<unsigned long long>(start));
        return false;
    }
    return true;
}

// The directory block runs to the directory end, or to the end of the file where the
// header claims more.
void G3Pak::List(const AddEntryFn& addEntry, LoadError& damage)
{
    const platform::RealFile& file = File();
    const std::vector<uint8_t>& header = Header();
    uint64_t fileSize = file.Size();
    auto start = static_cast<uint32_t>(ReadU64(&header[G3PAK_HEADER_DIRECTORY_START]));
    auto end = static_cast<uint32_t>(ReadU64(&header[G3PAK_HEADER_DIRECTORY_END]));
    uint64_t last = std::min<uint64_t>(end, fileSize);
    if (start >= fileSize) {
        damage.Warn("the directory starts at byte %u, past the end of the file (%llu bytes)", start,
                    static_cast<unsigned long long>(fileSize));
        return;
    }
    if (last <= start) {
        damage.Warn("the directory end %u is not past its start %u", end, start);
        return;
    }
    std::vector<uint8_t> block(static_cast<size_t>(last - start));
    if (!file.ReadExact(start, block.data(), static_cast<uint32_t>(block.size()))) {
        damage.Warn("the directory block cannot be read");
        return;
    }
    DirectoryReader(block, fileSize, addEntry, damage).Entry(0);
}

bool G3Pak::Span(const PackEntry& entry, MemberSpan& span) const
{
    MemberCoding coding = entry.storedSize == entry.size ? MemberCoding::Stored : MemberCoding::ZlibStream;
    span = MemberSpan{entry.location, entry.storedSize, entry.size, coding, false, 0};
    return true;
}

} // namespace

std::unique_ptr<PackFormat> CreateG3PakDriver()
{
    return std::make_unique<G3PakFormat>();
}
