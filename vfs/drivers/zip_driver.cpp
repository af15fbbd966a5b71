#include "foundation/little_endian.h"
#include "platform/real_path.h"
#include "vfs/drivers/drivers.h"
#include "vfs/drivers/member_bounds.h"
#include "vfs/drivers/sequential_reader.h"

#include <algorithm>
#include <chrono>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

namespace {

// End of central directory record, from its signature through the comment length.
constexpr uint32_t ZIP_END_SIGNATURE = 0x06054B50;
constexpr uint32_t ZIP_END_RECORD_SIZE = 22;
constexpr size_t ZIP_END_ENTRY_COUNT = 10;
constexpr size_t ZIP_END_DIRECTORY_SIZE = 12;
constexpr size_t ZIP_END_DIRECTORY_OFFSET = 16;
constexpr size_t ZIP_END_COMMENT_LENGTH = 20;
constexpr uint32_t ZIP_LONGEST_COMMENT = 0xFFFF;

// Central directory file header, followed by name, extra field and comment.
constexpr uint32_t ZIP_CENTRAL_SIGNATURE = 0x02014B50;
constexpr uint32_t ZIP_CENTRAL_HEADER_SIZE = 46;
constexpr size_t ZIP_CENTRAL_MADE_BY = 4;
constexpr size_t ZIP_CENTRAL_FLAGS = 8;
constexpr size_t ZIP_CENTRAL_METHOD = 10;
constexpr size_t ZIP_CENTRAL_TIME = 12;
constexpr size_t ZIP_CENTRAL_DATE = 14;
constexpr size_t ZIP_CENTRAL_CRC = 16;
constexpr size_t ZIP_CENTRAL_COMPRESSED_SIZE = 20;
constexpr size_t ZIP_CENTRAL_UNCOMPRESSED_SIZE = 24;
constexpr size_t ZIP_CENTRAL_NAME_LENGTH = 28;
constexpr size_t ZIP_CENTRAL_EXTRA_LENGTH = 30;
constexpr size_t ZIP_CENTRAL_COMMENT_LENGTH = 32;
constexpr size_t ZIP_CENTRAL_EXTERNAL_ATTRIBUTES = 38;
constexpr size_t ZIP_CENTRAL_LOCAL_OFFSET = 42;
// The location of a folder entry, which is in no member table.
constexpr uint32_t ZIP_NO_MEMBER = UINT32_MAX;

// An archiver on Unix says so in the high byte of "version made by" and keeps the file's mode
// in the high 16 bits of the external attributes; a symbolic link's member holds its target.
constexpr uint8_t ZIP_HOST_UNIX = 3;
constexpr uint32_t UNIX_FILE_TYPE = 0170000;
constexpr uint32_t UNIX_SYMBOLIC_LINK = 0120000;
// The longest target a link can have on Linux, its terminator included.
constexpr uint32_t LONGEST_LINK_TARGET = 4096;

// Local file header, followed by name and extra field, then the data.
constexpr uint32_t ZIP_LOCAL_SIGNATURE = 0x04034B50;
constexpr uint32_t ZIP_LOCAL_HEADER_SIZE = 30;
constexpr size_t ZIP_LOCAL_NAME_LENGTH = 26;
constexpr size_t ZIP_LOCAL_EXTRA_LENGTH = 28;

// ZIP64: the locator just before the end record names the ZIP64 end record, which holds the
// counts and offsets that the end record marks with all bits set; a central header's values
// so marked stand in its extra field of ID 1, in the order of the header's fields.
constexpr uint32_t ZIP64_LOCATOR_SIGNATURE = 0x07064B50;
constexpr uint32_t ZIP64_LOCATOR_SIZE = 20;
constexpr size_t ZIP64_LOCATOR_RECORD_OFFSET = 8;
constexpr uint32_t ZIP64_END_SIGNATURE = 0x06064B50;
constexpr uint32_t ZIP64_END_RECORD_SIZE = 56;
constexpr size_t ZIP64_END_ENTRY_COUNT = 32;
constexpr size_t ZIP64_END_DIRECTORY_SIZE = 40;
constexpr size_t ZIP64_END_DIRECTORY_OFFSET = 48;
constexpr uint16_t ZIP64_EXTRA_ID = 1;
constexpr uint16_t ZIP_MARKED_COUNT = 0xFFFF;
constexpr uint32_t ZIP_MARKED_VALUE = 0xFFFFFFFF;

// Where the central directory lies, as ReadHeader finds it and ReadDirectory reads it: the
// entry count, the directory's offset and size as recorded, and the position of the record
// that follows the directory (ZIP64's own end record, or the end record).
constexpr size_t ZIP_PLACE_ENTRIES = 0;
constexpr size_t ZIP_PLACE_DIRECTORY_OFFSET = 8;
constexpr size_t ZIP_PLACE_DIRECTORY_SIZE = 16;
constexpr size_t ZIP_PLACE_RECORD_POSITION = 24;
constexpr size_t ZIP_PLACE_SIZE = 32;

// The end record is looked for over the whole range an archive comment can take.
constexpr uint32_t ZIP_PROBE_WINDOW = ZIP_LONGEST_COMMENT + ZIP_END_RECORD_SIZE;
constexpr uint64_t ZIP_SMALLEST_FILE = 69;
// Maps carry a ZIP lump; they belong to the BSP lump driver.
constexpr char ZIP_REFUSED_EXTENSION[] = ".bsp";
// The compression methods read: a member copied as it lies, and one inflated.
constexpr uint16_t ZIP_METHOD_STORED = 0;
constexpr uint16_t ZIP_METHOD_DEFLATED = 8;
// The general purpose flag of an encrypted member.
constexpr uint16_t ZIP_FLAG_ENCRYPTED = 1;

// The names of the compression methods that archivers use besides the two read, for saying
// why a member is left out.
constexpr struct {
    uint16_t method;
    const char* name;
} ZIP_METHOD_NAMES[] = {
    {1, "shrunk"}, {6, "imploded"}, {9, "Deflate64"}, {12, "bzip2"}, {14, "LZMA"},
    {93, "Zstandard"}, {95, "xz"}, {98, "PPMd"}, {99, "WinZip AES encryption"},
};

// The values of a central header that place, size and code its member, widened by its ZIP64
// field.
struct CentralValues {
    uint16_t flags = 0;
    uint16_t method = 0;
    uint32_t crc = 0;
    uint64_t storedSize = 0;
    uint64_t size = 0;
    uint64_t localOffset = 0;
    bool link = false;
    uint16_t time = 0; // MS-DOS time and date of the last change
    uint16_t date = 0;
};

// Why and where the read of a central directory stopped; no reason while it goes on.
struct DirectoryStop {
    const char* why = nullptr;
    uint64_t offset = 0;
};

// What the central directory says of a member beside its entry; the entry's location is the
// index of its info, since several entries may name one local header.
struct ZipMemberInfo {
    uint32_t localHeader;
    uint32_t crc;
    uint16_t method;
    uint16_t flags;
    // The MS-DOS time and date of the last change, kept from the directory so that showing
    // or sorting by them reads nothing.
    uint16_t time;
    uint16_t date;
    bool link;
    // The index among the archive's overlapped names of the member whose data this one's
    // overlaps; -1 for a member whose data is its own.
    int32_t overlaps = -1;
};

// What the directory of one open archive says beside its entries.
struct ZipArchive {
    std::vector<ZipMemberInfo> members; // in the order of the directory
    std::vector<std::string> overlappedNames; // as stored, of the members whose data later ones overlap
};

// Where a member's bytes lie as its central header says: from its local header to the end of
// its compressed data. The local header's extra field, which the central header does not
// give, is left out, so that an extent is never longer than the member's true one.
struct DataExtent {
    uint64_t begin;
    uint64_t end;
    uint64_t centralHeader; // where the member's central header lies, for its name
};

// What the read of one central directory carries from entry to entry.
struct DirectoryRead {
    uint64_t start = 0;              // where the archive starts in the file
    uint64_t entry = 0;              // where the central header being read starts
    uint64_t fileSize = 0;
    std::vector<uint8_t> extra;      // the extra field of the entry being read
    std::vector<DataExtent> extents; // of the members listed, in their order
};

// One open ZIP archive of stored and deflated members.
class ZipPack final : public OpenPack {
public:
    using OpenPack::OpenPack;

    void List(const AddEntryFn& addEntry, LoadError& damage) override;
    // A damaged member gives the bytes that inflated.
    uint32_t Read(const PackEntry& entry, uint8_t* buffer, uint32_t maximum) const override;
    // The member's bytes past its local header, checked against its CRC-32 when streamed.
    bool Span(const PackEntry& entry, MemberSpan& span) const override;
    std::string Unreadable(const PackEntry& entry) const override;
    // The DOS date and time of the member's local header.
    std::optional<std::chrono::local_seconds> Time(const PackEntry& entry) const override;
    // A member made on Unix with the mode of a symbolic link.
    std::string LinkTarget(const PackEntry& entry) const override;

private:
    // Reads the central directory entry at the reader's position and lists its member.
    DirectoryStop ReadEntry(SequentialReader& reader, DirectoryRead& read, const AddEntryFn& addEntry,
                            LoadError& damage);
    // Lists the member of an entry unless the file cannot hold its bytes.
    void ListMember(const CentralValues& values, const std::string& name, DirectoryRead& read,
                    const AddEntryFn& addEntry, LoadError& damage);
    // Where the member's bytes begin, past its local header; false when that cannot be read.
    bool DataStart(const ZipMemberInfo& info, uint64_t& start) const;
    const ZipMemberInfo* InfoOf(const PackEntry& entry) const;

    ZipArchive archive;
};

// Serves PKWARE ZIP archives, whatever their extension.
class ZipFormat final : public PackFormat {
public:
    ZipFormat() : PackFormat(".zip") {}

protected:
    bool NameMatches(const std::string& path) const override;
    bool ReadHeader(const platform::RealFile& file, std::vector<uint8_t>& header, LoadError& refusal) const override;
    std::unique_ptr<OpenPack> Adopt(const std::string&, platform::RealFile file,
                                    std::vector<uint8_t> header) const override
    {
        return std::make_unique<ZipPack>(std::move(file), std::move(header));
    }
};

// The ZIP64 end record that the locator before the end record at recordPosition names, or
// the one right before the locator where bytes before the archive shift what it names; its
// position in position.
bool ReadZip64EndRecord(const platform::RealFile& file, uint64_t recordPosition,
                        uint8_t (&record)[ZIP64_END_RECORD_SIZE], uint64_t& position)
{
    uint8_t locator[ZIP64_LOCATOR_SIZE];
    if (recordPosition < ZIP64_LOCATOR_SIZE + ZIP64_END_RECORD_SIZE ||
        !file.ReadExact(recordPosition - ZIP64_LOCATOR_SIZE, locator, sizeof locator) ||
        ReadU32(locator) != ZIP64_LOCATOR_SIGNATURE)
        return false;
    for (uint64_t at : {ReadU64(&locator[ZIP64_LOCATOR_RECORD_OFFSET]),
                        recordPosition - ZIP64_LOCATOR_SIZE - ZIP64_END_RECORD_SIZE}) {
        if (file.ReadExact(at, record, sizeof record) && ReadU32(record) == ZIP64_END_SIGNATURE) {
            position = at;
            return true;
        }
    }
    return false;
}

// Fills header with where the central directory lies, from the end record at recordPosition
// and, where it marks its values as too large, from the ZIP64 end record.
bool PlaceDirectory(const platform::RealFile& file, const uint8_t* endRecord, uint64_t recordPosition,
                    std::vector<uint8_t>& header, LoadError& refusal)
{
    header.assign(ZIP_PLACE_SIZE, 0);
    WriteU64(&header[ZIP_PLACE_ENTRIES], ReadU16(&endRecord[ZIP_END_ENTRY_COUNT]));
    WriteU64(&header[ZIP_PLACE_DIRECTORY_OFFSET], ReadU32(&endRecord[ZIP_END_DIRECTORY_OFFSET]));
    WriteU64(&header[ZIP_PLACE_DIRECTORY_SIZE], ReadU32(&endRecord[ZIP_END_DIRECTORY_SIZE]));
    WriteU64(&header[ZIP_PLACE_RECORD_POSITION], recordPosition);
    bool marked = ReadU16(&endRecord[ZIP_END_ENTRY_COUNT]) == ZIP_MARKED_COUNT ||
                  ReadU32(&endRecord[ZIP_END_DIRECTORY_OFFSET]) == ZIP_MARKED_VALUE ||
                  ReadU32(&endRecord[ZIP_END_DIRECTORY_SIZE]) == ZIP_MARKED_VALUE;
    uint8_t record[ZIP64_END_RECORD_SIZE];
    uint64_t zip64Position = 0;
    if (!marked || !ReadZip64EndRecord(file, recordPosition, record, zip64Position))
        return true;
    uint64_t offset = ReadU64(&record[ZIP64_END_DIRECTORY_OFFSET]);
    uint64_t size = ReadU64(&record[ZIP64_END_DIRECTORY_SIZE]);
    if (offset > UINT32_MAX || size > UINT32_MAX) {
        refusal.Refuse(LOAD_UNSUPPORTED, "a ZIP64 central directory at offset %llu (%llu bytes) lies past 4 GiB, "
                                         "which is not read",
                       static_cast<unsigned long long>(offset), static_cast<unsigned long long>(size));
        return false;
    }
    WriteU64(&header[ZIP_PLACE_ENTRIES], ReadU64(&record[ZIP64_END_ENTRY_COUNT]));
    WriteU64(&header[ZIP_PLACE_DIRECTORY_OFFSET], offset);
    WriteU64(&header[ZIP_PLACE_DIRECTORY_SIZE], size);
    // The directory ends where the ZIP64 end record begins.
    WriteU64(&header[ZIP_PLACE_RECORD_POSITION], zip64Position);
    return true;
}

// The values of a central header, those it marks as too large taken from its ZIP64 field.
CentralValues ReadCentralValues(const uint8_t* fixed, const std::vector<uint8_t>& extra)
{
    CentralValues values{ReadU16(&fixed[ZIP_CENTRAL_FLAGS]),
                         ReadU16(&fixed[ZIP_CENTRAL_METHOD]),
                         ReadU32(&fixed[ZIP_CENTRAL_CRC]),
                         ReadU32(&fixed[ZIP_CENTRAL_COMPRESSED_SIZE]),
                         ReadU32(&fixed[ZIP_CENTRAL_UNCOMPRESSED_SIZE]),
                         ReadU32(&fixed[ZIP_CENTRAL_LOCAL_OFFSET]),
                         fixed[ZIP_CENTRAL_MADE_BY + 1] == ZIP_HOST_UNIX &&
                             (ReadU32(&fixed[ZIP_CENTRAL_EXTERNAL_ATTRIBUTES]) >> 16 & UNIX_FILE_TYPE) ==
                                 UNIX_SYMBOLIC_LINK,
                         ReadU16(&fixed[ZIP_CENTRAL_TIME]),
                         ReadU16(&fixed[ZIP_CENTRAL_DATE])};
    for (size_t at = 0; at + 4 <= extra.size();) {
        uint16_t id = ReadU16(&extra[at]);
        size_t end = std::min(extra.size(), at + 4 + ReadU16(&extra[at + 2]));
        if (id == ZIP64_EXTRA_ID) {
            size_t field = at + 4;
            for (uint64_t* value : {&values.size, &values.storedSize, &values.localOffset}) {
                if (*value == ZIP_MARKED_VALUE && field + 8 <= end) {
                    *value = ReadU64(&extra[field]);
                    field += 8;
                }
            }
            return values;
        }
        at = end;
    }
    return values;
}

bool ZipFormat::NameMatches(const std::string& path) const
{
    size_t dot = path.rfind('.');
    if (dot == std::string::npos)
        return false;
    std::string_view extension = std::string_view(path).substr(dot, std::size(ZIP_REFUSED_EXTENSION) - 1);
    return !platform::EqualsIgnoreCase(extension, ZIP_REFUSED_EXTENSION);
}

bool ZipFormat::ReadHeader(const platform::RealFile& file, std::vector<uint8_t>& header, LoadError& refusal) const
{
    uint64_t size = file.Size();
    if (size < ZIP_SMALLEST_FILE) {
        refusal.Refuse(LOAD_NOT_RECOGNISED,
                       "the file is %llu bytes, shorter than the %llu bytes of an end record and one central "
                       "directory entry",
                       static_cast<unsigned long long>(size), static_cast<unsigned long long>(ZIP_SMALLEST_FILE));
        return false;
    }
    auto length = static_cast<uint32_t>(std::min<uint64_t>(size, ZIP_PROBE_WINDOW));
    std::vector<uint8_t> window(length);
    if (!file.ReadExact(size - length, window.data(), length)) {
        refusal.Refuse(LOAD_DAMAGED, "the last %u bytes of the file cannot be read", length);
        return false;
    }
    // The record nearest the end is the archive's own: a stored member near the end
    // may be a ZIP archive with an end record of its own. A signature inside the comment
    // is no record when the comment it claims runs past the end of the file.
    for (uint32_t at = length - ZIP_END_RECORD_SIZE + 1; at-- > 0;) {
        uint32_t commentEnd = at + ZIP_END_RECORD_SIZE + ReadU16(&window[at + ZIP_END_COMMENT_LENGTH]);
        if (ReadU32(&window[at]) == ZIP_END_SIGNATURE && commentEnd <= length)
            return PlaceDirectory(file, &window[at], size - length + at, header, refusal);
    }
    refusal.Refuse(LOAD_NOT_RECOGNISED, "no ZIP end record in the last %u bytes", length);
    return false;
}

// Where the archive starts in the file. Bytes before it (a program the archive was
// appended to) shift every offset the archive records; some writers record the offsets
// from the start of the file all the same, so a directory found where the end record
// says is taken as it is.
uint64_t ArchiveStart(const platform::RealFile& file, const std::vector<uint8_t>& header)
{
    uint64_t recordPosition = ReadU64(&header[ZIP_PLACE_RECORD_POSITION]);
    uint64_t directoryOffset = ReadU64(&header[ZIP_PLACE_DIRECTORY_OFFSET]);
    uint64_t directoryEnd = directoryOffset + ReadU64(&header[ZIP_PLACE_DIRECTORY_SIZE]);
    uint8_t signature[4];
    if (recordPosition <= directoryEnd ||
        (file.ReadExact(directoryOffset, signature, sizeof signature) && ReadU32(signature) == ZIP_CENTRAL_SIGNATURE))
        return 0;
    return recordPosition - directoryEnd;
}

// Why a member's bytes cannot be read, coded as they are: encrypted, or compressed by a method
// other than the two read. Empty for a member that can.
// A DOS date (years from 1980, month, day) and time (hours, minutes, two-second steps); none
// for fields that name no moment, as the zero date of an archiver that stored none.
std::optional<std::chrono::local_seconds> DosTime(uint16_t date, uint16_t time)
{
    using namespace std::chrono;
    year_month_day calendar{year(1980 + (date >> 9)), month((date >> 5) & 0xF), day(date & 0x1F)};
    auto hour = hours(time >> 11);
    auto minute = minutes((time >> 5) & 0x3F);
    auto second = seconds((time & 0x1F) * 2);
    if (!calendar.ok() || hour >= hours(24) || minute >= minutes(60) || second >= minutes(1))
        return std::nullopt;
    return local_days(calendar) + hour + minute + second;
}

std::string UnreadableCoding(uint16_t flags, uint16_t method)
{
    if ((flags & ZIP_FLAG_ENCRYPTED) != 0)
        return "it is encrypted, which is not read";
    if (method == ZIP_METHOD_STORED || method == ZIP_METHOD_DEFLATED)
        return {};
    const char* name = "unknown";
    for (const auto& known : ZIP_METHOD_NAMES) {
        if (known.method == method)
            name = known.name;
    }
    return "its compression method " + std::to_string(method) + " (" + name + ") is not read";
}

// Says in damage why a member is left out: it lies or reaches past 4 GiB, or its compressed
// bytes run past the end of the file.
void WarnLeftOut(LoadError& damage, const std::string& name, uint64_t localHeader, uint64_t storedSize,
                 uint64_t largest, uint64_t fileSize)
{
    if (localHeader > UINT32_MAX)
        damage.Warn("the member %s is left out: its local header at offset %llu lies past 4 GB", name.c_str(),
                    static_cast<unsigned long long>(localHeader));
    else if (largest > UINT32_MAX)
        damage.Warn("the member %s is left out: its %llu bytes are 4 GiB or more, which is not read", name.c_str(),
                    static_cast<unsigned long long>(largest));
    else
        damage.Warn("the member %s is left out: its %llu compressed bytes after the local header at offset %llu run "
                    "past the end of the file (%llu bytes)",
                    name.c_str(), static_cast<unsigned long long>(storedSize),
                    static_cast<unsigned long long>(localHeader), static_cast<unsigned long long>(fileSize));
}

// The name of the member whose central header lies at position, as the archive stores it.
std::string StoredNameAt(const platform::RealFile& file, uint64_t position)
{
    uint8_t fixed[ZIP_CENTRAL_HEADER_SIZE];
    if (!file.ReadExact(position, fixed, sizeof fixed))
        return {};
    std::string name(ReadU16(&fixed[ZIP_CENTRAL_NAME_LENGTH]), '\0');
    if (!file.ReadExact(position + sizeof fixed, name.data(), static_cast<uint32_t>(name.size())))
        return {};
    return name;
}

// Whether the extents lie apart, as in every archive but a hostile one: sorted by where they
// begin, each ends where the next begins or before.
bool LieApart(const std::vector<DataExtent>& extents)
{
    std::vector<std::pair<uint64_t, uint64_t>> spans;
    spans.reserve(extents.size());
    for (const DataExtent& extent : extents)
        spans.emplace_back(extent.begin, extent.end);
    if (!std::is_sorted(spans.begin(), spans.end()))
        std::sort(spans.begin(), spans.end());
    return std::adjacent_find(spans.begin(), spans.end(),
                              [](const auto& first, const auto& next) { return next.first < first.second; }) ==
           spans.end();
}

// Marks each member whose data overlaps that of a member listed before it, as unzip refuses
// such members when it meets them in the directory's order, and keeps the stored names of the
// members overlapped; the count marked. The extents of the members kept never overlap, so
// that the one before a new extent's start and the one after it are all there is to check.
size_t RefuseOverlaps(const platform::RealFile& file, const std::vector<DataExtent>& extents, ZipArchive& archive)
{
    if (LieApart(extents))
        return 0;
    std::map<uint64_t, uint32_t> kept; // the index of each member kept, by where its extent begins
    std::unordered_map<uint32_t, int32_t> named; // the index among the overlapped names, by member
    size_t refused = 0;
    for (uint32_t member = 0; member < extents.size(); ++member) {
        const DataExtent& extent = extents[member];
        auto after = kept.upper_bound(extent.begin);
        uint32_t overlapped = member;
        if (after != kept.begin() && extents[std::prev(after)->second].end > extent.begin)
            overlapped = std::prev(after)->second;
        else if (after != kept.end() && after->first < extent.end)
            overlapped = after->second;
        if (overlapped == member) {
            kept.emplace_hint(after, extent.begin, member);
            continue;
        }
        auto [name, added] = named.try_emplace(overlapped, static_cast<int32_t>(archive.overlappedNames.size()));
        if (added)
            archive.overlappedNames.push_back(StoredNameAt(file, extents[overlapped].centralHeader));
        archive.members[member].overlaps = name->second;
        ++refused;
    }
    return refused;
}

void ZipPack::List(const AddEntryFn& addEntry, LoadError& damage)
{
    const platform::RealFile& file = File();
    const std::vector<uint8_t>& header = Header();
    DirectoryRead read;
    read.start = ArchiveStart(file, header);
    SequentialReader reader(file, read.start + ReadU64(&header[ZIP_PLACE_DIRECTORY_OFFSET]));
    read.fileSize = reader.FileSize();
    uint64_t entry = 0;
    DirectoryStop stop;
    // A damaged or cut directory ends at its first bad header.
    for (; reader.Remaining() > 0; ++entry) {
        stop = ReadEntry(reader, read, addEntry, damage);
        if (stop.why != nullptr)
            break;
    }
    if (stop.why == nullptr)
        stop = {"the file ends", std::min(reader.Position(), reader.FileSize())};
    // The end record's count tells a stop at the directory's end from one inside it.
    uint64_t claimed = ReadU64(&header[ZIP_PLACE_ENTRIES]);
    if (entry < claimed)
        damage.Warn("the central directory stops at entry %llu of %llu: %s at offset %llu",
                    static_cast<unsigned long long>(entry + 1), static_cast<unsigned long long>(claimed), stop.why,
                    static_cast<unsigned long long>(stop.offset));
    size_t refused = RefuseOverlaps(file, read.extents, archive);
    if (refused > 0)
        damage.Warn("members whose data overlaps an earlier member's are refused: %zu of %zu", refused,
                    read.extents.size());
}

DirectoryStop ZipPack::ReadEntry(SequentialReader& reader, DirectoryRead& read, const AddEntryFn& addEntry,
                                 LoadError& damage)
{
    read.entry = reader.Position();
    uint8_t fixed[ZIP_CENTRAL_HEADER_SIZE];
    if (!reader.Read(fixed, sizeof fixed))
        return {"the file ends inside the central header", reader.Position()};
    if (ReadU32(fixed) != ZIP_CENTRAL_SIGNATURE)
        return {"no central header signature", reader.Position() - sizeof fixed};
    std::string name(ReadU16(&fixed[ZIP_CENTRAL_NAME_LENGTH]), '\0');
    if (!reader.Read(name.data(), name.size()))
        return {"the file ends inside the name", reader.Position()};
    read.extra.resize(ReadU16(&fixed[ZIP_CENTRAL_EXTRA_LENGTH]));
    bool extraRead = reader.Read(read.extra.data(), read.extra.size());
    if (!extraRead)
        read.extra.clear();
    bool isFolder = name.empty() || name.back() == '/' || name.back() == '\\';
    if (!isFolder)
        ListMember(ReadCentralValues(fixed, read.extra), name, read, addEntry, damage);
    else if (!name.empty())
        // A folder entry names a folder, which may hold nothing; it has no bytes to read.
        addEntry(PackEntry{name, ZIP_NO_MEMBER, 0, 0});
    if (!extraRead || !reader.Skip(ReadU16(&fixed[ZIP_CENTRAL_COMMENT_LENGTH])))
        return {"the file ends inside the extra field and comment", reader.Position()};
    return {};
}

void ZipPack::ListMember(const CentralValues& values, const std::string& name, DirectoryRead& read,
                         const AddEntryFn& addEntry, LoadError& damage)
{
    bool stored = values.method == ZIP_METHOD_STORED;
    uint64_t localHeader = read.start + values.localOffset;
    uint64_t dataStart = localHeader + ZIP_LOCAL_HEADER_SIZE;
    // Sizes must be justified by the file: a stored member is as long as the bytes
    // that exist, and a compressed member whose bytes do not fit cannot be read at all.
    uint64_t largest = std::max(values.size, values.storedSize);
    if ((!stored && values.storedSize > BytesFrom(dataStart, read.fileSize)) || localHeader > UINT32_MAX ||
        largest > UINT32_MAX) {
        WarnLeftOut(damage, name, localHeader, values.storedSize, largest, read.fileSize);
        return;
    }
    auto size = static_cast<uint32_t>(values.size);
    auto storedSize = static_cast<uint32_t>(values.storedSize);
    if (stored)
        storedSize = size = MemberSizeInFile(name, dataStart, size, read.fileSize, damage);
    else
        size = static_cast<uint32_t>(std::min<uint64_t>(size, uint64_t{storedSize} * DEFLATE_LARGEST_RATIO));
    std::vector<ZipMemberInfo>& members = archive.members;
    auto location = static_cast<uint32_t>(members.size());
    members.push_back({static_cast<uint32_t>(localHeader), values.crc, values.method, values.flags, values.time,
                       values.date, values.link});
    // The local header repeats the name.
    read.extents.push_back({localHeader, dataStart + name.size() + storedSize, read.entry});
    addEntry(PackEntry{name, location, storedSize, size});
}

const ZipMemberInfo* ZipPack::InfoOf(const PackEntry& entry) const
{
    if (entry.location >= archive.members.size())
        return nullptr;
    return &archive.members[entry.location];
}

bool ZipPack::DataStart(const ZipMemberInfo& info, uint64_t& start) const
{
    uint8_t local[ZIP_LOCAL_HEADER_SIZE];
    if (!File().ReadExact(info.localHeader, local, sizeof local))
        return false;
    start = uint64_t{info.localHeader} + ZIP_LOCAL_HEADER_SIZE + ReadU16(&local[ZIP_LOCAL_NAME_LENGTH]) +
            ReadU16(&local[ZIP_LOCAL_EXTRA_LENGTH]);
    return true;
}

std::string ZipPack::Unreadable(const PackEntry& entry) const
{
    const ZipMemberInfo* info = InfoOf(entry);
    if (info == nullptr)
        return {};
    if (info->overlaps >= 0)
        return "its data overlaps " + archive.overlappedNames[info->overlaps] + ": refused";
    return UnreadableCoding(info->flags, info->method);
}

std::optional<std::chrono::local_seconds> ZipPack::Time(const PackEntry& entry) const
{
    const ZipMemberInfo* info = InfoOf(entry);
    if (info == nullptr)
        return std::nullopt;
    return DosTime(info->date, info->time);
}

std::string ZipPack::LinkTarget(const PackEntry& entry) const
{
    const ZipMemberInfo* info = InfoOf(entry);
    if (info == nullptr || !info->link)
        return {};
    std::string target(std::min(entry.size, LONGEST_LINK_TARGET), '\0');
    auto* bytes = reinterpret_cast<uint8_t*>(target.data());
    target.resize(ReadSpan(entry, bytes, static_cast<uint32_t>(target.size()), true));
    return target;
}

uint32_t ZipPack::Read(const PackEntry& entry, uint8_t* buffer, uint32_t maximum) const
{
    return ReadSpan(entry, buffer, maximum, false);
}

// The method decides, never the sizes: a deflated member may be as long as its content.
bool ZipPack::Span(const PackEntry& entry, MemberSpan& span) const
{
    const ZipMemberInfo* info = InfoOf(entry);
    uint64_t start = 0;
    if (info == nullptr || !Unreadable(entry).empty() || !DataStart(*info, start))
        return false;
    MemberCoding coding = info->method == ZIP_METHOD_STORED ? MemberCoding::Stored : MemberCoding::RawDeflate;
    span = MemberSpan{start, entry.storedSize, entry.size, coding, true, info->crc};
    return true;
}

} // namespace

std::unique_ptr<PackFormat> CreateZipDriver()
{
    return std::make_unique<ZipFormat>();
}
