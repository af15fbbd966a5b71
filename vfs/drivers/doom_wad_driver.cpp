#include "foundation/doom_picture_layout.h"
#include "foundation/little_endian.h"
#include "platform/real_path.h"
#include "vfs/drivers/drivers.h"
#include "vfs/drivers/fixed_part.h"
#include "vfs/drivers/member_bounds.h"
#include "vfs/drivers/numbered_names.h"
#include "vfs/drivers/record_table.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

constexpr uint32_t WAD_HEADER_SIZE = 12;
constexpr std::array<std::string_view, 2> WAD_SIGNATURES = {"IWAD", "PWAD"};
constexpr size_t WAD_HEADER_COUNT = 4;
constexpr size_t WAD_HEADER_DIRECTORY = 8;

// A lump's record: its data offset and size, and a name of up to 8 characters.
constexpr uint32_t WAD_RECORD_SIZE = 16;
constexpr size_t WAD_RECORD_OFFSET = 0;
constexpr size_t WAD_RECORD_SIZE_FIELD = 4;
constexpr size_t WAD_RECORD_NAME = 8;
constexpr size_t WAD_NAME_LENGTH = 8;

// The most of a lump read to tell whether it is a picture.
constexpr uint32_t WAD_LARGEST_PICTURE_LUMP = 4 << 20;

// What the lumps of a place may be, and the extension of those that parse so.
enum class PictureKind { Column, Flat };

constexpr const char* COLUMN_PICTURE_EXTENSION = ".dpic";
constexpr const char* FLAT_EXTENSION = ".flat";

// The lumps between a start and an end marker, which Doom looks up as one kind; the doubled
// names are the ones that editors use for a WAD's additions.
struct LumpNamespace {
    const char* folder;
    std::array<std::string_view, 2> starts;
    std::array<std::string_view, 2> ends;
    PictureKind pictures;
};

constexpr LumpNamespace WAD_NAMESPACES[] = {
    {"sprites", {"S_START", "SS_START"}, {"S_END", "SS_END"}, PictureKind::Column},
    {"flats", {"F_START", "FF_START"}, {"F_END", "FF_END"}, PictureKind::Flat},
    {"patches", {"P_START", "PP_START"}, {"P_END", "PP_END"}, PictureKind::Column},
};

// The lumps of a map in the binary formats, after its marker, and those of GL nodes.
constexpr std::string_view MAP_LUMPS[] = {
    "THINGS", "LINEDEFS", "SIDEDEFS", "VERTEXES", "SEGS",    "SSECTORS", "NODES",   "SECTORS",
    "REJECT", "BLOCKMAP", "BEHAVIOR", "SCRIPTS",  "GL_VERT", "GL_SEGS",  "GL_SSECT", "GL_NODES", "GL_PVS",
};
// A map in text form runs from its TEXTMAP to its ENDMAP.
constexpr std::string_view TEXT_MAP_START = "TEXTMAP";
constexpr std::string_view TEXT_MAP_END = "ENDMAP";

bool Contains(std::span<const std::string_view> names, std::string_view name)
{
    return std::any_of(names.begin(), names.end(),
                       [&](std::string_view listed) { return platform::EqualsIgnoreCase(listed, name); });
}

// The markers of the parts of a namespace (P1_START, F2_END), which hold no bytes of their own.
bool IsPartMarker(std::string_view name)
{
    return name.size() >= 6 && std::strchr("SFP", name[0]) != nullptr && name[1] >= '1' && name[1] <= '9' &&
           name[2] == '_' && (name.substr(3) == "START" || name.substr(3) == "END");
}

struct Lump {
    std::string_view name;
    uint32_t offset;
    uint32_t size;
};

// One open Doom WAD; its lumps are stored as they are.
class DoomWad final : public OpenPack {
public:
    using OpenPack::OpenPack;

    void List(const AddEntryFn& addEntry, LoadError& damage) override;

private:
    // Lists the lumps of the map whose marker is at index; the index after them.
    size_t ListMap(const std::vector<Lump>& lumps, size_t index);
    void Add(std::string_view folder, const Lump& lump, const PictureKind* pictures);
    bool IsPicture(const Lump& lump, PictureKind kind) const;

    const AddEntryFn* addEntry = nullptr;
    LoadError* damage = nullptr;
    NumberedNames names;
};

// Serves Doom's WAD files (IWAD and PWAD): a header, the lumps' data, and a directory of
// 16-byte records wherever the header says.
class DoomWadFormat final : public PackFormat {
public:
    DoomWadFormat() : PackFormat(".wad") {}

protected:
    bool ReadHeader(const platform::RealFile& file, std::vector<uint8_t>& header, LoadError& refusal) const override;
    std::unique_ptr<OpenPack> Adopt(const std::string&, platform::RealFile file,
                                    std::vector<uint8_t> header) const override
    {
        return std::make_unique<DoomWad>(std::move(file), std::move(header));
    }
};

bool DoomWadFormat::ReadHeader(const platform::RealFile& file, std::vector<uint8_t>& header, LoadError& refusal) const
{
    if (!ReadFixedPart(file, PartPlace::Start, WAD_HEADER_SIZE, "WAD header", header, refusal))
        return false;
    std::string_view signature(reinterpret_cast<const char*>(header.data()), 4);
    if (std::find(WAD_SIGNATURES.begin(), WAD_SIGNATURES.end(), signature) == WAD_SIGNATURES.end()) {
        refusal.Refuse(LOAD_NOT_RECOGNISED, "no Doom WAD signature (IWAD or PWAD) at the start");
        return false;
    }
    return true;
}

void DoomWad::List(const AddEntryFn& add, LoadError& said)
{
    addEntry = &add;
    damage = &said;
    const std::vector<uint8_t>& header = Header();
    std::vector<uint8_t> records = ReadRecordTable(File(), ReadU32(&header[WAD_HEADER_DIRECTORY]),
                                                   ReadU32(&header[WAD_HEADER_COUNT]), WAD_RECORD_SIZE, said);
    std::vector<Lump> lumps;
    for (size_t at = 0; at < records.size(); at += WAD_RECORD_SIZE) {
        const uint8_t* record = &records[at];
        lumps.push_back({FixedName(record + WAD_RECORD_NAME, WAD_NAME_LENGTH), ReadU32(record + WAD_RECORD_OFFSET),
                         ReadU32(record + WAD_RECORD_SIZE_FIELD)});
    }
    const LumpNamespace* open = nullptr;
    for (size_t i = 0; i < lumps.size();) {
        std::string_view name = lumps[i].name;
        auto starts = [&](const LumpNamespace& space) { return Contains(space.starts, name); };
        const LumpNamespace* started = std::find_if(std::begin(WAD_NAMESPACES), std::end(WAD_NAMESPACES), starts);
        if (started != std::end(WAD_NAMESPACES)) {
            open = started;
            ++i;
        } else if (open != nullptr && Contains(open->ends, name)) {
            open = nullptr;
            ++i;
        } else if (IsPartMarker(name)) {
            ++i;
        } else if (open == nullptr && i + 1 < lumps.size() &&
                   (Contains(MAP_LUMPS, lumps[i + 1].name) || lumps[i + 1].name == TEXT_MAP_START)) {
            i = ListMap(lumps, i);
        } else {
            // Outside the namespaces, graphics of the title, menus and status bar are column pictures.
            PictureKind pictures = open != nullptr ? open->pictures : PictureKind::Column;
            Add(open != nullptr ? open->folder : "", lumps[i], &pictures);
            ++i;
        }
    }
}

size_t DoomWad::ListMap(const std::vector<Lump>& lumps, size_t index)
{
    std::string_view folder = lumps[index].name;
    // A marker that holds bytes (a map's script, in some games) is listed in its own folder.
    if (lumps[index].size > 0)
        Add(folder, lumps[index], nullptr);
    size_t next = index + 1;
    if (lumps[next].name == TEXT_MAP_START) {
        while (next < lumps.size()) {
            bool last = lumps[next].name == TEXT_MAP_END;
            Add(folder, lumps[next++], nullptr);
            if (last)
                break;
        }
        return next;
    }
    while (next < lumps.size() && Contains(MAP_LUMPS, lumps[next].name))
        Add(folder, lumps[next++], nullptr);
    return next;
}

// A lump name may hold a backslash (the arch-vile's sprites), which would make a folder of
// it: it is spelled '^', as Doom editors write such names to files.
void DoomWad::Add(std::string_view folder, const Lump& lump, const PictureKind* pictures)
{
    std::string lumpName(lump.name);
    std::replace(lumpName.begin(), lumpName.end(), '\\', '^');
    std::string name(folder);
    if (!name.empty())
        name += '/';
    name += names.Next(folder, lumpName);
    PackEntry entry;
    entry.location = lump.offset;
    entry.size = MemberSizeInFile(name, lump.offset, lump.size, File().Size(), *damage);
    entry.storedSize = entry.size;
    Lump inFile{lump.name, lump.offset, entry.size};
    if (pictures != nullptr && IsPicture(inFile, *pictures))
        name += *pictures == PictureKind::Flat ? FLAT_EXTENSION : COLUMN_PICTURE_EXTENSION;
    entry.name = name;
    (*addEntry)(std::move(entry));
}

bool DoomWad::IsPicture(const Lump& lump, PictureKind kind) const
{
    if (kind == PictureKind::Flat)
        return lump.size == DOOM_FLAT_SIZE;
    if (lump.size < DOOM_PICTURE_HEADER_SIZE || lump.size > WAD_LARGEST_PICTURE_LUMP)
        return false;
    std::vector<uint8_t> bytes(lump.size);
    LoadError unused;
    return File().ReadExact(lump.offset, bytes.data(), lump.size) &&
           WalkDoomPicture(bytes.data(), lump.size, nullptr, unused);
}

} // namespace

std::unique_ptr<PackFormat> CreateDoomWadDriver()
{
    return std::make_unique<DoomWadFormat>();
}
