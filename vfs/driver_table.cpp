/*
 * Keeps the archive drivers' icon names and factories in one constant table, whose row positions
 * are the driver indexes, and finds an index by a linear, case-sensitive search of the names.
 */
#include "vfs/driver_table.h"

#include "vfs/drivers/drivers.h"

#include <cstring>

const std::array<DriverRow, DRIVER_COUNT> DRIVER_TABLE = {{
    {"DirBIF", CreateKeyBifDriver},
    {"DirBSA", CreateBsaDriver},
    {"DirBSP", CreateBspLumpDriver},
    {"DirG3", CreateG3PakDriver},
    {"DirGCF", CreateGcfDriver},
    {"DirTPK", CreateTpkDriver},
    {"DirVPK", CreateVpkDriver},
    {"DirZIP", CreateZipDriver},
}};

int DriverIndexOfIcon(const char* iconName)
{
    for (size_t i = 0; i < DRIVER_TABLE.size(); ++i) {
        if (std::strcmp(DRIVER_TABLE[i].iconName, iconName) == 0)
            return static_cast<int>(i);
    }
    return -1;
}
