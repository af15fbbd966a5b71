#include "foundation/little_endian.h"
#include "vfs/drivers/drivers.h"
#include "vfs/drivers/member_bounds.h"
#include "vfs/drivers/sequential_reader.h"

#include <cstring>
#include <string_view>

namespace {

constexpr uint32_t TPK_HEADER_SIZE = 12;
constexpr char TPK_SIGNATURE[] = "PAK"; // with its terminator: four bytes
constexpr size_t TPK_HEADER_DIRECTORY_SIZE = 4;
constexpr size_t TPK_HEADER_SECOND_SIZE = 8;
constexpr uint32_t TPK_FIRST_FOLDER = 12;

constexpr size_t TPK_FOLDER_NEXT = 0;
constexpr size_t TPK_FOLDER_FIRST_FILE = 4;
constexpr size_t TPK_FOLDER_NAME = 8;

constexpr size_t TPK_FILE_NEXT = 0;
constexpr size_t TPK_FILE_SIZE = 4;
constexpr size_t TPK_FILE_DATA_REFERENCE = 12;
constexpr size_t TPK_FILE_NAME = 16;

// The directory in memory, with the node offsets already walked, so that links forming
// a cycle end their list.
class TpkDirectory {
public:
    explicit TpkDirectory(std::vector<uint8_t> bytes) : bytes(std::move(bytes)), visited(this->bytes.size()) {}

    // True the first time a node of the given size at the offset is entered, when the
    // node lies wholly inside the directory.
    bool Enter(uint32_t offset, size_t nodeSize)
    {
        if (offset >= bytes.size() || nodeSize > bytes.size() - offset || visited[offset])
            return false;
        visited[offset] = true;
        return true;
    }
    uint32_t U32(size_t offset) const { return ReadU32(&bytes[offset]); }
    // The 32-bit word at a reference; false when it lies outside the directory.
    bool WordAt(uint32_t offset, uint32_t& value) const
    {
        if (offset > bytes.size() || bytes.size() - offset < sizeof value)
            return false;
        value = U32(offset);
        return true;
    }
    // The terminated string at the offset; false when the directory ends first or it is
    // longer than a member path can be.
    bool NameAt(size_t offset, std::string_view& name) const
    {
        std::string_view rest(reinterpret_cast<const char*>(bytes.data()) + offset, bytes.size() - offset);
        size_t end = rest.substr(0, MEMBER_LONGEST_PATH + 1).find('\0');
        if (end == std::string_view::npos)
            return false;
        name = rest.substr(0, end);
        return true;
    }

private:
    std::vector<uint8_t> bytes;
    std::vector<bool> visited;
};

// Serves PAK-signed .dat files: a directory at the start of the file holding a linked list
// of folders, each with a linked list of its files; nothing is compressed.
class TpkDriver final : public ArchiveDriver {
public:
    TpkDriver() : ArchiveDriver(".dat") {}

protected:
    bool ReadHeader(const platform::RealFile& file, std::vector<uint8_t>& header, LoadError& refusal) override;
    void ReadDirectory(int16_t archive, const platform::RealFile& file, const std::vector<uint8_t>& header,
                       const AddEntryFn& addEntry, LoadError& damage) override;

private:
    static void ReadFolderFiles(int16_t archive, TpkDirectory& directory, uint64_t fileSize, uint32_t firstFile,
                                std::string_view folderName, const AddEntryFn& addEntry);
};

bool TpkDriver::ReadHeader(const platform::RealFile& file, std::vector<uint8_t>& header, LoadError& refusal)
{
    header.resize(TPK_HEADER_SIZE);
    uint64_t fileSize = file.Size();
    return file.ReadExact(0, header.data(), TPK_HEADER_SIZE) &&
           std::memcmp(header.data(), TPK_SIGNATURE, sizeof TPK_SIGNATURE) == 0 &&
           ReadU32(&header[TPK_HEADER_DIRECTORY_SIZE]) < fileSize &&
           ReadU32(&header[TPK_HEADER_SECOND_SIZE]) < fileSize;
}

void TpkDriver::ReadDirectory(int16_t archive, const platform::RealFile& file, const std::vector<uint8_t>& header,
                              const AddEntryFn& addEntry, LoadError& damage)
{
    uint64_t fileSize = file.Size();
    uint32_t directorySize = ReadU32(&header[TPK_HEADER_DIRECTORY_SIZE]);
    if (directorySize >= fileSize)
        return;
    std::vector<uint8_t> bytes(directorySize);
    if (!file.ReadExact(0, bytes.data(), directorySize))
        return;
    TpkDirectory directory(std::move(bytes));
    std::string_view folderName;
    for (uint32_t folder = TPK_FIRST_FOLDER; folder != 0 && directory.Enter(folder, TPK_FOLDER_NAME + 1);
         folder = directory.U32(folder + TPK_FOLDER_NEXT)) {
        if (!directory.NameAt(folder + TPK_FOLDER_NAME, folderName))
            return;
        ReadFolderFiles(archive, directory, fileSize, directory.U32(folder + TPK_FOLDER_FIRST_FILE), folderName,
                        addEntry);
    }
}

void TpkDriver::ReadFolderFiles(int16_t archive, TpkDirectory& directory, uint64_t fileSize, uint32_t firstFile,
                                std::string_view folderName, const AddEntryFn& addEntry)
{
    std::string_view fileName;
    for (uint32_t node = firstFile; node != 0 && directory.Enter(node, TPK_FILE_NAME + 1);
         node = directory.U32(node + TPK_FILE_NEXT)) {
        if (!directory.NameAt(node + TPK_FILE_NAME, fileName))
            return;
        uint32_t dataOffset = 0;
        if (!directory.WordAt(directory.U32(node + TPK_FILE_DATA_REFERENCE), dataOffset) ||
            folderName.size() + 1 + fileName.size() > MEMBER_LONGEST_PATH)
            continue;
        std::string name;
        name.reserve(folderName.size() + 1 + fileName.size());
        name.append(folderName).append(1, '\\').append(fileName);
        PackEntry entry;
        entry.archive = archive;
        entry.name = name;
        entry.location = dataOffset;
        entry.size = SizeInFile(dataOffset, directory.U32(node + TPK_FILE_SIZE), fileSize);
        entry.storedSize = entry.size;
        addEntry(std::move(entry));
    }
}

} // namespace

std::unique_ptr<ArchiveDriver> CreateTpkDriver()
{
    return std::make_unique<TpkDriver>();
}
