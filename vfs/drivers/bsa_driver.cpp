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

constexpr uint32_t BSA_HEADER_SIZE = 36;
constexpr char BSA_FILE_ID[] = "BSA"; // with its terminator: four bytes
constexpr uint32_t BSA_VERSION = 103;
constexpr size_t BSA_HEADER_VERSION = 4;
constexpr size_t BSA_HEADER_ARCHIVE_FLAGS = 12;
constexpr size_t BSA_HEADER_FOLDER_COUNT = 16;
constexpr size_t BSA_HEADER_FILE_COUNT = 20;
constexpr size_t BSA_HEADER_FOLDER_NAMES_LENGTH = 24;
constexpr size_t BSA_HEADER_FILE_NAMES_LENGTH = 28;
constexpr uint32_t BSA_ARCHIVE_COMPRESSED = 0x4;

constexpr uint64_t BSA_FOLDER_RECORD_SIZE = 16;
constexpr size_t BSA_FOLDER_FILE_COUNT = 8;

constexpr uint64_t BSA_FILE_RECORD_SIZE = 16;
constexpr size_t BSA_FILE_SIZE_WORD = 8;
constexpr size_t BSA_FILE_OFFSET = 12;
constexpr uint32_t BSA_SIZE_MASK = 0x3FFFFFFF;
constexpr uint32_t BSA_SIZE_TOGGLES_COMPRESSION = 0x40000000;

constexpr uint32_t BSA_ORIGINAL_SIZE_BYTES = 4;
// Longest file name of the name block, without its terminator; a longer run of bytes
// marks a damaged block.
constexpr size_t BSA_LONGEST_FILE_NAME = 259;

// Where the directory's three parts begin, from the header's counts.
struct BsaLayout {
    uint32_t archiveFlags = 0;
    uint32_t folderCount = 0;
    uint64_t blocksStart = 0;
    uint64_t namesStart = 0;
    uint64_t namesEnd = 0;
};

BsaLayout LayoutOf(const std::vector<uint8_t>& header)
{
    BsaLayout layout;
    layout.archiveFlags = ReadU32(&header[BSA_HEADER_ARCHIVE_FLAGS]);
    layout.folderCount = ReadU32(&header[BSA_HEADER_FOLDER_COUNT]);
    layout.blocksStart = BSA_HEADER_SIZE + BSA_FOLDER_RECORD_SIZE * layout.folderCount;
    layout.namesStart = layout.blocksStart + BSA_FILE_RECORD_SIZE * ReadU32(&header[BSA_HEADER_FILE_COUNT]) +
                        ReadU32(&header[BSA_HEADER_FOLDER_NAMES_LENGTH]) + layout.folderCount;
    layout.namesEnd = layout.namesStart + ReadU32(&header[BSA_HEADER_FILE_NAMES_LENGTH]);
    return layout;
}

// Why the folders or a folder's files end before their counts.
constexpr const char* BSA_FILE_ENDS = "the file ends";
constexpr const char* BSA_NAME_TOO_LONG = "a name is longer than 259 characters";
constexpr const char* BSA_NAME_PAST_BLOCK = "a name runs past the end of the name block";

// The next terminated name of the name block; null, or why the block gives none.
const char* ReadFileName(SequentialReader& names, uint64_t namesEnd, std::string& name)
{
    name.clear();
    char c = 0;
    while (names.Position() < namesEnd) {
        if (!names.Read(&c, 1))
            return BSA_FILE_ENDS;
        if (c == '\0')
            return nullptr;
        if (name.size() == BSA_LONGEST_FILE_NAME)
            return BSA_NAME_TOO_LONG;
        name += c;
    }
    return BSA_NAME_PAST_BLOCK;
}

// The folder name of a block: a length byte counting the terminator, then the name.
bool ReadFolderName(SequentialReader& blocks, std::string& prefix)
{
    uint8_t length = 0;
    char bytes[UINT8_MAX];
    if (!blocks.Read(&length, 1) || !blocks.Read(bytes, length))
        return false;
    std::string_view name(bytes, length);
    prefix.assign(name.substr(0, name.find('\0')));
    prefix += '\\';
    return true;
}

// One open .bsa archive; each member is stored or zlib-compressed.
class BsaPack final : public OpenPack {
public:
    using OpenPack::OpenPack;

    void List(const AddEntryFn& addEntry, LoadError& damage) override;
    // A compressed member is a zlib stream; a damaged one reads as nothing.
    bool Span(const PackEntry& entry, MemberSpan& span) const override;

private:
    // Fills a member record from a file record and tells whether the member is compressed.
    static void DescribeMember(const platform::RealFile& file, uint64_t fileSize, bool compressedByDefault,
                               const uint8_t* record, PackEntry& entry, bool& isCompressed);
    bool IsCompressed(const PackEntry& entry) const;

    // The locations of the compressed members whose stream is exactly as long as their
    // content, sorted: for them alone storedSize equals size.
    std::vector<uint32_t> compressedAtStoredSize;
};

// Serves Bethesda .bsa archives of version 103: folder records, per-folder blocks of file
// records, a block of file names, then the data.
class BsaFormat final : public PackFormat {
public:
    BsaFormat() : PackFormat(".bsa") {}

protected:
    bool ReadHeader(const platform::RealFile& file, std::vector<uint8_t>& header, LoadError& refusal) const override;
    std::unique_ptr<OpenPack> Adopt(const std::string&, platform::RealFile file,
                                    std::vector<uint8_t> header) const override
    {
        return std::make_unique<BsaPack>(std::move(file), std::move(header));
    }
};

bool BsaFormat::ReadHeader(const platform::RealFile& file, std::vector<uint8_t>& header, LoadError& refusal) const
{
    if (!ReadFixedPart(file, PartPlace::Start, BSA_HEADER_SIZE, "header", header, refusal))
        return false;
    if (std::memcmp(header.data(), BSA_FILE_ID, sizeof BSA_FILE_ID) != 0) {
        refusal.Refuse(LOAD_NOT_RECOGNISED, "no BSA signature (BSA\\0) at the start");
        return false;
    }
    uint32_t version = ReadU32(&header[BSA_HEADER_VERSION]);
    if (version != BSA_VERSION) {
        refusal.Refuse(LOAD_UNSUPPORTED, "BSA version %u is not read (%u is)", version, BSA_VERSION);
        return false;
    }
    return true;
}

void BsaPack::DescribeMember(const platform::RealFile& file, uint64_t fileSize, bool compressedByDefault,
                               const uint8_t* record, PackEntry& entry, bool& isCompressed)
{
    uint32_t sizeWord = ReadU32(record + BSA_FILE_SIZE_WORD);
    uint32_t offset = ReadU32(record + BSA_FILE_OFFSET);
    uint32_t storedSize = SizeInFile(offset, sizeWord & BSA_SIZE_MASK, fileSize);
    isCompressed = compressedByDefault != ((sizeWord & BSA_SIZE_TOGGLES_COMPRESSION) != 0);
    if (!isCompressed) {
        entry.location = offset;
        entry.storedSize = storedSize;
        entry.size = storedSize;
        return;
    }
    // A compressed member too short to hold its original size stays listed, empty.
    uint8_t originalSize[BSA_ORIGINAL_SIZE_BYTES];
    bool sized = storedSize >= BSA_ORIGINAL_SIZE_BYTES && file.ReadExact(offset, originalSize, sizeof originalSize);
    entry.location = offset + BSA_ORIGINAL_SIZE_BYTES;
    entry.storedSize = sized ? storedSize - BSA_ORIGINAL_SIZE_BYTES : 0;
    uint64_t largest = DEFLATE_LARGEST_RATIO * entry.storedSize;
    entry.size = sized ? static_cast<uint32_t>(std::min<uint64_t>(ReadU32(originalSize), largest)) : 0;
}

void BsaPack::List(const AddEntryFn& addEntry, LoadError& damage)
{
    const platform::RealFile& file = File();
    std::vector<uint32_t>& alike = compressedAtStoredSize;
    BsaLayout layout = LayoutOf(Header());
    bool compressedByDefault = (layout.archiveFlags & BSA_ARCHIVE_COMPRESSED) != 0;
    SequentialReader folders(file, BSA_HEADER_SIZE);
    SequentialReader blocks(file, layout.blocksStart);
    SequentialReader names(file, layout.namesStart);
    std::string prefix;
    std::string fileName;
    uint8_t folderRecord[BSA_FOLDER_RECORD_SIZE];
    uint8_t fileRecord[BSA_FILE_RECORD_SIZE];
    // Counts larger than the file end where the bytes end: every step reads from the file.
    const char* fault = nullptr;
    for (uint32_t folder = 0; folder < layout.folderCount && fault == nullptr; ++folder) {
        if (!folders.Read(folderRecord, sizeof folderRecord) || !ReadFolderName(blocks, prefix)) {
            damage.Warn("the folders end after %u of %u: %s", folder, layout.folderCount, BSA_FILE_ENDS);
            break;
        }
        uint32_t fileCount = ReadU32(folderRecord + BSA_FOLDER_FILE_COUNT);
        for (uint32_t i = 0; i < fileCount; ++i) {
            fault = blocks.Read(fileRecord, sizeof fileRecord) ? ReadFileName(names, layout.namesEnd, fileName)
                                                               : BSA_FILE_ENDS;
            if (fault != nullptr) {
                damage.Warn("folder %u ends after %u of its %u files: %s", folder + 1, i, fileCount, fault);
                break;
            }
            PackEntry entry;
            bool isCompressed = false;
            DescribeMember(file, folders.FileSize(), compressedByDefault, fileRecord, entry, isCompressed);
            if (isCompressed && entry.storedSize == entry.size && entry.size != 0)
                alike.push_back(entry.location);
            std::string name = prefix + fileName;
            entry.name = name;
            addEntry(std::move(entry));
        }
    }
    std::sort(alike.begin(), alike.end());
}

bool BsaPack::IsCompressed(const PackEntry& entry) const
{
    return entry.storedSize != entry.size ||
           std::binary_search(compressedAtStoredSize.begin(), compressedAtStoredSize.end(), entry.location);
}

bool BsaPack::Span(const PackEntry& entry, MemberSpan& span) const
{
    MemberCoding coding = IsCompressed(entry) ? MemberCoding::ZlibStream : MemberCoding::Stored;
    span = MemberSpan{entry.location, entry.storedSize, entry.size, coding, false, 0};
    return true;
}

} // namespace

std::unique_ptr<PackFormat> CreateBsaDriver()
{
    return std::make_unique<BsaFormat>();
}
