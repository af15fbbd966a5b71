#include "foundation/little_endian.h"
#include "vfs/drivers/drivers.h"
#include "vfs/drivers/fixed_part.h"
#include "vfs/drivers/member_bounds.h"
#include "vfs/drivers/sequential_reader.h"

#include <cstring>
#include <string>
#include <string_view>
#include <utility>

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

    // Whether a node of the given size at the offset lies wholly inside the directory.
    bool Holds(uint32_t offset, size_t nodeSize) const
    {
        return offset < bytes.size() && nodeSize <= bytes.size() - offset;
    }
    // True the first time a node of the given size at the offset is entered, when the
    // directory holds it.
    bool Enter(uint32_t offset, size_t nodeSize)
    {
        if (!Holds(offset, nodeSize) || visited[offset])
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

// Enters the node of a list and reads its name, nameField bytes into it; false when the list
// stops there, with where and why in damage. list names the list, index counts its nodes from 1.
bool EnterNode(TpkDirectory& directory, uint32_t node, size_t nameField, std::string_view& name,
               const std::string& list, uint32_t index, LoadError& damage)
{
    if (!directory.Enter(node, nameField + 1)) {
        damage.Warn("%s stops at entry %u: its node at offset %u %s", list.c_str(), index, node,
                    directory.Holds(node, nameField + 1) ? "is one already read (the links loop)"
                                                          : "lies outside the directory");
        return false;
    }
    if (!directory.NameAt(node + nameField, name)) {
        damage.Warn("%s stops at entry %u: its name at offset %llu does not end within the directory or within %u "
                    "characters",
                    list.c_str(), index, static_cast<unsigned long long>(node + nameField),
                    static_cast<unsigned>(MEMBER_LONGEST_PATH));
        return false;
    }
    return true;
}

// One open PAK-signed .dat file; nothing in it is compressed.
class TpkPack final : public OpenPack {
public:
    using OpenPack::OpenPack;

    void List(const AddEntryFn& addEntry, LoadError& damage) override;

private:
    static void ReadFolderFiles(TpkDirectory& directory, uint64_t fileSize, uint32_t firstFile,
                                std::string_view folderName, const AddEntryFn& addEntry, LoadError& damage);
};

// Serves PAK-signed .dat files: a directory at the start of the file holding a linked list
// of folders, each with a linked list of its files.
class TpkFormat final : public PackFormat {
public:
    TpkFormat() : PackFormat(".dat") {}

protected:
    bool ReadHeader(const platform::RealFile& file, std::vector<uint8_t>& header, LoadError& refusal) const override;
    std::unique_ptr<OpenPack> Adopt(const std::string&, platform::RealFile file,
                                    std::vector<uint8_t> header) const override
    {
        return std::make_unique<TpkPack>(std::move(file), std::move(header));
    }
};

bool TpkFormat::ReadHeader(const platform::RealFile& file, std::vector<uint8_t>& header, LoadError& refusal) const
{
    if (!ReadFixedPart(file, PartPlace::Start, TPK_HEADER_SIZE, "header", header, refusal))
        return false;
    if (std::memcmp(header.data(), TPK_SIGNATURE, sizeof TPK_SIGNATURE) != 0) {
        refusal.Refuse(LOAD_NOT_RECOGNISED, "the file does not begin with \"%s\" and a zero byte", TPK_SIGNATURE);
        return false;
    }
    uint64_t fileSize = file.Size();
    const struct {
        const char* name;
        size_t at;
    } sizeFields[] = {{"directory size", TPK_HEADER_DIRECTORY_SIZE}, {"second size field", TPK_HEADER_SECOND_SIZE}};
    for (const auto& field : sizeFields) {
        if (ReadU32(&header[field.at]) >= fileSize) {
            refusal.Refuse(LOAD_DAMAGED, "the %s %u is not below the file size (%llu bytes)", field.name,
                           ReadU32(&header[field.at]), static_cast<unsigned long long>(fileSize));
            return false;
        }
    }
    return true;
}

void TpkPack::List(const AddEntryFn& addEntry, LoadError& damage)
{
    const platform::RealFile& file = File();
    const std::vector<uint8_t>& header = Header();
    uint64_t fileSize = file.Size();
    uint32_t directorySize = ReadU32(&header[TPK_HEADER_DIRECTORY_SIZE]);
    if (directorySize >= fileSize) {
        damage.Warn("the directory size %u is not below the file size (%llu bytes)", directorySize,
                    static_cast<unsigned long long>(fileSize));
        return;
    }
    std::vector<uint8_t> bytes(directorySize);
    if (!file.ReadExact(0, bytes.data(), directorySize)) {
        damage.Warn("the %u-byte directory cannot be read", directorySize);
        return;
    }
    TpkDirectory directory(std::move(bytes));
    std::string_view folderName;
    // A directory of the header alone holds no folders.
    uint32_t folder = directorySize > TPK_FIRST_FOLDER ? TPK_FIRST_FOLDER : 0;
    const std::string list = "the folder list";
    for (uint32_t index = 1; folder != 0; folder = directory.U32(folder + TPK_FOLDER_NEXT), ++index) {
        if (!EnterNode(directory, folder, TPK_FOLDER_NAME, folderName, list, index, damage))
            return;
        ReadFolderFiles(directory, fileSize, directory.U32(folder + TPK_FOLDER_FIRST_FILE), folderName,
                        addEntry, damage);
    }
}

void TpkPack::ReadFolderFiles(TpkDirectory& directory, uint64_t fileSize, uint32_t firstFile,
                              std::string_view folderName, const AddEntryFn& addEntry, LoadError& damage)
{
    std::string_view fileName;
    const std::string list = "the file list of the folder " + std::string(folderName);
    for (uint32_t node = firstFile, index = 1; node != 0; node = directory.U32(node + TPK_FILE_NEXT), ++index) {
        if (!EnterNode(directory, node, TPK_FILE_NAME, fileName, list, index, damage))
            return;
        uint32_t dataOffset = 0;
        uint32_t reference = directory.U32(node + TPK_FILE_DATA_REFERENCE);
        if (!directory.WordAt(reference, dataOffset)) {
            damage.Warn("the member %.*s\\%.*s is left out: its data reference %u lies outside the directory",
                        static_cast<int>(folderName.size()), folderName.data(), static_cast<int>(fileName.size()),
                        fileName.data(), reference);
            continue;
        }
        if (folderName.size() + 1 + fileName.size() > MEMBER_LONGEST_PATH)
            continue;
        std::string name;
        name.reserve(folderName.size() + 1 + fileName.size());
        name.append(folderName).append(1, '\\').append(fileName);
        PackEntry entry;
        entry.name = name;
        entry.location = dataOffset;
        entry.size = MemberSizeInFile(name, dataOffset, directory.U32(node + TPK_FILE_SIZE), fileSize, damage);
        entry.storedSize = entry.size;
        addEntry(std::move(entry));
    }
}

} // namespace

std::unique_ptr<PackFormat> CreateTpkDriver()
{
    return std::make_unique<TpkFormat>();
}
