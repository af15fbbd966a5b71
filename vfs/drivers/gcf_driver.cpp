#include "foundation/little_endian.h"
#include "vfs/drivers/drivers.h"
#include "vfs/drivers/fixed_part.h"
#include "vfs/drivers/member_bounds.h"
#include "vfs/drivers/sequential_reader.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>
#include <utility>

namespace {

constexpr uint32_t GCF_HEADER_SIZE = 44;
constexpr uint32_t GCF_VERSION = 6;
// The header's first two words are 1 in every cache file, whatever its version.
constexpr uint32_t GCF_HEADER_LEADING_WORD = 1;

constexpr uint32_t GCF_BLOCK_ENTRY_HEADER_SIZE = 32;
constexpr uint32_t GCF_BLOCK_ENTRY_SIZE = 28;
constexpr uint32_t GCF_FRAGMENTATION_HEADER_SIZE = 16;
constexpr uint32_t GCF_FRAGMENTATION_ENTRY_SIZE = 4;
constexpr uint32_t GCF_DIRECTORY_HEADER_SIZE = 56;
constexpr uint32_t GCF_ITEM_SIZE = 28;
constexpr uint32_t GCF_TABLE_ENTRY_SIZE = 4;
constexpr uint32_t GCF_DIRECTORY_MAP_HEADER_SIZE = 8;
constexpr uint32_t GCF_CHECKSUM_HEADER_SIZE = 8;
constexpr uint32_t GCF_DATA_BLOCK_HEADER_SIZE = 24;

// Offsets of the values used, inside their records.
constexpr size_t GCF_HEADER_SECOND_WORD = 4;
constexpr size_t GCF_HEADER_VERSION = 8;
constexpr size_t GCF_BLOCK_ENTRY_DATA_SIZE = 8;
constexpr size_t GCF_BLOCK_ENTRY_FIRST_BLOCK = 12;
constexpr size_t GCF_BLOCK_ENTRY_NEXT = 16;
constexpr size_t GCF_DIRECTORY_ITEM_COUNT = 12;
constexpr size_t GCF_DIRECTORY_NAME_SIZE = 28;
constexpr size_t GCF_DIRECTORY_INFO_COUNT = 32;
constexpr size_t GCF_DIRECTORY_COPY_COUNT = 36;
constexpr size_t GCF_DIRECTORY_LOCAL_COUNT = 40;
constexpr size_t GCF_ITEM_NAME_OFFSET = 0;
constexpr size_t GCF_ITEM_SIZE_FIELD = 4;
constexpr size_t GCF_ITEM_FLAGS = 12;
constexpr size_t GCF_ITEM_NEXT = 20;
constexpr size_t GCF_ITEM_FIRST = 24;
constexpr size_t GCF_CHECKSUM_SIZE = 4;
constexpr size_t GCF_DATA_BLOCK_COUNT = 4;
constexpr size_t GCF_DATA_BLOCK_SIZE = 8;
constexpr size_t GCF_DATA_FIRST_BLOCK_OFFSET = 12;

struct GcfBlockEntry {
    uint32_t fileDataSize = 0;
    uint32_t firstDataBlock = 0;
    uint32_t nextBlockEntry = 0;
};

// What every read of a mounted cache file walks.
struct GcfTables {
    std::vector<GcfBlockEntry> blockEntries;
    std::vector<uint32_t> fragmentationMap;
    uint32_t dataBlockCount = 0;
    uint32_t blockSize = 0;
    uint32_t firstBlockOffset = 0;
};

// What only the directory walk at open needs.
struct GcfDirectory {
    std::vector<uint8_t> items;
    std::vector<uint8_t> names;
    std::vector<uint8_t> directoryMap;
    uint32_t itemCount = 0;
};

// Whether size bytes from the reader's position lie inside the file; where they do not,
// damage says which part the file ends inside.
bool PartFits(const SequentialReader& reader, uint64_t size, const char* part, LoadError& damage)
{
    if (size <= reader.Remaining())
        return true;
    damage.Warn("the file ends inside the %s: %llu bytes at byte %llu, %llu left", part,
                static_cast<unsigned long long>(size), static_cast<unsigned long long>(reader.Position()),
                static_cast<unsigned long long>(reader.Remaining()));
    return false;
}

// A part of the file; one that runs past the end of the file fails before anything is
// allocated for it.
bool ReadPart(SequentialReader& reader, uint64_t size, const char* part, std::vector<uint8_t>& bytes,
              LoadError& damage)
{
    if (!PartFits(reader, size, part, damage))
        return false;
    bytes.resize(static_cast<size_t>(size));
    if (reader.Read(bytes.data(), bytes.size()))
        return true;
    damage.Warn("the %s cannot be read", part);
    return false;
}

// Moves past a part of the file that is not needed.
bool SkipPart(SequentialReader& reader, uint64_t size, const char* part, LoadError& damage)
{
    return PartFits(reader, size, part, damage) && reader.Skip(size);
}

// A header whose first word counts the records, then the records.
bool ReadTable(SequentialReader& reader, uint64_t headerSize, uint64_t recordSize, const char* part,
               std::vector<uint8_t>& records, LoadError& damage)
{
    std::vector<uint8_t> header;
    return ReadPart(reader, headerSize, part, header, damage) &&
           ReadPart(reader, ReadU32(header.data()) * recordSize, part, records, damage);
}

bool ReadBlockEntries(SequentialReader& reader, GcfTables& tables, LoadError& damage)
{
    std::vector<uint8_t> bytes;
    if (!ReadTable(reader, GCF_BLOCK_ENTRY_HEADER_SIZE, GCF_BLOCK_ENTRY_SIZE, "block entries", bytes, damage))
        return false;
    tables.blockEntries.resize(bytes.size() / GCF_BLOCK_ENTRY_SIZE);
    for (size_t i = 0; i < tables.blockEntries.size(); ++i) {
        const uint8_t* record = bytes.data() + i * GCF_BLOCK_ENTRY_SIZE;
        tables.blockEntries[i] = {ReadU32(record + GCF_BLOCK_ENTRY_DATA_SIZE),
                                  ReadU32(record + GCF_BLOCK_ENTRY_FIRST_BLOCK),
                                  ReadU32(record + GCF_BLOCK_ENTRY_NEXT)};
    }
    return true;
}

bool ReadFragmentationMap(SequentialReader& reader, GcfTables& tables, LoadError& damage)
{
    std::vector<uint8_t> bytes;
    if (!ReadTable(reader, GCF_FRAGMENTATION_HEADER_SIZE, GCF_FRAGMENTATION_ENTRY_SIZE, "fragmentation map", bytes,
                   damage))
        return false;
    tables.fragmentationMap.resize(bytes.size() / GCF_FRAGMENTATION_ENTRY_SIZE);
    for (size_t i = 0; i < tables.fragmentationMap.size(); ++i)
        tables.fragmentationMap[i] = ReadU32(&bytes[i * GCF_FRAGMENTATION_ENTRY_SIZE]);
    return true;
}

bool ReadDirectoryParts(SequentialReader& reader, GcfDirectory& directory, LoadError& damage)
{
    std::vector<uint8_t> header;
    if (!ReadPart(reader, GCF_DIRECTORY_HEADER_SIZE, "directory header", header, damage))
        return false;
    directory.itemCount = ReadU32(&header[GCF_DIRECTORY_ITEM_COUNT]);
    uint64_t itemCount = directory.itemCount;
    // The tables between the names and the directory map, and the map's header, are skipped.
    uint64_t skippedEntries = uint64_t{ReadU32(&header[GCF_DIRECTORY_INFO_COUNT])} + itemCount +
                              ReadU32(&header[GCF_DIRECTORY_COPY_COUNT]) +
                              ReadU32(&header[GCF_DIRECTORY_LOCAL_COUNT]);
    uint64_t skipped = skippedEntries * GCF_TABLE_ENTRY_SIZE + GCF_DIRECTORY_MAP_HEADER_SIZE;
    return ReadPart(reader, itemCount * GCF_ITEM_SIZE, "directory items", directory.items, damage) &&
           ReadPart(reader, ReadU32(&header[GCF_DIRECTORY_NAME_SIZE]), "item names", directory.names, damage) &&
           SkipPart(reader, skipped, "tables before the directory map", damage) &&
           ReadPart(reader, itemCount * GCF_TABLE_ENTRY_SIZE, "directory map", directory.directoryMap, damage);
}

bool ReadDataBlockHeader(SequentialReader& reader, GcfTables& tables, LoadError& damage)
{
    std::vector<uint8_t> header;
    if (!ReadPart(reader, GCF_CHECKSUM_HEADER_SIZE, "checksum header", header, damage) ||
        !SkipPart(reader, ReadU32(&header[GCF_CHECKSUM_SIZE]), "checksums", damage) ||
        !ReadPart(reader, GCF_DATA_BLOCK_HEADER_SIZE, "data block header", header, damage))
        return false;
    tables.dataBlockCount = ReadU32(&header[GCF_DATA_BLOCK_COUNT]);
    tables.blockSize = ReadU32(&header[GCF_DATA_BLOCK_SIZE]);
    tables.firstBlockOffset = ReadU32(&header[GCF_DATA_FIRST_BLOCK_OFFSET]);
    return true;
}

// The walk of the item tree from the root: each item is visited at most once, so next and
// first links that form a cycle end the chain that closes it.
class DirectoryWalk {
public:
    DirectoryWalk(const GcfDirectory& directory, const GcfTables& tables, uint64_t fileSize, const AddEntryFn& addEntry,
                  LoadError& damage)
        : directory(directory), tables(tables), fileSize(fileSize), addEntry(addEntry), damage(damage),
          visited(directory.itemCount, false)
    {
    }

    void Run()
    {
        if (directory.itemCount == 0)
            return;
        // Each pending step is an item still to visit and the path of its folder; a
        // folder's children are visited before its following siblings.
        std::vector<std::pair<uint32_t, std::string>> pending{{0, std::string()}};
        while (!pending.empty()) {
            auto [index, folder] = std::move(pending.back());
            pending.pop_back();
            Visit(index, folder, pending);
        }
    }

private:
    void Visit(uint32_t index, const std::string& folder, std::vector<std::pair<uint32_t, std::string>>& pending)
    {
        if (!Enter(index))
            return;
        const uint8_t* item = directory.items.data() + size_t{index} * GCF_ITEM_SIZE;
        uint32_t nameOffset = ReadU32(item + GCF_ITEM_NAME_OFFSET);
        if (nameOffset >= directory.names.size()) {
            damage.Warn("the item tree is cut at item %u: its name offset %u lies past the %zu bytes of names", index,
                        nameOffset, directory.names.size());
            return;
        }
        // Names are measured no further than a path can reach, so that many items sharing
        // one huge name cost no more than short ones.
        const char* name = reinterpret_cast<const char*>(directory.names.data()) + nameOffset;
        size_t nameLength = strnlen(name, std::min(directory.names.size() - nameOffset, MEMBER_LONGEST_PATH + 1));
        uint32_t next = ReadU32(item + GCF_ITEM_NEXT);
        if (next != 0)
            pending.emplace_back(next, folder);
        size_t pathLength = folder.empty() ? nameLength : folder.size() + 1 + nameLength;
        if (pathLength > MEMBER_LONGEST_PATH)
            return;
        std::string path = folder;
        if (!path.empty())
            path += '\\';
        path.append(name, nameLength);
        if (ReadU32(item + GCF_ITEM_FLAGS) != 0) {
            Report(index, nameLength, std::move(path), ReadU32(item + GCF_ITEM_SIZE_FIELD));
            return;
        }
        uint32_t first = ReadU32(item + GCF_ITEM_FIRST);
        if (first != 0)
            pending.emplace_back(first, std::move(path));
    }

    // Whether the walk goes on to the item: a link past the item table, or to an item met
    // before, cuts the tree there.
    bool Enter(uint32_t index)
    {
        if (index >= directory.itemCount) {
            damage.Warn("the item tree is cut at item %u: it lies past the %u items", index, directory.itemCount);
            return false;
        }
        if (visited[index]) {
            damage.Warn("the item tree is cut at item %u: it is linked a second time", index);
            return false;
        }
        visited[index] = true;
        return true;
    }

    // Files without data, without a readable chain or larger than the cache file itself
    // are left out. A cache lists files it has not fetched yet, so only a size beyond the
    // file is said in damage.
    void Report(uint32_t index, size_t nameLength, std::string&& path, uint32_t size)
    {
        uint32_t firstBlockEntry = ReadU32(&directory.directoryMap[size_t{index} * GCF_TABLE_ENTRY_SIZE]);
        if (size > fileSize) {
            damage.Warn("item %u is left out: its size %u is larger than the file (%llu bytes)", index, size,
                        static_cast<unsigned long long>(fileSize));
            return;
        }
        if (nameLength == 0 || size == 0 || firstBlockEntry == tables.dataBlockCount ||
            firstBlockEntry >= tables.blockEntries.size())
            return;
        PackEntry entry;
        entry.name = path;
        entry.location = firstBlockEntry;
        entry.storedSize = size;
        entry.size = size;
        addEntry(std::move(entry));
    }

    const GcfDirectory& directory;
    const GcfTables& tables;
    uint64_t fileSize;
    const AddEntryFn& addEntry;
    LoadError& damage;
    std::vector<bool> visited;
};

// One open GCF cache file: members are chains of block entries, each naming a chain of
// fixed-size data blocks through the fragmentation map.
class GcfPack final : public OpenPack {
public:
    using OpenPack::OpenPack;

    void List(const AddEntryFn& addEntry, LoadError& damage) override;
    uint32_t Read(const PackEntry& entry, uint8_t* buffer, uint32_t maximum) const override;
    StreamEnd Stream(const PackEntry& entry, const ChunkSink& sink) const override;
    // A member is read through its block chains, never as one span of the file.
    bool Span(const PackEntry&, MemberSpan&) const override { return false; }

private:
    GcfTables tables;
};

// Serves Steam GCF cache files of version 6.
class GcfFormat final : public PackFormat {
public:
    GcfFormat() : PackFormat(".gcf") {}

protected:
    bool ReadHeader(const platform::RealFile& file, std::vector<uint8_t>& header, LoadError& refusal) const override;
    std::unique_ptr<OpenPack> Adopt(const std::string&, platform::RealFile file,
                                    std::vector<uint8_t> header) const override
    {
        return std::make_unique<GcfPack>(std::move(file), std::move(header));
    }
};

bool GcfFormat::ReadHeader(const platform::RealFile& file, std::vector<uint8_t>& header, LoadError& refusal) const
{
    if (!ReadFixedPart(file, PartPlace::Start, GCF_HEADER_SIZE, "header", header, refusal))
        return false;
    uint32_t version = ReadU32(&header[GCF_HEADER_VERSION]);
    if (version == GCF_VERSION)
        return true;
    if (ReadU32(&header[0]) != GCF_HEADER_LEADING_WORD ||
        ReadU32(&header[GCF_HEADER_SECOND_WORD]) != GCF_HEADER_LEADING_WORD)
        refusal.Refuse(LOAD_NOT_RECOGNISED, "no GCF header at the start (expected the words 1 and 1)");
    else
        refusal.Refuse(LOAD_UNSUPPORTED, "GCF version %u is not read (%u is)", version, GCF_VERSION);
    return false;
}

void GcfPack::List(const AddEntryFn& addEntry, LoadError& damage)
{
    const platform::RealFile& file = File();
    GcfTables read;
    GcfDirectory directory;
    SequentialReader reader(file, GCF_HEADER_SIZE);
    if (!ReadBlockEntries(reader, read, damage) || !ReadFragmentationMap(reader, read, damage) ||
        !ReadDirectoryParts(reader, directory, damage) || !ReadDataBlockHeader(reader, read, damage))
        return;
    if (read.blockSize == 0) {
        damage.Warn("the data block header gives a block size of 0");
        return;
    }
    DirectoryWalk(directory, read, file.Size(), addEntry, damage).Run();
    tables = std::move(read);
}

uint32_t GcfPack::Read(const PackEntry& entry, uint8_t* buffer, uint32_t maximum) const
{
    return ReadThroughStream(entry, buffer, maximum, false);
}

// A member's data is the data of its block entries one after another; the data blocks of
// a block entry lie at the first block offset plus the block index times the block size.
// A block entry's file data offset is where its data starts inside the member, which the
// running count already gives, so it takes no part in the position. A block entry or data
// block met a second time is a cycle and ends the read.
StreamEnd GcfPack::Stream(const PackEntry& entry, const ChunkSink& sink) const
{
    uint32_t count = 0;
    uint32_t blockEntry = entry.location;
    std::unordered_set<uint32_t> seenEntries;
    std::unordered_set<uint32_t> seenBlocks;
    bool stopped = false;
    ChunkSink counted = [&](const uint8_t* bytes, size_t size) {
        count += static_cast<uint32_t>(size);
        stopped = !sink(bytes, size);
        return !stopped;
    };
    while (count < entry.size && blockEntry < tables.blockEntries.size() && seenEntries.insert(blockEntry).second) {
        const GcfBlockEntry& current = tables.blockEntries[blockEntry];
        uint32_t wanted = std::min(current.fileDataSize, entry.size - count);
        uint32_t block = current.firstDataBlock;
        while (wanted > 0 && block < tables.dataBlockCount && seenBlocks.insert(block).second) {
            uint32_t part = std::min(wanted, tables.blockSize);
            uint64_t position = uint64_t{tables.firstBlockOffset} + uint64_t{block} * tables.blockSize;
            uint32_t before = count;
            StreamEnd end = StreamFileBytes(File(), position, part, counted);
            if (stopped || end != StreamEnd::Whole)
                return end;
            wanted -= count - before;
            block = block < tables.fragmentationMap.size() ? tables.fragmentationMap[block] : tables.dataBlockCount;
        }
        // A block entry whose blocks end before its data would shift everything after it.
        if (wanted > 0)
            return StreamEnd::Short;
        blockEntry = current.nextBlockEntry;
    }
    return count == entry.size ? StreamEnd::Whole : StreamEnd::Short;
}

} // namespace

std::unique_ptr<PackFormat> CreateGcfDriver()
{
    return std::make_unique<GcfFormat>();
}
