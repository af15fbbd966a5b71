#pragma once

#include "vfs/archive_driver.h"

#include <array>
#include <cstddef>
#include <memory>

constexpr size_t DRIVER_COUNT = 8;

// One row of the driver table, in probe order: the first driver that accepts a path
// mounts it. The icon name is what the file-type table stores for a pack-file type.
struct DriverRow {
    const char* iconName;
    std::unique_ptr<ArchiveDriver> (*create)();
};

extern const std::array<DriverRow, DRIVER_COUNT> DRIVER_TABLE;

// The driver index whose icon name this is, or -1.
int DriverIndexOfIcon(const char* iconName);
