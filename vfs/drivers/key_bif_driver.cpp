#include "foundation/little_endian.h"
#include "vfs/drivers/drivers.h"
#include "vfs/drivers/fixed_part.h"
#include "vfs/drivers/member_bounds.h"
#include "vfs/drivers/sequential_reader.h"
#include "vfs/safe_path.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <utility>

namespace {

constexpr uint32_t KEY_HEADER_SIZE = 68;
constexpr char KEY_FILE_TYPE[] = "KEY ";
constexpr char KEY_VERSION[] = "V1.1";
constexpr size_t KEY_HEADER_VERSION = 4;
constexpr size_t KEY_VERSION_SIZE = 4;
constexpr size_t KEY_HEADER_KEY_COUNT = 12;
constexpr size_t KEY_HEADER_KEY_TABLE = 24;

constexpr uint64_t KEY_BIF_TABLE = 68;
constexpr uint64_t KEY_BIF_RECORD_SIZE = 12;
constexpr size_t KEY_BIF_NAME_OFFSET = 4;
constexpr size_t KEY_BIF_NAME_LENGTH = 8;

constexpr uint64_t KEY_ENTRY_SIZE = 26;
constexpr size_t KEY_ENTRY_NAME_LENGTH = 16;
constexpr size_t KEY_ENTRY_TYPE = 16;
constexpr size_t KEY_ENTRY_RESOURCE_ID = 18;
constexpr size_t KEY_ENTRY_BIF_HALF = 24;
constexpr unsigned KEY_BIF_INDEX_SHIFT = 4;
constexpr size_t KEY_BIF_INDEX_COUNT = 4096; // the index has 12 bits

constexpr char BIF_FILE_TYPE[] = "BIFF";
constexpr uint64_t BIF_RESOURCE_TABLE = 20;
constexpr uint64_t BIF_RESOURCE_RECORD_SIZE = 20;
constexpr size_t BIF_RESOURCE_OFFSET = 8;
constexpr size_t BIF_RESOURCE_SIZE = 12;

struct KeyResourceType {
    uint16_t type;
    const char* extension;
};

// Sorted by type, for the binary search.
constexpr KeyResourceType KEY_RESOURCE_TYPES[] = {
    {0, ".res"}, {1, ".bmp"}, {2, ".mve"}, {3, ".tga"}, {4, ".wav"}, {6, ".plt"}, {7, ".ini"},
    {8, ".mp3"}, {9, ".mpg"}, {10, ".txt"}, {11, ".xml"},
    {2000, ".plh"}, {2001, ".tex"}, {2002, ".mdl"}, {2003, ".thg"}, {2005, ".fnt"}, {2007, ".lua"},
    {2008, ".slt"}, {2009, ".nss"}, {2010, ".ncs"}, {2011, ".mod"}, {2012, ".are"}, {2013, ".set"},
    {2014, ".ifo"}, {2015, ".bic"}, {2016, ".wok"}, {2017, ".2da"}, {2018, ".tlk"}, {2022, ".txi"},
    {2023, ".git"}, {2024, ".bti"}, {2025, ".uti"}, {2026, ".btc"}, {2027, ".utc"}, {2029, ".dlg"},
    {2030, ".itp"}, {2031, ".btt"}, {2032, ".utt"}, {2033, ".dds"}, {2034, ".bts"}, {2035, ".uts"},
    {2036, ".ltr"}, {2037, ".gff"}, {2038, ".fac"}, {2039, ".bte"}, {2040, ".ute"}, {2041, ".btd"},
    {2042, ".utd"}, {2043, ".btp"}, {2044, ".utp"}, {2045, ".dft"}, {2046, ".gic"}, {2047, ".gui"},
    {2048, ".css"}, {2049, ".ccs"}, {2050, ".btm"}, {2051, ".utm"}, {2052, ".dwk"}, {2053, ".pwk"},
    {2054, ".btg"}, {2056, ".jrl"}, {2057, ".sav"}, {2058, ".utw"}, {2059, ".4pc"}, {2060, ".ssf"},
    {2063, ".bik"}, {2064, ".ndb"}, {2065, ".ptm"}, {2066, ".ptt"}, {2067, ".ncm"}, {2068, ".mfx"},
    {2069, ".mat"}, {2070, ".mdb"}, {2071, ".say"}, {2072, ".ttf"}, {2073, ".ttc"}, {2074, ".cut"},
    {2075, ".ka"}, {2076, ".jpg"}, {2077, ".ico"}, {2078, ".ogg"}, {2079, ".spt"}, {2080, ".spw"},
    {2081, ".wfx"}, {2082, ".ugm"}, {2083, ".qdb"}, {2084, ".qst"}, {2085, ".npc"}, {2086, ".spn"},
    {2087, ".utx"}, {2088, ".mmd"}, {2089, ".smm"}, {2090, ".uta"}, {2091, ".mde"}, {2092, ".mdv"},
    {2093, ".mda"}, {2094, ".mba"}, {2095, ".oct"}, {2096, ".bfx"}, {2097, ".pdb"}, {2098, ".tws"},
    {2099, ".pvs"}, {2100, ".cfx"}, {2101, ".luc"}, {2103, ".prb"}, {2104, ".cam"}, {2105, ".vds"},
    {2106, ".bin"}, {2107, ".wob"}, {2108, ".api"}, {2109, ".prp"}, {2110, ".png"},
    {9995, ".big"}, {9997, ".erf"}, {9998, ".bif"}, {9999, ".key"},
};

std::string ExtensionOfType(uint16_t type)
{
    const auto* found = std::lower_bound(std::begin(KEY_RESOURCE_TYPES), std::end(KEY_RESOURCE_TYPES), type,
                                         [](const KeyResourceType& row, uint16_t wanted) { return row.type < wanted; });
    if (found != std::end(KEY_RESOURCE_TYPES) && found->type == type)
        return found->extension;
    char unknown[8];
    std::snprintf(unknown, sizeof unknown, ".%04x", type);
    return unknown;
}

// One resource of an open KEY file, placed in its BIF file by the BIF's resource table.
struct KeyMember {
    uint32_t bif = 0;      // index into KeySet::bifs
    uint16_t resource = 0; // index in the BIF's resource table
    uint32_t offset = 0;
    uint32_t size = 0;
};

struct KeyBif {
    std::string path;              // real path of the BIF file
    std::string folder;            // what its members are listed under, ending with '\'
    std::vector<uint32_t> members; // indices into KeySet::members
};

// What an open KEY file keeps: the BIF files its members lie in. A member's entry carries its
// index here in `location`, so the BIF is found without parsing the member's name.
struct KeySet {
    std::vector<KeyBif> bifs;
    std::vector<KeyMember> members;
};

// The BIF file name of a BIF table row, up to its first zero byte; empty when the name
// lies outside the KEY file.
std::string_view BifName(const std::vector<uint8_t>& key, uint32_t bifIndex)
{
    uint64_t record = KEY_BIF_TABLE + KEY_BIF_RECORD_SIZE * bifIndex;
    if (record + KEY_BIF_RECORD_SIZE > key.size())
        return {};
    uint64_t offset = ReadU32(&key[record + KEY_BIF_NAME_OFFSET]);
    uint64_t length = ReadU32(&key[record + KEY_BIF_NAME_LENGTH]);
    if (offset > key.size() || length > key.size() - offset)
        return {};
    std::string_view name(reinterpret_cast<const char*>(key.data() + offset), static_cast<size_t>(length));
    return name.substr(0, name.find('\0'));
}

// The index of a new row of set.bifs for a BIF file named by the KEY file, -2 when the
// name gives no folder to list its members under. The folder is the BIF file's path
// relative to the KEY file, its name and folders kept ("data\templates.bif").
int32_t AddBif(KeySet& set, const std::string& keyFolder, std::string_view bifName)
{
    std::string folder = SafeRelativePath(bifName);
    if (folder.empty())
        return -2;
    set.bifs.push_back({JoinOutputPath(keyFolder, bifName), folder + '\\', {}});
    return static_cast<int32_t>(set.bifs.size() - 1);
}

// The version field of a header as people read it: trailing spaces dropped, bytes that are
// not printable shown as '?'.
std::string VersionText(const uint8_t* field)
{
    std::string text(reinterpret_cast<const char*>(field), KEY_VERSION_SIZE);
    text.erase(text.find_last_not_of(' ') + 1);
    for (char& c : text) {
        if (c < ' ' || c > '~')
            c = '?';
    }
    return text;
}

// The length of a BIF file's resource records up to the last one its members name.
uint64_t RecordsLength(const KeySet& set, const KeyBif& bif)
{
    uint16_t last = 0;
    for (uint32_t index : bif.members)
        last = std::max(last, set.members[index].resource);
    return BIF_RESOURCE_RECORD_SIZE * (last + 1u);
}

// Says in damage whether the BIF file cannot give its members: it cannot be opened, is not
// a BIF file, or ends before the last resource record they name. True when it can.
bool CheckBif(const KeySet& set, const KeyBif& bif, LoadError& damage)
{
    std::string name = bif.folder.substr(0, bif.folder.size() - 1);
    platform::RealFile file;
    if (!file.Open(bif.path)) {
        damage.Warn("the BIF file %s cannot be read", name.c_str());
        return false;
    }
    char fileType[sizeof BIF_FILE_TYPE - 1];
    if (!file.ReadExact(0, fileType, sizeof fileType) || std::memcmp(fileType, BIF_FILE_TYPE, sizeof fileType) != 0) {
        damage.Warn("no BIF signature (%s) at the start of the BIF file %s", BIF_FILE_TYPE, name.c_str());
        return false;
    }
    uint64_t recordsEnd = BIF_RESOURCE_TABLE + RecordsLength(set, bif);
    if (file.Size() < recordsEnd) {
        damage.Warn("the BIF file %s is %llu bytes, shorter than its resource records (%llu bytes)", name.c_str(),
                    static_cast<unsigned long long>(file.Size()), static_cast<unsigned long long>(recordsEnd));
        return false;
    }
    return true;
}

// Names in damage the first BIF file that cannot give the members listed from it.
void WarnOfUnusableBif(const KeySet& set, LoadError& damage)
{
    for (const KeyBif& bif : set.bifs) {
        if (!bif.members.empty() && !CheckBif(set, bif, damage))
            return;
    }
}

// Places every member of one BIF file by its resource record, read with the others in one
// read; a member whose record the file does not hold stays empty.
void PlaceMembersOfBif(KeySet& set, uint32_t bif)
{
    platform::RealFile file;
    if (set.bifs[bif].members.empty() || !file.Open(set.bifs[bif].path))
        return;
    uint64_t bifSize = file.Size();
    uint64_t wanted = RecordsLength(set, set.bifs[bif]);
    std::vector<uint8_t> records(static_cast<size_t>(std::min(wanted, BytesFrom(BIF_RESOURCE_TABLE, bifSize))));
    records.resize(file.ReadAt(BIF_RESOURCE_TABLE, records.data(), static_cast<uint32_t>(records.size())));
    for (uint32_t index : set.bifs[bif].members) {
        KeyMember& member = set.members[index];
        uint64_t record = BIF_RESOURCE_RECORD_SIZE * member.resource;
        if (record + BIF_RESOURCE_RECORD_SIZE > records.size())
            continue;
        member.offset = ReadU32(&records[record + BIF_RESOURCE_OFFSET]);
        member.size = SizeInFile(member.offset, ReadU32(&records[record + BIF_RESOURCE_SIZE]), bifSize);
    }
}

std::string FolderOf(const std::string& path)
{
    size_t separator = path.find_last_of("\\/");
    return separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
}

// One open KEY file: it names each resource and the BIF file that holds it; the BIF files
// lie beside the KEY file (or in folders below it).
class KeyBifPack final : public OpenPack {
public:
    KeyBifPack(platform::RealFile file, std::vector<uint8_t> header, std::string keyFolder)
        : OpenPack(std::move(file), std::move(header)), keyFolder(std::move(keyFolder))
    {
    }

    void List(const AddEntryFn& addEntry, LoadError& damage) override;
    uint32_t Read(const PackEntry& entry, uint8_t* buffer, uint32_t maximum) const override;
    StreamEnd Stream(const PackEntry& entry, const ChunkSink& sink) const override;
    // A member is read from the BIF file that holds it, never as one span of the file.
    bool Span(const PackEntry&, MemberSpan&) const override { return false; }

private:
    // Reads the key entries into set, the name of each member at its index in names.
    void ReadKeyEntries(const std::vector<uint8_t>& key, std::vector<std::string>& names, LoadError& damage);

    std::string keyFolder;
    KeySet set;
};

// Serves BioWare resource sets.
class KeyBifFormat final : public PackFormat {
public:
    KeyBifFormat() : PackFormat(".key") {}

protected:
    bool ReadHeader(const platform::RealFile& file, std::vector<uint8_t>& header, LoadError& refusal) const override;
    std::unique_ptr<OpenPack> Adopt(const std::string& path, platform::RealFile file,
                                    std::vector<uint8_t> header) const override
    {
        return std::make_unique<KeyBifPack>(std::move(file), std::move(header), FolderOf(path));
    }
};

bool KeyBifFormat::ReadHeader(const platform::RealFile& file, std::vector<uint8_t>& header, LoadError& refusal) const
{
    if (!ReadFixedPart(file, PartPlace::Start, KEY_HEADER_SIZE, "header", header, refusal))
        return false;
    if (std::memcmp(header.data(), KEY_FILE_TYPE, std::strlen(KEY_FILE_TYPE)) != 0) {
        refusal.Refuse(LOAD_NOT_RECOGNISED, "no KEY signature (%s%s) at the start", KEY_FILE_TYPE, KEY_VERSION);
        return false;
    }
    if (std::memcmp(&header[KEY_HEADER_VERSION], KEY_VERSION, KEY_VERSION_SIZE) != 0) {
        refusal.Refuse(LOAD_UNSUPPORTED, "KEY version %s is not read (%s is)",
                       VersionText(&header[KEY_HEADER_VERSION]).c_str(), KEY_VERSION);
        return false;
    }
    return true;
}

// Every member is placed before any is listed, so that entries carry their sizes and reads
// change nothing.
void KeyBifPack::List(const AddEntryFn& addEntry, LoadError& damage)
{
    uint64_t fileSize = File().Size();
    if (fileSize > UINT32_MAX) {
        damage.Warn("the file is %llu bytes, more than 4 GiB", static_cast<unsigned long long>(fileSize));
        return;
    }
    std::vector<uint8_t> key(static_cast<size_t>(fileSize));
    if (!File().ReadExact(0, key.data(), static_cast<uint32_t>(key.size()))) {
        damage.Warn("the file cannot be read");
        return;
    }
    std::vector<std::string> names;
    ReadKeyEntries(key, names, damage);
    WarnOfUnusableBif(set, damage);
    for (uint32_t bif = 0; bif < set.bifs.size(); ++bif)
        PlaceMembersOfBif(set, bif);
    for (uint32_t member = 0; member < names.size(); ++member)
        addEntry(PackEntry{names[member], member, 0, set.members[member].size});
}

void KeyBifPack::ReadKeyEntries(const std::vector<uint8_t>& key, std::vector<std::string>& names,
                                LoadError& damage)
{
    const std::vector<uint8_t>& header = Header();
    uint32_t keyCount = ReadU32(&header[KEY_HEADER_KEY_COUNT]);
    uint64_t keyTable = ReadU32(&header[KEY_HEADER_KEY_TABLE]);
    // Index in set.bifs of each BIF table row met so far: -1 not met yet, -2 unusable name.
    std::vector<int32_t> setBifOf(KEY_BIF_INDEX_COUNT, -1);
    // A count larger than the table ends at the end of the file.
    uint64_t whole = std::min<uint64_t>(keyCount, BytesFrom(keyTable, key.size()) / KEY_ENTRY_SIZE);
    for (uint64_t i = 0; i < whole; ++i) {
        const uint8_t* record = &key[keyTable + KEY_ENTRY_SIZE * i];
        uint32_t bifIndex = ReadU16(record + KEY_ENTRY_BIF_HALF) >> KEY_BIF_INDEX_SHIFT;
        if (setBifOf[bifIndex] == -1)
            setBifOf[bifIndex] = AddBif(set, keyFolder, BifName(key, bifIndex));
        int32_t setBif = setBifOf[bifIndex];
        if (setBif < 0) {
            damage.Warn("key entry %llu is left out: its BIF %u has no usable name",
                        static_cast<unsigned long long>(i + 1), bifIndex);
            continue;
        }
        std::string_view resourceName(reinterpret_cast<const char*>(record), KEY_ENTRY_NAME_LENGTH);
        resourceName = resourceName.substr(0, resourceName.find('\0'));
        std::string name = set.bifs[setBif].folder;
        name += resourceName;
        name += ExtensionOfType(ReadU16(record + KEY_ENTRY_TYPE));
        if (name.size() > MEMBER_LONGEST_PATH)
            continue;
        KeyMember member;
        member.bif = static_cast<uint32_t>(setBif);
        member.resource = ReadU16(record + KEY_ENTRY_RESOURCE_ID);
        set.bifs[setBif].members.push_back(static_cast<uint32_t>(set.members.size()));
        set.members.push_back(member);
        names.push_back(std::move(name));
    }
    if (whole < keyCount)
        damage.Warn("the key entries end after %llu of %u: the file ends", static_cast<unsigned long long>(whole),
                    keyCount);
}

uint32_t KeyBifPack::Read(const PackEntry& entry, uint8_t* buffer, uint32_t maximum) const
{
    return ReadThroughStream(entry, buffer, maximum, false);
}

// A member is read from its BIF file, opened for the read alone.
StreamEnd KeyBifPack::Stream(const PackEntry& entry, const ChunkSink& sink) const
{
    if (entry.location >= set.members.size())
        return entry.size == 0 ? StreamEnd::Whole : StreamEnd::Short;
    const KeyMember& member = set.members[entry.location];
    platform::RealFile file;
    if (!file.Open(set.bifs[member.bif].path))
        return entry.size == 0 ? StreamEnd::Whole : StreamEnd::Short;
    return StreamFileBytes(file, member.offset, member.size, sink);
}

} // namespace

std::unique_ptr<PackFormat> CreateKeyBifDriver()
{
    return std::make_unique<KeyBifFormat>();
}
