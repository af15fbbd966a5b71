#pragma once

#include "vfs/drivers/drivers.h"
#include "vfs/pack_format.h"

#include <array>
#include <cstddef>
#include <memory>

// One row of the driver table, in probe order: the first format that accepts a path
// mounts it. The icon name is what the file-type table stores for a pack-file type.
struct DriverRow {
    const char* iconName;
    std::unique_ptr<PackFormat> (*create)();
};

inline constexpr std::array DRIVER_TABLE = std::to_array<DriverRow>({
    {"DirBIF", CreateKeyBifDriver},
    {"DirBSA", CreateBsaDriver},
    {"DirBSP", CreateBspLumpDriver},
    {"DirG3", CreateG3PakDriver},
    {"DirGCF", CreateGcfDriver},
    {"DirGMA", CreateGmaDriver},
    {"DirPAK", CreateQuakePakDriver},
    {"DirTPK", CreateTpkDriver},
    // Before Bloodlines' files, whose test of a footer alone a Valve file may pass.
    {"DirValveVPK", CreateValveVpkDriver},
    {"DirVPK", CreateVpkDriver},
    {"DirWAD", CreateDoomWadDriver},
    {"DirWAD3", CreateWad3Driver},
    {"DirZIP", CreateZipDriver},
});

constexpr size_t DRIVER_COUNT = DRIVER_TABLE.size();

// The driver index whose icon name this is, or -1.
int DriverIndexOfIcon(const char* iconName);
