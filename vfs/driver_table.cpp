/*
 * Finds a driver's table index by scanning the rows for an exact, case-sensitive icon name.
 */
#include "vfs/driver_table.h"

#include <cstring>

int DriverIndexOfIcon(const char* iconName)
{
    for (size_t i = 0; i < DRIVER_TABLE.size(); ++i) {
        if (std::strcmp(DRIVER_TABLE[i].iconName, iconName) == 0)
            return static_cast<int>(i);
    }
    return -1;
}
