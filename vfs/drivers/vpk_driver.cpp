#include "foundation/little_endian.h"
#include "vfs/drivers/drivers.h"
#include "vfs/drivers/member_bounds.h"
#include "vfs/drivers/sequential_reader.h"

namespace {

// The footer: the last 9 bytes of the file.
constexpr uint32_t VPK_FOOTER_SIZE = 9;
constexpr size_t VPK_FOOTER_FILE_COUNT = 0;
constexpr size_t VPK_FOOTER_DIRECTORY_OFFSET = 4;
constexpr size_t VPK_FOOTER_TYPE = 8;
constexpr uint8_t VPK_TYPE = 0;

// Serves the numbered .vpk files of Bloodlines: member data, then a directory of
// records (name length, name, data offset, data size), then the footer.
class VpkDriver final : public ArchiveDriver {
public:
    VpkDriver() : ArchiveDriver(".vpk") {}

protected:
    bool ReadHeader(const platform::RealFile& file, std::vector<uint8_t>& header, LoadError& refusal) override;
    void ReadDirectory(int16_t archive, const platform::RealFile& file, const std::vector<uint8_t>& header,
                       const AddEntryFn& addEntry, LoadError& damage) override;
};

bool VpkDriver::ReadHeader(const platform::RealFile& file, std::vector<uint8_t>& header, LoadError& refusal)
{
    uint64_t size = file.Size();
    if (size < VPK_FOOTER_SIZE)
        return false;
    header.resize(VPK_FOOTER_SIZE);
    if (!file.ReadExact(size - VPK_FOOTER_SIZE, header.data(), VPK_FOOTER_SIZE))
        return false;
    return ReadU32(&header[VPK_FOOTER_DIRECTORY_OFFSET]) < size - VPK_FOOTER_SIZE &&
           header[VPK_FOOTER_TYPE] == VPK_TYPE;
}

void VpkDriver::ReadDirectory(int16_t archive, const platform::RealFile& file, const std::vector<uint8_t>& header,
                              const AddEntryFn& addEntry, LoadError& damage)
{
    uint32_t fileCount = ReadU32(&header[VPK_FOOTER_FILE_COUNT]);
    SequentialReader reader(file, ReadU32(&header[VPK_FOOTER_DIRECTORY_OFFSET]));
    std::string name;
    // A count larger than the directory ends at the end of the file.
    for (uint32_t i = 0; i < fileCount && reader.Remaining() > 0; ++i) {
        uint32_t nameLength = 0;
        if (!reader.ReadU32(nameLength) || nameLength > reader.Remaining())
            return;
        name.resize(nameLength);
        uint32_t dataOffset = 0;
        uint32_t dataSize = 0;
        if (!reader.Read(name.data(), nameLength) || !reader.ReadU32(dataOffset) || !reader.ReadU32(dataSize))
            return;
        PackEntry entry;
        entry.archive = archive;
        entry.name = name;
        entry.location = dataOffset;
        entry.size = SizeInFile(dataOffset, dataSize, reader.FileSize());
        entry.storedSize = entry.size;
        addEntry(std::move(entry));
    }
}

} // namespace

std::unique_ptr<ArchiveDriver> CreateVpkDriver()
{
    return std::make_unique<VpkDriver>();
}
