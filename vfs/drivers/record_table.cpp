/*
 * Reads a table of equal-sized records in one piece, fixing how many the file can hold before any
 * memory is taken.
 */
#include "vfs/drivers/record_table.h"

#include "vfs/drivers/member_bounds.h"

#include <algorithm>

std::vector<uint8_t> ReadRecordTable(const platform::RealFile& file, uint64_t offset, uint64_t count,
                                     uint32_t recordSize, LoadError& damage)
{
    uint64_t fileSize = file.Size();
    // Dividing the bytes left keeps a huge count from overflowing a product: 200 bytes left hold 3
    // records of 64. recordSize must not be zero.
    uint64_t fit = std::min<uint64_t>(count, BytesFrom(offset, fileSize) / recordSize);
    if (fit < count)
        damage.Warn("the directory of %llu records at offset %llu runs past the end of the file (%llu bytes): %llu "
                    "are read",
                    static_cast<unsigned long long>(count), static_cast<unsigned long long>(offset),
                    static_cast<unsigned long long>(fileSize), static_cast<unsigned long long>(fit));
    std::vector<uint8_t> records(static_cast<size_t>(fit * recordSize));
    if (!records.empty() && !file.ReadExact(offset, records.data(), static_cast<uint32_t>(records.size()))) {
        damage.Warn("the directory of %llu records at offset %llu cannot be read", static_cast<unsigned long long>(fit),
                    static_cast<unsigned long long>(offset));
        // After a failed read the caller gets no records, not partly filled ones.
        records.clear();
    }
    return records;
}
