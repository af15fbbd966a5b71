#include "vfs/drivers/drivers.h"
#include "vfs/drivers/fixed_part.h"
#include "vfs/drivers/member_bounds.h"
#include "vfs/drivers/sequential_reader.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// The fixed start of the header: the signature and the version.
constexpr uint32_t GMA_HEADER_SIZE = 5;
constexpr char GMA_SIGNATURE[] = "GMAD";
constexpr size_t GMA_HEADER_VERSION = 4;
constexpr uint8_t GMA_VERSION = 3;
// The Steam id of the author and the time of making, after the version.
constexpr uint64_t GMA_AUTHOR_AND_TIME_SIZE = 16;
// The longest text of the header read: a name, a description, an author.
constexpr size_t GMA_LONGEST_TEXT = 1 << 20;

// One open Garry's Mod addon; its members are stored as they are, each with its CRC-32.
class GmaPack final : public OpenPack {
public:
    using OpenPack::OpenPack;

    void List(const AddEntryFn& addEntry, LoadError& damage) override;
    bool Span(const PackEntry& entry, MemberSpan& span) const override;

private:
    struct Member {
        uint32_t offset;
        uint32_t crc;
    };
    std::vector<Member> members; // in the order of the file list, which entries' locations index
};

// Serves Garry's Mod addons (.gma, version 3): a header of texts, a file list of names, sizes
// and CRC-32s, then the files' data back to back in the list's order.
class GmaFormat final : public PackFormat {
public:
    GmaFormat() : PackFormat(".gma") {}

protected:
    bool ReadHeader(const platform::RealFile& file, std::vector<uint8_t>& header, LoadError& refusal) const override;
    std::unique_ptr<OpenPack> Adopt(const std::string&, platform::RealFile file,
                                    std::vector<uint8_t> header) const override
    {
        return std::make_unique<GmaPack>(std::move(file), std::move(header));
    }
};

bool GmaFormat::ReadHeader(const platform::RealFile& file, std::vector<uint8_t>& header, LoadError& refusal) const
{
    if (!ReadFixedPart(file, PartPlace::Start, GMA_HEADER_SIZE, "GMA header", header, refusal))
        return false;
    if (std::memcmp(header.data(), GMA_SIGNATURE, std::strlen(GMA_SIGNATURE)) != 0) {
        refusal.Refuse(LOAD_NOT_RECOGNISED, "no GMA signature (%s) at the start", GMA_SIGNATURE);
        return false;
    }
    if (header[GMA_HEADER_VERSION] != GMA_VERSION) {
        refusal.Refuse(LOAD_UNSUPPORTED, "GMA version %u is not read, only %u",
                       static_cast<unsigned>(header[GMA_HEADER_VERSION]), static_cast<unsigned>(GMA_VERSION));
        return false;
    }
    return true;
}

// Passes the header's texts: the required content (a list that an empty string ends), the
// addon's name, description and author, and its version number.
bool SkipHeaderTexts(SequentialReader& reader)
{
    std::string text;
    do {
        if (!reader.ReadString(text, GMA_LONGEST_TEXT))
            return false;
    } while (!text.empty());
    for (int field = 0; field < 3; ++field) {
        if (!reader.ReadString(text, GMA_LONGEST_TEXT))
            return false;
    }
    uint32_t addonVersion = 0;
    return reader.ReadU32(addonVersion);
}

void GmaPack::List(const AddEntryFn& addEntry, LoadError& damage)
{
    SequentialReader reader(File(), GMA_HEADER_SIZE);
    if (!reader.Skip(GMA_AUTHOR_AND_TIME_SIZE) || !SkipHeaderTexts(reader)) {
        damage.Warn("the header's texts run past the end of the file");
        return;
    }
    struct Listed {
        std::string name;
        uint64_t size;
        uint32_t crc;
    };
    std::vector<Listed> listed;
    for (;;) {
        uint32_t number = 0;
        if (!reader.ReadU32(number)) {
            damage.Warn("the file list stops after %zu files: the file ends inside it", listed.size());
            return;
        }
        if (number == 0)
            break;
        Listed file;
        if (!reader.ReadString(file.name, MEMBER_LONGEST_PATH) || !reader.ReadU64(file.size) ||
            !reader.ReadU32(file.crc)) {
            damage.Warn("the file list stops after %zu files: file %u runs past the end of the file or its name past "
                        "%zu characters",
                        listed.size(), number, MEMBER_LONGEST_PATH);
            return;
        }
        listed.push_back(std::move(file));
    }
    // The data begins where the list ends; a member's offset is the sum of the sizes before it.
    uint64_t offset = reader.Position();
    for (size_t i = 0; i < listed.size(); ++i) {
        if (offset > UINT32_MAX) {
            damage.Warn("the members from %s on lie past 4 GB, which is not read", listed[i].name.c_str());
            return;
        }
        uint32_t claimed = listed[i].size > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(listed[i].size);
        PackEntry entry;
        entry.name = listed[i].name;
        entry.location = static_cast<uint32_t>(members.size());
        entry.size = MemberSizeInFile(listed[i].name, offset, claimed, reader.FileSize(), damage);
        entry.storedSize = entry.size;
        members.push_back({static_cast<uint32_t>(offset), listed[i].crc});
        addEntry(std::move(entry));
        offset += listed[i].size;
    }
}

// A member cut short by the end of the file fails its check as any damaged one does.
bool GmaPack::Span(const PackEntry& entry, MemberSpan& span) const
{
    const Member& member = members[entry.location];
    span = MemberSpan{member.offset, entry.size, entry.size, MemberCoding::Stored, true, member.crc};
    return true;
}

} // namespace

std::unique_ptr<PackFormat> CreateGmaDriver()
{
    return std::make_unique<GmaFormat>();
}
