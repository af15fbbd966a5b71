/*
 * Reads the registered file types from an XML document into a sorted vector and answers lookups by
 * file name from it. Load turns each Register element into a FileType, resolving its driver names
 * to numeric kinds through two name tables, and sorts the result. Find is a binary search that
 * relies on that order, and FileKind builds on Find. The pointers Find returns point into the
 * vector, so they last only until the next Load or Release.
 */
#include "config/file_type_table.h"

#include "platform/real_path.h"
#include "vfs/driver_table.h"

#include <pugixml.hpp>

#include <algorithm>
#include <array>

namespace {

struct FileRow {
    const char* name;
    int32_t kind;
};

// The "File..." registration names; the "Dir..." names are the driver table's icon names.
constexpr std::array<FileRow, 7> FILE_ROWS = {{
    {"FileBinary", FILE_KIND_BINARY},
    {"FileASCII", FILE_KIND_TEXT},
    {"FileXML", FILE_KIND_TEXT},
    {"FileImage", FILE_KIND_IMAGE},
    {"FileMesh", FILE_KIND_MODEL},
    {"FileBSP", FILE_KIND_MAP},
    {"FileSound", FILE_KIND_SOUND},
}};

constexpr size_t DIR_DISTINCT_CHARACTER = 3;

// At most capacity bytes, never ending inside a UTF-8 sequence.
std::string CutText(std::string_view text, size_t capacity)
{
    // A text that fits is returned early, so text[end] below is always a valid index.
    if (text.size() <= capacity)
        return std::string(text);
    // Steps back while the first byte left out is a continuation byte. With a capacity of 31 and a
    // two-byte character at bytes 30 and 31, end goes from 31 to 30 and the whole character is
    // dropped.
    size_t end = capacity;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return std::string(text.substr(0, end));
}

// A 'D' name longer than three characters is a folder registration whose fourth character
// must match exactly; an 'F' name a file registration. The rest compares without case.
Registration ReadRegistration(const pugi::xml_node& driver)
{
    // The defaults stand for a name that neither branch takes: a file registration of kind -1.
    Registration registration;
    registration.icon = driver.attribute("icon").as_int(0);
    registration.description = CutText(driver.attribute("description").value(), FILE_TYPE_DESCRIPTION_CAPACITY);
    std::string_view name = driver.attribute("name").value();
    if (!name.empty() && name[0] == 'D' && name.size() > DIR_DISTINCT_CHARACTER) {
        // Set before the search, so an unknown folder name still counts as a folder registration,
        // with kind -1.
        registration.isFolder = 1;
        for (size_t i = 0; i < DRIVER_TABLE.size(); ++i) {
            std::string_view row = DRIVER_TABLE[i].iconName;
            // The length test on the row guards its index; the name's length was tested above.
            if (row.size() > DIR_DISTINCT_CHARACTER && row[DIR_DISTINCT_CHARACTER] == name[DIR_DISTINCT_CHARACTER] &&
                platform::EqualsIgnoreCase(row, name)) {
                // The kind is the row's position, so the order of DRIVER_TABLE gives these numbers
                // their meaning.
                registration.kind = static_cast<int32_t>(i);
                break;
            }
        }
    } else if (!name.empty() && name[0] == 'F') {
        for (const FileRow& row : FILE_ROWS) {
            if (platform::EqualsIgnoreCase(row.name, name)) {
                registration.kind = row.kind;
                break;
            }
        }
    }
    return registration;
}

bool ExtensionLess(const FileType& a, const FileType& b)
{
    return platform::LessIgnoreCase(a.extension, b.extension);
}

} // namespace

int FileType::FolderRegistration() const
{
    for (size_t i = 0; i < registrations.size(); ++i) {
        if (registrations[i].isFolder == 1)
            return static_cast<int>(i);
    }
    return -1;
}

int FileType::FolderRegistrationOf(int32_t driver) const
{
    for (size_t i = 0; i < registrations.size(); ++i) {
        if (registrations[i].isFolder == 1 && registrations[i].kind == driver)
            return static_cast<int>(i);
    }
    // No registration is of this driver, so the result may belong to another driver, or be -1 when
    // there is no folder registration at all.
    return FolderRegistration();
}

bool FileType::HasSeveralFolderRegistrations() const
{
    // Counts registrations, not distinct drivers: two of the same driver make it true.
    return std::count_if(registrations.begin(), registrations.end(),
                         [](const Registration& registration) { return registration.isFolder == 1; }) > 1;
}

int FileType::FileRegistration() const
{
    for (size_t i = 0; i < registrations.size(); ++i) {
        if (registrations[i].isFolder == 0)
            return static_cast<int>(i);
    }
    return -1;
}

bool FileTypeTable::Load(const std::string& fileName)
{
    // Emptied before parsing, so a document that fails to load leaves an empty table, not the
    // previous one.
    Release();
    pugi::xml_document document;
    if (!document.load_file(fileName.c_str()))
        return false;
    for (const pugi::xpath_node& selected : document.select_nodes("//Vaultpeek/*")) {
        pugi::xml_node node = selected.node();
        pugi::xml_attribute extension = node.attribute("extension");
        if (std::string_view(node.name()) != "Register" || !extension)
            continue;
        FileType type;
        std::string_view text = extension.value();
        // Drops the first character, taken to be the dot: ".wad" is kept as "wad". The empty case
        // is tested because substr(1) throws on an empty text.
        type.extension = CutText(text.empty() ? text : text.substr(1), FILE_TYPE_EXTENSION_CAPACITY);
        for (const pugi::xml_node& driver : node.children("Driver"))
            type.registrations.push_back(ReadRegistration(driver));
        for (const pugi::xml_node& exclude : node.children("Exclude")) {
            pugi::xml_attribute companion = exclude.attribute("extension");
            if (companion)
                type.companions.push_back(CutText(companion.value(), FILE_TYPE_EXTENSION_CAPACITY));
        }
        types.push_back(std::move(type));
    }
    // Find needs this order. Being stable, the sort keeps types with equal extensions in document
    // order, and the search then meets the first of them.
    std::stable_sort(types.begin(), types.end(), ExtensionLess);
    return true;
}

const FileType* FileTypeTable::Find(std::string_view name) const
{
    // The folders go first, so that a dot in a folder's name is not taken for the extension's.
    size_t separator = name.find_last_of("\\/");
    if (separator != std::string_view::npos)
        name.remove_prefix(separator + 1);
    size_t dot = name.rfind('.');
    // A name whose only dot leads it, such as ".profile", has no type.
    if (dot == 0)
        return nullptr;
    std::string_view extension = dot == std::string_view::npos ? name : name.substr(dot + 1);
    if (extension.empty())
        return nullptr;
    // Gives the first type not less than the key, which may be a different extension; the test
    // after it checks for equality.
    auto found = std::lower_bound(types.begin(), types.end(), extension, [](const FileType& type, std::string_view key) {
        return platform::LessIgnoreCase(type.extension, key);
    });
    if (found == types.end() || !platform::EqualsIgnoreCase(found->extension, extension))
        return nullptr;
    return &*found;
}

int FileTypeTable::FileKind(std::string_view name) const
{
    const FileType* type = Find(name);
    int registration = type != nullptr ? type->FileRegistration() : -1;
    // Only the first file registration counts: if its name was unknown, the result is -1 even when
    // a later one has a kind.
    return registration >= 0 ? type->registrations[registration].kind : -1;
}

void FileTypeTable::Release()
{
    types.clear();
}
