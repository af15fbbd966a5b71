/*
 * Flattens a folder path into a single file name below a thumbnail folder, the platform's own
 * unless the caller gives one: C:\maps\a.b becomes C__maps_a_b.cache.
 */
#include "image/thumbnail_cache_name.h"

#include "foundation/bounded_string.h"
#include "platform/real_path.h"
#include "platform/user_folders.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr char CACHE_EXTENSION[] = ".cache";
// The host's separator stands among them, so that every folder level becomes one name.
constexpr char CACHE_REPLACED[] = {'\r', '\n', ':', '\\', '.', '/', platform::HOST_SEPARATOR};
constexpr char CACHE_REPLACEMENT = '_';

} // namespace

std::string ThumbnailCacheName(const std::string& folder)
{
    return ThumbnailCacheName(platform::ThumbnailFolder(), folder);
}

std::string ThumbnailCacheName(const std::string& thumbnailFolder, const std::string& folder)
{
    std::string name = thumbnailFolder;
    if (name.empty() || !platform::IsSeparator(name.back()))
        name += platform::HOST_SEPARATOR;
    for (char c : folder) {
        bool replaced = std::find(std::begin(CACHE_REPLACED), std::end(CACHE_REPLACED), c) != std::end(CACHE_REPLACED);
        name += replaced ? CACHE_REPLACEMENT : c;
    }
    // Added after the replacing, so that its own full stop stays.
    name += CACHE_EXTENSION;
    // The strict comparison leaves one character of the capacity for a terminating zero.
    // BuildThumbnailCaches counts an empty result as a failed folder.
    return name.size() < PATH_CAPACITY ? name : std::string();
}
