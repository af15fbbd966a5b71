/*
 * Recognises and opens a pack file in steps that the formats fill in: the name is matched first,
 * so that other files are not even opened, then the header is read and checked, and Adopt gets the
 * open file together with that header. The first step that fails ends the opening with null and
 * its refusal.
 */
#include "vfs/pack_format.h"

#include "platform/real_path.h"

#include <utility>

namespace {

// True when some '.' of the path starts the extension (compared over its length).
bool HasExtensionAtADot(const std::string& path, std::string_view extension)
{
    for (size_t i = path.size(); i-- > 0;) {
        if (path[i] == '.' && path.size() - i >= extension.size() &&
            platform::EqualsIgnoreCase(std::string_view(path).substr(i, extension.size()), extension))
            return true;
    }
    return false;
}

} // namespace

PackFormat::PackFormat(std::string_view extension) : extension(extension) {}

bool PackFormat::Probe(const std::string& path, LoadError* refusal) const
{
    // The pack opened here is dropped at once; a probe costs as much as an open.
    return Open(path, refusal) != nullptr;
}

std::unique_ptr<OpenPack> PackFormat::Open(const std::string& path, LoadError* refusal) const
{
    LoadError unused;
    // A local error stands in when the caller wants none, so that the steps below need no null
    // test.
    LoadError& said = refusal != nullptr ? *refusal : unused;
    if (!NameMatches(path)) {
        said.Refuse(LOAD_NOT_RECOGNISED, "files of this name are not read as this format");
        return nullptr;
    }
    platform::RealFile file;
    if (!file.Open(path)) {
        said.Refuse(LOAD_MISSING, "the file cannot be read");
        return nullptr;
    }
    std::vector<uint8_t> header;
    if (!ReadHeader(file, header, said))
        return nullptr;
    return Adopt(path, std::move(file), std::move(header));
}

bool PackFormat::NameMatches(const std::string& path) const
{
    return HasExtensionAtADot(path, extension);
}

bool PackFormat::HasOwnExtension(std::string_view fileName) const
{
    // Separators are searched too: in "a.vpk/readme" the last hit is '/', so the dot of the folder
    // does not count. Only the start is compared, so ".p" also accepts "x.p01".
    size_t dot = fileName.find_last_of(".\\/");
    if (dot == std::string_view::npos || fileName[dot] != '.' || fileName.size() - dot < extension.size())
        return false;
    return platform::EqualsIgnoreCase(fileName.substr(dot, extension.size()), extension);
}
