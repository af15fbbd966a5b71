/*
 * Turns a folder's thumbnails into the bytes of a cache file and back. WriteThumbnailCache sizes
 * its buffer exactly and fills it front to back; ReadThumbnailCache checks header and count before
 * it copies the records, then splits the name table. LoadThumbnailCache finds the file by its
 * folder and passes the bytes to the reader. Records are copied as they lie in memory, so a change
 * to the layout of ThumbnailRecord changes the file format.
 */
#include "image/thumbnail_cache_file.h"

#include "foundation/little_endian.h"
#include "image/four_cc_format.h"
#include "image/thumbnail_cache_name.h"
#include "platform/real_file.h"

#include <cstring>
#include <limits>

namespace {

constexpr size_t CACHE_VERSION_OFFSET = 4;
constexpr size_t CACHE_COUNT_OFFSET = 8;

} // namespace

// The cache must hold as many names as records: the count is taken from the records alone, and the
// reader asks for that many names.
std::vector<uint8_t> WriteThumbnailCache(const ThumbnailCache& cache)
{
    size_t nameBytes = 0;
    for (const std::string& name : cache.names)
        nameBytes += name.size() + 1;
    // Two records named a.png and bc.png need 12 + 2 * THUMBNAIL_RECORD_BYTES + 6 + 7 bytes.
    std::vector<uint8_t> bytes(THUMBNAIL_CACHE_HEADER_BYTES + cache.records.size() * THUMBNAIL_RECORD_BYTES + nameBytes);
    std::memcpy(bytes.data(), THUMBNAIL_CACHE_MAGIC, 4);
    WriteU32(bytes.data() + CACHE_VERSION_OFFSET, THUMBNAIL_CACHE_VERSION);
    WriteU32(bytes.data() + CACHE_COUNT_OFFSET, static_cast<uint32_t>(cache.records.size()));
    uint8_t* at = bytes.data() + THUMBNAIL_CACHE_HEADER_BYTES;
    for (const ThumbnailRecord& record : cache.records) {
        std::memcpy(at, &record, THUMBNAIL_RECORD_BYTES);
        at += THUMBNAIL_RECORD_BYTES;
    }
    // The vector starts zeroed, so each name's terminator is already there.
    for (const std::string& name : cache.names) {
        std::memcpy(at, name.data(), name.size());
        at += name.size() + 1;
    }
    return bytes;
}

std::optional<ThumbnailCache> ReadThumbnailCache(std::span<const uint8_t> bytes)
{
    if (bytes.size() < THUMBNAIL_CACHE_HEADER_BYTES || !IsFourCc(bytes.data(), THUMBNAIL_CACHE_MAGIC) ||
        ReadU32(bytes.data() + CACHE_VERSION_OFFSET) != THUMBNAIL_CACHE_VERSION)
        return std::nullopt;
    const uint32_t count = ReadU32(bytes.data() + CACHE_COUNT_OFFSET);
    // Worked out in 64 bits so that a huge count cannot wrap round and pass the check below, which
    // also bounds the resize by the size of the file.
    const uint64_t recordsEnd = THUMBNAIL_CACHE_HEADER_BYTES + uint64_t{count} * THUMBNAIL_RECORD_BYTES;
    if (recordsEnd > bytes.size())
        return std::nullopt;
    ThumbnailCache cache;
    cache.records.resize(count);
    // Without records data() may be null, which memcpy must not be given even for zero bytes.
    if (count > 0)
        std::memcpy(cache.records.data(), bytes.data() + THUMBNAIL_CACHE_HEADER_BYTES,
                    size_t{count} * THUMBNAIL_RECORD_BYTES);
    std::span<const uint8_t> table = bytes.subspan(static_cast<size_t>(recordsEnd));
    cache.names.reserve(count);
    while (cache.names.size() < count) {
        const uint8_t* end = static_cast<const uint8_t*>(std::memchr(table.data(), 0, table.size()));
        if (end == nullptr)
            return std::nullopt;
        size_t length = static_cast<size_t>(end - table.data());
        cache.names.emplace_back(reinterpret_cast<const char*>(table.data()), length);
        // Steps over the name and its zero byte: a.png has length 5 and moves the table on by 6.
        // Bytes left after the last name are ignored.
        table = table.subspan(length + 1);
    }
    return cache;
}

std::optional<ThumbnailCache> LoadThumbnailCache(const std::string& folder)
{
    std::string name = ThumbnailCacheName(folder);
    platform::RealFile file;
    if (name.empty() || !file.Open(name))
        return std::nullopt;
    uint64_t size = file.Size();
    // The lower bound turns away the empty file that a build makes before drawing; the upper one
    // keeps the 32-bit length given to ReadExact exact.
    if (size < THUMBNAIL_CACHE_HEADER_BYTES || size > std::numeric_limits<uint32_t>::max())
        return std::nullopt;
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    if (!file.ReadExact(0, bytes.data(), static_cast<uint32_t>(size)))
        return std::nullopt;
    return ReadThumbnailCache(bytes);
}
