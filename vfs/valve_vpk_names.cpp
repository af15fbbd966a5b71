#include "vfs/valve_vpk_names.h"

#include "platform/real_file.h"
#include "platform/real_path.h"

#include <cctype>
#include <cstdio>

namespace {

constexpr std::string_view VPK_EXTENSION = ".vpk";
constexpr std::string_view DIRECTORY_SUFFIX = "_dir";
constexpr size_t CHUNK_DIGITS = 3;

bool EndsWithIgnoreCase(std::string_view text, std::string_view end)
{
    return text.size() >= end.size() && platform::EqualsIgnoreCase(text.substr(text.size() - end.size()), end);
}

} // namespace

std::string ValveVpkDirectoryOf(std::string_view chunkName)
{
    if (!EndsWithIgnoreCase(chunkName, VPK_EXTENSION))
        return {};
    std::string_view stem = chunkName.substr(0, chunkName.size() - VPK_EXTENSION.size());
    if (stem.size() < CHUNK_DIGITS + 2 || stem[stem.size() - CHUNK_DIGITS - 1] != '_')
        return {};
    for (char c : stem.substr(stem.size() - CHUNK_DIGITS)) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return {};
    }
    return std::string(stem.substr(0, stem.size() - CHUNK_DIGITS - 1)) + std::string(DIRECTORY_SUFFIX) +
           std::string(chunkName.substr(chunkName.size() - VPK_EXTENSION.size()));
}

std::string ValveVpkChunkName(std::string_view directoryName, unsigned archiveIndex)
{
    std::string_view stem = directoryName;
    std::string_view extension = VPK_EXTENSION;
    if (EndsWithIgnoreCase(stem, VPK_EXTENSION)) {
        extension = stem.substr(stem.size() - VPK_EXTENSION.size());
        stem.remove_suffix(VPK_EXTENSION.size());
    }
    if (EndsWithIgnoreCase(stem, DIRECTORY_SUFFIX))
        stem.remove_suffix(DIRECTORY_SUFFIX.size());
    char digits[8];
    std::snprintf(digits, sizeof digits, "_%03u", archiveIndex);
    return std::string(stem) + digits + std::string(extension);
}

bool IsValveVpkChunk(const std::string& path)
{
    size_t separator = path.find_last_of("\\/");
    size_t nameStart = separator == std::string::npos ? 0 : separator + 1;
    std::string directory = ValveVpkDirectoryOf(std::string_view(path).substr(nameStart));
    return !directory.empty() && platform::IsFile(path.substr(0, nameStart) + directory);
}
