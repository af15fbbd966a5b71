/*
 * Reads Valve VPK sets: a directory file whose tree names the members, with their data in that
 * file or in chunk files beside it. ReadHeader accepts the signature and version and keeps 12 or
 * 28 header bytes, whose count later tells where the tree starts. List walks the tree, giving each
 * member an index into members and each archive index a slot in dataFiles. Stream, Read and
 * Unreadable look members up through those tables, so they need List to have run first.
 * SectionFaults does without the tables and checks the MD5 digests of version 2.
 */
#include "foundation/little_endian.h"
#include "vfs/drivers/drivers.h"
#include "vfs/drivers/fixed_part.h"
#include "vfs/drivers/member_bounds.h"
#include "vfs/drivers/sequential_reader.h"
#include "vfs/valve_vpk_names.h"

#include <libdeflate.h>
#include <nettle/md5.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

constexpr uint32_t VALVE_VPK_SIGNATURE = 0x55AA1234;
constexpr uint32_t VALVE_VPK_V1_HEADER_SIZE = 12;
constexpr uint32_t VALVE_VPK_V2_HEADER_SIZE = 28;
constexpr size_t VALVE_VPK_HEADER_VERSION = 4;
constexpr size_t VALVE_VPK_HEADER_TREE_SIZE = 8;
// Version 2 only: the sizes of the sections after the tree.
constexpr size_t VALVE_VPK_HEADER_DATA_SIZE = 12;
constexpr size_t VALVE_VPK_HEADER_ARCHIVE_MD5_SIZE = 16;
constexpr size_t VALVE_VPK_HEADER_OTHER_MD5_SIZE = 20;

// A file's record in the tree, after its name; its preload bytes follow it.
constexpr size_t VALVE_VPK_RECORD_SIZE = 18;
// Byte offsets within the record. The fields are 4, 2, 2, 4, 4 and 2 bytes wide, which makes the
// 18 bytes of a record.
constexpr size_t VALVE_VPK_RECORD_CRC = 0;
constexpr size_t VALVE_VPK_RECORD_PRELOAD = 4;
constexpr size_t VALVE_VPK_RECORD_ARCHIVE = 6;
constexpr size_t VALVE_VPK_RECORD_OFFSET = 8;
constexpr size_t VALVE_VPK_RECORD_LENGTH = 12;
constexpr size_t VALVE_VPK_RECORD_TERMINATOR = 16;
constexpr uint16_t VALVE_VPK_TERMINATOR = 0xFFFF;
// The archive index of data kept in the directory file, after the tree.
constexpr uint16_t VALVE_VPK_IN_DIRECTORY = 0x7FFF;
// A folder or extension of a single space stands for none.
constexpr std::string_view VALVE_VPK_NONE = " ";

// Version 2's checksums: one record per range of a chunk, then three of the directory file.
constexpr uint32_t VALVE_VPK_ARCHIVE_MD5_RECORD_SIZE = 28;
constexpr size_t VALVE_VPK_ARCHIVE_MD5_INDEX = 0;
constexpr size_t VALVE_VPK_ARCHIVE_MD5_OFFSET = 4;
constexpr size_t VALVE_VPK_ARCHIVE_MD5_LENGTH = 8;
constexpr size_t VALVE_VPK_ARCHIVE_MD5_DIGEST = 12;
constexpr uint32_t VALVE_VPK_OTHER_MD5_SIZE = 48;
constexpr size_t VALVE_VPK_TREE_MD5 = 0;
constexpr size_t VALVE_VPK_ARCHIVE_SECTION_MD5 = 16;
constexpr size_t VALVE_VPK_WHOLE_FILE_MD5 = 32;

using Md5Digest = std::array<uint8_t, MD5_DIGEST_SIZE>;

// A data file of the set: the directory file itself or a chunk beside it.
struct DataFile {
    std::string path; // empty for the directory file
    std::string name; // as the reasons name it; empty for the directory file
    uint64_t size = 0;
    bool present = false;
};

// Where one member's bytes lie: its preload bytes in the tree, then its data in a data file.
struct ValveMember {
    uint64_t dataOffset = 0;
    uint32_t dataLength = 0; // what the data file holds of what the record claims
    uint32_t crc = 0;
    uint32_t preloadOffset = 0;
    uint16_t preload = 0;
    uint16_t dataFile = 0; // in dataFiles
};

// The MD5 of count bytes of a file from offset; false when they cannot all be read.
bool Md5Of(const platform::RealFile& file, uint64_t offset, uint64_t count, Md5Digest& digest)
{
    md5_ctx context;
    md5_init(&context);
    StreamEnd end = StreamFileBytes(file, offset, count, [&](const uint8_t* bytes, size_t size) {
        md5_update(&context, size, bytes);
        return true;
    });
    // The digest is written even after a short read, so callers must test the result before they
    // compare it.
    md5_digest(&context, digest.size(), digest.data());
    return end == StreamEnd::Whole;
}

// One open Valve VPK directory file with the chunks beside it.
class ValveVpkPack final : public OpenPack {
public:
    ValveVpkPack(platform::RealFile file, std::vector<uint8_t> header, const std::string& path)
        : OpenPack(std::move(file), std::move(header))
    {
        // Either separator may end the folder, and it stays with the folder so that a chunk's path
        // is plain concatenation: "packs/pak01_dir.vpk" gives "packs/" and "pak01_dir.vpk", and a
        // bare name gives an empty folder.
        size_t separator = path.find_last_of("\\/");
        size_t nameStart = separator == std::string::npos ? 0 : separator + 1;
        folder = path.substr(0, nameStart);
        directoryName = path.substr(nameStart);
    }

    void List(const AddEntryFn& addEntry, LoadError& damage) override;
    // A damaged member gives the bytes it has, as ZIP members do.
    uint32_t Read(const PackEntry& entry, uint8_t* buffer, uint32_t maximum) const override;
    // The preload bytes, then the data, checked against the member's CRC-32.
    StreamEnd Stream(const PackEntry& entry, const ChunkSink& sink) const override;
    // Preload bytes and data are separate pieces, possibly in different files, so one span cannot
    // describe a member.
    bool Span(const PackEntry&, MemberSpan&) const override { return false; }
    // A member whose chunk is missing names the chunk.
    std::string Unreadable(const PackEntry& entry) const override;
    std::vector<std::string> SectionFaults() const override;

private:
    uint32_t Version() const { return ReadU32(&Header()[VALVE_VPK_HEADER_VERSION]); }
    // Holds only while the header vector has exactly the length of its version's header, as
    // ReadHeader leaves it.
    uint32_t HeaderSize() const { return static_cast<uint32_t>(Header().size()); }
    // The sum is made in 64 bits because a tree size near the 32-bit limit would wrap and put the
    // end before the start.
    uint64_t TreeEnd() const { return HeaderSize() + uint64_t{ReadU32(&Header()[VALVE_VPK_HEADER_TREE_SIZE])}; }
    // The data file of an archive index, found on first use.
    uint16_t DataFileOf(uint16_t archive);
    // Reads one file's record and lists it; false when the tree stops there.
    bool ListFile(SequentialReader& reader, const std::string& name, const AddEntryFn& addEntry, LoadError& damage);
    void CheckArchiveRanges(const std::vector<uint8_t>& section, std::vector<std::string>& faults) const;

    std::string folder;        // of the directory file, with its separator
    std::string directoryName; // the directory file's name, which its chunks' names follow
    std::vector<DataFile> dataFiles;
    std::unordered_map<uint16_t, uint16_t> dataFileOfArchive;
    std::vector<ValveMember> members; // entries' locations index them
};

// Serves Valve's VPK sets, versions 1 and 2: a header, a tree of extensions, folders and file
// names with a record per file, then (in version 2) data and MD5 sections.
class ValveVpkFormat final : public PackFormat {
public:
    ValveVpkFormat() : PackFormat(".vpk") {}

protected:
    bool ReadHeader(const platform::RealFile& file, std::vector<uint8_t>& header, LoadError& refusal) const override;
    std::unique_ptr<OpenPack> Adopt(const std::string& path, platform::RealFile file,
                                    std::vector<uint8_t> header) const override
    {
        return std::make_unique<ValveVpkPack>(std::move(file), std::move(header), path);
    }
};

bool ValveVpkFormat::ReadHeader(const platform::RealFile& file, std::vector<uint8_t>& header, LoadError& refusal) const
{
    if (!ReadFixedPart(file, PartPlace::Start, VALVE_VPK_V1_HEADER_SIZE, "Valve VPK header", header, refusal))
        return false;
    if (ReadU32(header.data()) != VALVE_VPK_SIGNATURE) {
        refusal.Refuse(LOAD_NOT_RECOGNISED, "no Valve VPK signature (0x%08X) at the start", VALVE_VPK_SIGNATURE);
        return false;
    }
    uint32_t version = ReadU32(&header[VALVE_VPK_HEADER_VERSION]);
    // Version 2 has a longer header, so it is read again from the start at 28 bytes; HeaderSize()
    // then gives 28 and the tree is looked for after it.
    if (version == 2)
        return ReadFixedPart(file, PartPlace::Start, VALVE_VPK_V2_HEADER_SIZE, "Valve VPK version 2 header", header,
                             refusal);
    if (version != 1) {
        refusal.Refuse(LOAD_UNSUPPORTED, "Valve VPK version %u is not read, only 1 and 2", version);
        return false;
    }
    return true;
}

// Opens a chunk once to learn whether it exists and how long it is, then remembers the answer, a
// missing chunk included; Stream opens the chunk again for itself. Adding a slot can move the
// elements of dataFiles, so references into it must be taken after this call.
uint16_t ValveVpkPack::DataFileOf(uint16_t archive)
{
    auto found = dataFileOfArchive.find(archive);
    if (found != dataFileOfArchive.end())
        return found->second;
    DataFile data;
    if (archive == VALVE_VPK_IN_DIRECTORY) {
        data.size = File().Size();
        data.present = true;
    } else {
        data.name = ValveVpkChunkName(directoryName, archive);
        data.path = folder + data.name;
        platform::RealFile chunk;
        data.present = chunk.Open(data.path);
        data.size = data.present ? chunk.Size() : 0;
    }
    // Archive indexes are 16 bits wide and each takes one slot, so there are at most 65536 slots
    // and the last, 65535, still fits.
    auto index = static_cast<uint16_t>(dataFiles.size());
    dataFiles.push_back(std::move(data));
    dataFileOfArchive.emplace(archive, index);
    return index;
}

// Walks three nested lists, extensions, folders and file names, each ended by an empty string. A
// name applies to everything nested below it, so the walk follows file order and stops for good at
// the first thing it cannot read; members listed until then stay.
void ValveVpkPack::List(const AddEntryFn& addEntry, LoadError& damage)
{
    SequentialReader reader(File(), HeaderSize());
    std::string extension;
    // Hides the pack's own folder member inside this method: this one is a folder within the tree,
    // while DataFileOf uses the member.
    std::string folder;
    std::string fileName;
    std::string name;
    auto read = [&](std::string& text) {
        // The position is tested after the read because a string can end within the file yet past
        // the tree, in whatever follows it.
        if (reader.ReadString(text, MEMBER_LONGEST_PATH) && reader.Position() <= TreeEnd())
            return true;
        damage.Warn("the tree stops at offset %llu: a name runs past the end of the tree or past %zu characters",
                    static_cast<unsigned long long>(reader.Position()), MEMBER_LONGEST_PATH);
        return false;
    };
    for (;;) {
        if (!read(extension))
            return;
        if (extension.empty())
            return;
        for (;;) {
            if (!read(folder))
                return;
            if (folder.empty())
                break;
            for (;;) {
                if (!read(fileName))
                    return;
                if (fileName.empty())
                    break;
                // The parts come as extension, folder and name: "txt", "cfg" and "game" make
                // "cfg/game.txt". With a single space as the folder the result is "game.txt", and
                // with a single space as the extension too it is "game".
                name.clear();
                if (folder != VALVE_VPK_NONE)
                    name.append(folder).append(1, '/');
                name.append(fileName);
                if (extension != VALVE_VPK_NONE)
                    name.append(1, '.').append(extension);
                if (!ListFile(reader, name, addEntry, damage))
                    return;
            }
        }
    }
}

bool ValveVpkPack::ListFile(SequentialReader& reader, const std::string& name, const AddEntryFn& addEntry,
                            LoadError& damage)
{
    uint8_t record[VALVE_VPK_RECORD_SIZE];
    uint64_t recordStart = reader.Position();
    if (!reader.Read(record, sizeof record) || reader.Position() > TreeEnd()) {
        damage.Warn("the tree stops at %s: its record at offset %llu runs past the end of the tree", name.c_str(),
                    static_cast<unsigned long long>(recordStart));
        return false;
    }
    uint16_t terminator = ReadU16(record + VALVE_VPK_RECORD_TERMINATOR);
    if (terminator != VALVE_VPK_TERMINATOR) {
        damage.Warn("the tree stops at %s: its record at offset %llu ends in 0x%04X, not 0x%04X", name.c_str(),
                    static_cast<unsigned long long>(recordStart), terminator, VALVE_VPK_TERMINATOR);
        return false;
    }
    ValveMember member;
    member.preload = ReadU16(record + VALVE_VPK_RECORD_PRELOAD);
    member.preloadOffset = static_cast<uint32_t>(reader.Position());
    if (!reader.Skip(member.preload) || reader.Position() > TreeEnd()) {
        damage.Warn("the tree stops at %s: its %u preload bytes run past the end of the tree", name.c_str(),
                    member.preload);
        return false;
    }
    uint16_t archive = ReadU16(record + VALVE_VPK_RECORD_ARCHIVE);
    member.crc = ReadU32(record + VALVE_VPK_RECORD_CRC);
    member.dataFile = DataFileOf(archive);
    const DataFile& data = dataFiles[member.dataFile];
    // Offsets of data in the directory file count from the end of the tree, those in a chunk from
    // the chunk's start. With a 28-byte header, a 1000-byte tree and an offset of 50, the data
    // begins at 1078.
    member.dataOffset = ReadU32(record + VALVE_VPK_RECORD_OFFSET) + (archive == VALVE_VPK_IN_DIRECTORY ? TreeEnd() : 0);
    uint32_t claimed = ReadU32(record + VALVE_VPK_RECORD_LENGTH);
    if (data.present && claimed > BytesFrom(member.dataOffset, data.size))
        damage.Warn("the member %s (%u bytes at offset %llu of %s) runs past the end of its file (%llu bytes)",
                    name.c_str(), claimed, static_cast<unsigned long long>(member.dataOffset),
                    data.name.empty() ? "the directory file" : data.name.c_str(),
                    static_cast<unsigned long long>(data.size));
    // Cut to what the file has: a claim of 200 bytes at offset 900 of a 1000-byte file leaves 100.
    // The CRC stays that of the full data, so Stream can tell that such a member is damaged.
    member.dataLength = static_cast<uint32_t>(std::min<uint64_t>(claimed, BytesFrom(member.dataOffset, data.size)));
    PackEntry entry;
    entry.name = name;
    entry.location = static_cast<uint32_t>(members.size());
    // 65535 preload bytes and a data length near 4 GiB can pass the 32-bit limit, so the sum is
    // made in 64 bits and capped.
    entry.size = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{member.preload} + member.dataLength, UINT32_MAX));
    entry.storedSize = entry.size;
    // The entry's location is the index this push fills, so the push comes before addEntry hands
    // the entry out.
    members.push_back(member);
    addEntry(std::move(entry));
    return true;
}

uint32_t ValveVpkPack::Read(const PackEntry& entry, uint8_t* buffer, uint32_t maximum) const
{
    return ReadThroughStream(entry, buffer, maximum, false);
}

// Passes the bytes on as they are read, so a mismatch is known only after the sink has had them
// all. A missing or unopenable chunk gives Short before anything is sent, even the preload bytes.
StreamEnd ValveVpkPack::Stream(const PackEntry& entry, const ChunkSink& sink) const
{
    const ValveMember& member = members[entry.location];
    const DataFile& data = dataFiles[member.dataFile];
    platform::RealFile chunk;
    if (!data.present || (!data.name.empty() && !chunk.Open(data.path)))
        return StreamEnd::Short;
    uint32_t crc = 0;
    // Kept apart from the stream's own result so that a sink that wants no more is not sent the
    // data after the preload bytes, and a checksum over part of the member is not compared.
    bool stopped = false;
    ChunkSink checked = [&](const uint8_t* bytes, size_t count) {
        crc = libdeflate_crc32(crc, bytes, count);
        stopped = !sink(bytes, count);
        return !stopped;
    };
    StreamEnd end = StreamFileBytes(File(), member.preloadOffset, member.preload, checked);
    if (end == StreamEnd::Whole && !stopped)
        end = StreamFileBytes(data.name.empty() ? File() : chunk, member.dataOffset, member.dataLength, checked);
    if (end != StreamEnd::Whole || stopped)
        return end;
    return crc == member.crc ? StreamEnd::Whole : StreamEnd::Mismatch;
}

std::string ValveVpkPack::Unreadable(const PackEntry& entry) const
{
    const DataFile& data = dataFiles[members[entry.location].dataFile];
    return data.present ? std::string() : "its data lies in " + data.name + ", which is missing";
}

// Returns one line per fault; version 1 has no such sections and gives none. After the tree come
// the data, the archive MD5 records and the three digests. If these cannot be located or read,
// that one fault is returned alone.
std::vector<std::string> ValveVpkPack::SectionFaults() const
{
    std::vector<std::string> faults;
    if (Version() != 2)
        return faults;
    const std::vector<uint8_t>& header = Header();
    uint64_t archiveSectionStart = TreeEnd() + ReadU32(&header[VALVE_VPK_HEADER_DATA_SIZE]);
    uint32_t archiveSectionSize = ReadU32(&header[VALVE_VPK_HEADER_ARCHIVE_MD5_SIZE]);
    // With a tree ending at 1028, 500 bytes of data and two 28-byte records, the records start at
    // 1528, the digests at 1584, and the file must have at least 1632 bytes.
    uint64_t otherStart = archiveSectionStart + archiveSectionSize;
    if (ReadU32(&header[VALVE_VPK_HEADER_OTHER_MD5_SIZE]) < VALVE_VPK_OTHER_MD5_SIZE ||
        otherStart + VALVE_VPK_OTHER_MD5_SIZE > File().Size()) {
        faults.push_back("the MD5 sections do not lie in the file");
        return faults;
    }
    // Allocated after the bounds test, so the size is below that of the file whatever the header
    // says.
    std::vector<uint8_t> archiveSection(archiveSectionSize);
    uint8_t other[VALVE_VPK_OTHER_MD5_SIZE];
    if (!File().ReadExact(archiveSectionStart, archiveSection.data(), archiveSectionSize) ||
        !File().ReadExact(otherStart, other, sizeof other)) {
        faults.push_back("the MD5 sections cannot be read");
        return faults;
    }
    // Each whole-section digest covers: the tree; the archive MD5 section; the file up to itself.
    const struct {
        const char* what;
        uint64_t offset;
        uint64_t count;
        size_t digest;
    } sections[] = {
        {"the tree", HeaderSize(), TreeEnd() - HeaderSize(), VALVE_VPK_TREE_MD5},
        {"the archive MD5 section", archiveSectionStart, archiveSectionSize, VALVE_VPK_ARCHIVE_SECTION_MD5},
        {"the directory file", 0, otherStart + VALVE_VPK_WHOLE_FILE_MD5, VALVE_VPK_WHOLE_FILE_MD5},
    };
    for (const auto& section : sections) {
        Md5Digest digest;
        if (!Md5Of(File(), section.offset, section.count, digest) ||
            std::memcmp(digest.data(), other + section.digest, digest.size()) != 0)
            faults.push_back("the MD5 of " + std::string(section.what) + " differs from the one stored");
    }
    CheckArchiveRanges(archiveSection, faults);
    return faults;
}

// Checks each range record against the file it names. A missing chunk is reported once per record
// that refers to it, and the check goes on with the next.
void ValveVpkPack::CheckArchiveRanges(const std::vector<uint8_t>& section, std::vector<std::string>& faults) const
{
    for (size_t at = 0; at + VALVE_VPK_ARCHIVE_MD5_RECORD_SIZE <= section.size(); at += VALVE_VPK_ARCHIVE_MD5_RECORD_SIZE) {
        const uint8_t* record = &section[at];
        uint32_t archive = ReadU32(record + VALVE_VPK_ARCHIVE_MD5_INDEX);
        uint32_t offset = ReadU32(record + VALVE_VPK_ARCHIVE_MD5_OFFSET);
        uint32_t length = ReadU32(record + VALVE_VPK_ARCHIVE_MD5_LENGTH);
        bool inDirectory = archive == VALVE_VPK_IN_DIRECTORY;
        std::string name = inDirectory ? directoryName : ValveVpkChunkName(directoryName, archive);
        platform::RealFile chunk;
        if (!inDirectory && !chunk.Open(folder + name)) {
            faults.push_back(name + " is missing");
            continue;
        }
        Md5Digest digest;
        // A range in the directory file counts from the end of the tree, as the offsets in the
        // tree's own records do.
        if (!Md5Of(inDirectory ? File() : chunk, offset + (inDirectory ? TreeEnd() : 0), length, digest) ||
            std::memcmp(digest.data(), record + VALVE_VPK_ARCHIVE_MD5_DIGEST, digest.size()) != 0)
            faults.push_back("the MD5 of " + std::to_string(length) + " bytes at offset " + std::to_string(offset) +
                             " of " + name + " differs from the one stored");
    }
}

} // namespace

std::unique_ptr<PackFormat> CreateValveVpkDriver()
{
    return std::make_unique<ValveVpkFormat>();
}
