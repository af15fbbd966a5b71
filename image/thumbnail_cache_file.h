#pragma once

#include "image/thumbnail_record.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// A cache file: "QOMB", the version, the record count, the records, then the name table (each
// name followed by a zero byte, in record order). Numbers are little-endian.
constexpr char THUMBNAIL_CACHE_MAGIC[] = "QOMB";
constexpr uint32_t THUMBNAIL_CACHE_VERSION = 0x00010000;
constexpr size_t THUMBNAIL_CACHE_HEADER_BYTES = 12;

// The thumbnails of one folder, in the order they were made, each with its file's name
// (without its folder).
struct ThumbnailCache {
    std::vector<ThumbnailRecord> records;
    std::vector<std::string> names;
};

// The bytes of a cache file.
std::vector<uint8_t> WriteThumbnailCache(const ThumbnailCache& cache);
// None for another magic or version, a count the file cannot hold, or a name table with fewer
// names than records.
std::optional<ThumbnailCache> ReadThumbnailCache(std::span<const uint8_t> bytes);
// The folder's cache file (ThumbnailCacheName); none when it is missing or damaged.
std::optional<ThumbnailCache> LoadThumbnailCache(const std::string& folder);
