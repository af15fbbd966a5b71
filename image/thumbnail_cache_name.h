#pragma once

#include <string>

// The cache file of a folder's thumbnails: the thumbnail folder, then the folder path (given
// without a trailing separator) with every carriage return, line feed, colon, backslash, full
// stop and slash replaced by "_", then ".cache". Empty when the name would not fit a path
// buffer: a name cut short could be another folder's.
std::string ThumbnailCacheName(const std::string& folder);
// The same below the given thumbnail folder.
std::string ThumbnailCacheName(const std::string& thumbnailFolder, const std::string& folder);
