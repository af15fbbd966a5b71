/*
 * Reads .vpk files that are described from their end: a 9-byte footer gives the number of members
 * and the offset of the directory. ReadHeader fetches and checks that footer, and Adopt passes it
 * on to the pack, where Header() returns these last bytes and not the first. List then reads the
 * directory record by record and puts each member's data offset straight into its entry, so no
 * table of members is kept.
 */
#include "foundation/little_endian.h"
#include "vfs/drivers/drivers.h"
#include "vfs/drivers/fixed_part.h"
#include "vfs/drivers/member_bounds.h"
#include "vfs/drivers/sequential_reader.h"
#include "vfs/valve_vpk_names.h"

namespace {

// The footer: the last 9 bytes of the file.
constexpr uint32_t VPK_FOOTER_SIZE = 9;
// Byte offsets within the footer: two 32-bit fields, then the type byte.
constexpr size_t VPK_FOOTER_FILE_COUNT = 0;
constexpr size_t VPK_FOOTER_DIRECTORY_OFFSET = 4;
constexpr size_t VPK_FOOTER_TYPE = 8;
constexpr uint8_t VPK_TYPE = 0;

// One open .vpk file; its members are stored as they are.
class VpkPack final : public OpenPack {
public:
    using OpenPack::OpenPack;

    void List(const AddEntryFn& addEntry, LoadError& damage) override;
};

// Serves the numbered .vpk files of Bloodlines: member data, then a directory of
// records (name length, name, data offset, data size), then the footer.
class VpkFormat final : public PackFormat {
public:
    VpkFormat() : PackFormat(".vpk") {}

protected:
    // A chunk of a Valve set holds member data alone, whatever its last bytes read like.
    bool NameMatches(const std::string& path) const override
    {
        // Both formats use the .vpk extension, so a chunk has to be told apart by its name.
        return PackFormat::NameMatches(path) && !IsValveVpkChunk(path);
    }
    bool ReadHeader(const platform::RealFile& file, std::vector<uint8_t>& header, LoadError& refusal) const override;
    std::unique_ptr<OpenPack> Adopt(const std::string&, platform::RealFile file,
                                    std::vector<uint8_t> header) const override
    {
        return std::make_unique<VpkPack>(std::move(file), std::move(header));
    }
};

bool VpkFormat::ReadHeader(const platform::RealFile& file, std::vector<uint8_t>& header, LoadError& refusal) const
{
    if (!ReadFixedPart(file, PartPlace::End, VPK_FOOTER_SIZE, "VPK footer", header, refusal))
        return false;
    if (header[VPK_FOOTER_TYPE] != VPK_TYPE) {
        refusal.Refuse(LOAD_NOT_RECOGNISED, "the VPK footer type is %u, not %u",
                       static_cast<unsigned>(header[VPK_FOOTER_TYPE]), static_cast<unsigned>(VPK_TYPE));
        return false;
    }
    uint32_t directoryOffset = ReadU32(&header[VPK_FOOTER_DIRECTORY_OFFSET]);
    // Cannot wrap, as the footer has just been read from the file. For a file of 1009 bytes it
    // gives 1000, so the directory may start at 999 at the latest.
    uint64_t footer = file.Size() - VPK_FOOTER_SIZE;
    if (directoryOffset >= footer) {
        refusal.Refuse(LOAD_DAMAGED, "the directory offset %u is not before the footer at offset %llu",
                       directoryOffset, static_cast<unsigned long long>(footer));
        return false;
    }
    return true;
}

void VpkPack::List(const AddEntryFn& addEntry, LoadError& damage)
{
    const std::vector<uint8_t>& header = Header();
    uint32_t fileCount = ReadU32(&header[VPK_FOOTER_FILE_COUNT]);
    SequentialReader reader(File(), ReadU32(&header[VPK_FOOTER_DIRECTORY_OFFSET]));
    std::string name;
    // A count larger than the directory ends at the end of the file.
    for (uint32_t i = 0; i < fileCount; ++i) {
        uint64_t record = reader.Position();
        // Shared by the reads that can run out of file; the offset is that of the record's start,
        // not of the field that failed.
        auto cut = [&] {
            damage.Warn("the directory stops at entry %u of %u: the file ends inside the entry at offset %llu", i + 1,
                        fileCount, static_cast<unsigned long long>(record));
        };
        uint32_t nameLength = 0;
        if (!reader.ReadU32(nameLength)) {
            cut();
            return;
        }
        // Tested before the resize, so that a damaged length cannot ask for up to 4 GiB of memory.
        if (nameLength > reader.Remaining()) {
            damage.Warn("the directory stops at entry %u of %u: the name length %u at offset %llu runs past the end "
                        "of the file",
                        i + 1, fileCount, nameLength, static_cast<unsigned long long>(record));
            return;
        }
        name.resize(nameLength);
        uint32_t dataOffset = 0;
        uint32_t dataSize = 0;
        // The order of these reads is the order of the fields in the file, and the first that
        // fails ends the chain.
        if (!reader.Read(name.data(), nameLength) || !reader.ReadU32(dataOffset) || !reader.ReadU32(dataSize)) {
            cut();
            return;
        }
        PackEntry entry;
        entry.name = name;
        entry.location = dataOffset;
        entry.size = MemberSizeInFile(name, dataOffset, dataSize, reader.FileSize(), damage);
        entry.storedSize = entry.size;
        addEntry(std::move(entry));
    }
}

} // namespace

std::unique_ptr<PackFormat> CreateVpkDriver()
{
    return std::make_unique<VpkFormat>();
}
