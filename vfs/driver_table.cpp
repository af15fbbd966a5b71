#include "vfs/driver_table.h"

#include "vfs/drivers/drivers.h"

#include <cstring>

const std::array<DriverRow, DRIVER_COUNT> DRIVER_TABLE = {{
    {"DirBIF", nullptr},
    {"DirBSA", nullptr},
    {"DirBSP", nullptr},
    {"DirG3", nullptr},
    {"DirGCF", nullptr},
    {"DirTPK", nullptr},
    {"DirVPK", nullptr},
    {"DirZIP", nullptr},
}};

int DriverIndexOfIcon(const char* iconName)
{
    for (size_t i = 0; i < DRIVER_TABLE.size(); ++i) {
        if (std::strcmp(DRIVER_TABLE[i].iconName, iconName) == 0)
            return static_cast<int>(i);
    }
    return -1;
}
