/*
 * Reads WAD3 texture files through a directory of fixed-size records. ReadHeader checks just the
 * signature; List loads the directory from the header's offset and count, and for each record
 * stores a Member and lists an entry whose location is that Member's index. Span and Unreadable
 * use that index, so they need List to have run first, and they agree on one test: a stored lump
 * has a span and no reason, a compressed one a reason and no span.
 */
#include "foundation/little_endian.h"
#include "foundation/miptex_layout.h"
#include "vfs/drivers/drivers.h"
#include "vfs/drivers/fixed_part.h"
#include "vfs/drivers/member_bounds.h"
#include "vfs/drivers/numbered_names.h"
#include "vfs/drivers/record_table.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr uint32_t WAD3_HEADER_SIZE = 12;
constexpr char WAD3_SIGNATURE[] = "WAD3";
constexpr size_t WAD3_HEADER_COUNT = 4;
constexpr size_t WAD3_HEADER_DIRECTORY = 8;

// A lump's record: offset, stored size, size, type, compression, two pad bytes, a 16-byte name.
constexpr uint32_t WAD3_RECORD_SIZE = 32;
// Byte offsets within the record. The size at 8 and the pad bytes at 14 and 15 have no constant,
// as they are not used.
constexpr size_t WAD3_RECORD_OFFSET = 0;
constexpr size_t WAD3_RECORD_STORED_SIZE = 4;
constexpr size_t WAD3_RECORD_TYPE = 12;
constexpr size_t WAD3_RECORD_COMPRESSION = 13;
constexpr size_t WAD3_RECORD_NAME = 16;
constexpr size_t WAD3_NAME_LENGTH = 16;
constexpr uint8_t WAD3_TYPE_MIPTEX = 0x43;
constexpr uint8_t WAD3_STORED = 0;

constexpr const char* MIPTEX_EXTENSION = ".mip";

// One open Half-Life texture WAD; its lumps are stored as they are, or compressed, which is
// not read.
class Wad3Pack final : public OpenPack {
public:
    using OpenPack::OpenPack;

    void List(const AddEntryFn& addEntry, LoadError& damage) override;
    bool Span(const PackEntry& entry, MemberSpan& span) const override;
    std::string Unreadable(const PackEntry& entry) const override;

private:
    bool IsMiptex(uint32_t offset, uint32_t size) const;

    struct Member {
        uint32_t offset;
        uint8_t compression;
    };
    std::vector<Member> members; // entries' locations index them
};

// Serves the texture WADs of Half-Life (WAD3): a header, the lumps' data, and a directory of
// 32-byte records wherever the header says.
class Wad3Format final : public PackFormat {
public:
    Wad3Format() : PackFormat(".wad") {}

protected:
    bool ReadHeader(const platform::RealFile& file, std::vector<uint8_t>& header, LoadError& refusal) const override;
    std::unique_ptr<OpenPack> Adopt(const std::string&, platform::RealFile file,
                                    std::vector<uint8_t> header) const override
    {
        return std::make_unique<Wad3Pack>(std::move(file), std::move(header));
    }
};

bool Wad3Format::ReadHeader(const platform::RealFile& file, std::vector<uint8_t>& header, LoadError& refusal) const
{
    if (!ReadFixedPart(file, PartPlace::Start, WAD3_HEADER_SIZE, "WAD3 header", header, refusal))
        return false;
    // Compares four bytes without the terminator, since the byte after the signature already
    // belongs to the lump count.
    if (std::memcmp(header.data(), WAD3_SIGNATURE, std::strlen(WAD3_SIGNATURE)) != 0) {
        refusal.Refuse(LOAD_NOT_RECOGNISED, "no WAD3 signature (%s) at the start", WAD3_SIGNATURE);
        return false;
    }
    return true;
}

void Wad3Pack::List(const AddEntryFn& addEntry, LoadError& damage)
{
    const std::vector<uint8_t>& header = Header();
    uint64_t fileSize = File().Size();
    std::vector<uint8_t> records = ReadRecordTable(File(), ReadU32(&header[WAD3_HEADER_DIRECTORY]),
                                                   ReadU32(&header[WAD3_HEADER_COUNT]), WAD3_RECORD_SIZE, damage);
    NumberedNames names;
    // Needs whole records: each step reads up to 32 bytes from its start.
    for (size_t at = 0; at < records.size(); at += WAD3_RECORD_SIZE) {
        const uint8_t* record = &records[at];
        std::string name = names.Next("", FixedName(record + WAD3_RECORD_NAME, WAD3_NAME_LENGTH));
        uint32_t offset = ReadU32(record + WAD3_RECORD_OFFSET);
        uint8_t compression = record[WAD3_RECORD_COMPRESSION];
        PackEntry entry;
        entry.location = static_cast<uint32_t>(members.size());
        // A warning given here names the lump without the extension, which is added later.
        entry.size = MemberSizeInFile(name, offset, ReadU32(record + WAD3_RECORD_STORED_SIZE), fileSize, damage);
        entry.storedSize = entry.size;
        // The order of the tests matters: the lump's bytes are read only when it has the miptex
        // type and is not compressed. A lump of that type whose layout is refused is still listed,
        // without the extension.
        if (record[WAD3_RECORD_TYPE] == WAD3_TYPE_MIPTEX && compression == WAD3_STORED && IsMiptex(offset, entry.size))
            name += MIPTEX_EXTENSION;
        entry.name = name;
        // Takes the index that location was given above, so a record must add exactly one Member.
        members.push_back({offset, compression});
        addEntry(std::move(entry));
    }
}

// Reads the whole lump, as the layout is judged together with its size. The reason for a refusal
// is dropped, because the result decides the name and is not reported as damage.
bool Wad3Pack::IsMiptex(uint32_t offset, uint32_t size) const
{
    std::vector<uint8_t> bytes(size);
    MiptexLayout layout;
    LoadError unused;
    return File().ReadExact(offset, bytes.data(), size) && ReadMiptexLayout(bytes.data(), size, layout, unused);
}

bool Wad3Pack::Span(const PackEntry& entry, MemberSpan& span) const
{
    if (members[entry.location].compression != WAD3_STORED)
        return false;
    span = MemberSpan{members[entry.location].offset, entry.size, entry.size, MemberCoding::Stored, false, 0};
    return true;
}

std::string Wad3Pack::Unreadable(const PackEntry& entry) const
{
    return members[entry.location].compression == WAD3_STORED ? std::string() : "it is compressed, which is not read";
}

} // namespace

std::unique_ptr<PackFormat> CreateWad3Driver()
{
    return std::make_unique<Wad3Format>();
}
