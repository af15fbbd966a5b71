/*
 * Opens a pack in two steps: ReadHeader accepts or refuses the 12-byte header, and List later
 * finds the directory through that same header and hands out one entry per record. Only the
 * signature and the directory's size can refuse a file here. Where the directory and the members
 * lie is checked against the file size during listing, and trouble there becomes a warning.
 */
#include "foundation/little_endian.h"
#include "vfs/drivers/drivers.h"
#include "vfs/drivers/fixed_part.h"
#include "vfs/drivers/member_bounds.h"
#include "vfs/drivers/record_table.h"

#include <cstring>
#include <string>
#include <utility>

namespace {

constexpr uint32_t PAK_HEADER_SIZE = 12;
constexpr char PAK_SIGNATURE[] = "PACK";
constexpr size_t PAK_HEADER_DIRECTORY_OFFSET = 4;
constexpr size_t PAK_HEADER_DIRECTORY_SIZE = 8;

// A directory record: a name padded with zero bytes, the data offset and size.
constexpr uint32_t PAK_RECORD_SIZE = 64;
constexpr size_t PAK_RECORD_NAME_LENGTH = 56;
constexpr size_t PAK_RECORD_OFFSET = 56;
constexpr size_t PAK_RECORD_SIZE_FIELD = 60;

// One open Quake pack file; its members are stored as they are.
class QuakePak final : public OpenPack {
public:
    using OpenPack::OpenPack;

    void List(const AddEntryFn& addEntry, LoadError& damage) override;
};

// Serves the pack files of Quake and Quake II: a header, the members' data, and a directory
// of 64-byte records wherever the header says.
class QuakePakFormat final : public PackFormat {
public:
    QuakePakFormat() : PackFormat(".pak") {}

protected:
    bool ReadHeader(const platform::RealFile& file, std::vector<uint8_t>& header, LoadError& refusal) const override;
    std::unique_ptr<OpenPack> Adopt(const std::string&, platform::RealFile file,
                                    std::vector<uint8_t> header) const override
    {
        return std::make_unique<QuakePak>(std::move(file), std::move(header));
    }
};

bool QuakePakFormat::ReadHeader(const platform::RealFile& file, std::vector<uint8_t>& header, LoadError& refusal) const
{
    if (!ReadFixedPart(file, PartPlace::Start, PAK_HEADER_SIZE, "Quake PAK header", header, refusal))
        return false;
    if (std::memcmp(header.data(), PAK_SIGNATURE, std::strlen(PAK_SIGNATURE)) != 0) {
        refusal.Refuse(LOAD_NOT_RECOGNISED, "no Quake PAK signature (%s) at the start", PAK_SIGNATURE);
        return false;
    }
    // List divides this size by 64, so a remainder is refused here: 128 bytes are 2 records, 130
    // are damage, and 0 passes as an empty directory.
    uint32_t directorySize = ReadU32(&header[PAK_HEADER_DIRECTORY_SIZE]);
    if (directorySize % PAK_RECORD_SIZE != 0) {
        refusal.Refuse(LOAD_DAMAGED, "the directory size %u is not a whole number of %u-byte records", directorySize,
                       PAK_RECORD_SIZE);
        return false;
    }
    return true;
}

void QuakePak::List(const AddEntryFn& addEntry, LoadError& damage)
{
    const std::vector<uint8_t>& header = Header();
    uint64_t fileSize = File().Size();
    // What comes back is a whole number of records, so the 64-byte steps below stay inside it. It
    // is empty when the directory cannot be read, and then nothing is listed.
    std::vector<uint8_t> records =
        ReadRecordTable(File(), ReadU32(&header[PAK_HEADER_DIRECTORY_OFFSET]),
                        ReadU32(&header[PAK_HEADER_DIRECTORY_SIZE]) / PAK_RECORD_SIZE, PAK_RECORD_SIZE, damage);
    std::string name;
    for (size_t at = 0; at < records.size(); at += PAK_RECORD_SIZE) {
        const uint8_t* record = &records[at];
        // A name may fill all 56 bytes with no zero byte after it; the length passed here stops
        // the scan before the offset field.
        name = FixedName(record, PAK_RECORD_NAME_LENGTH);
        uint32_t offset = ReadU32(record + PAK_RECORD_OFFSET);
        PackEntry entry;
        entry.name = name;
        entry.location = offset;
        // In a file of 1000 bytes, a member claiming 200 bytes at offset 900 gets size 100 and a
        // warning; one starting past the end gets size 0.
        entry.size = MemberSizeInFile(name, offset, ReadU32(record + PAK_RECORD_SIZE_FIELD), fileSize, damage);
        // Nothing is compressed, so both sizes are equal, and both are the cut size, not the
        // claimed one.
        entry.storedSize = entry.size;
        addEntry(std::move(entry));
    }
}

} // namespace

std::unique_ptr<PackFormat> CreateQuakePakDriver()
{
    return std::make_unique<QuakePakFormat>();
}
