#include "vfs/driver_table.h"

#include <gtest/gtest.h>

// Tests find drivers by name, so a name that no longer leads to its own row would make
// their refusal cases (index -1) pass without checking anything.
TEST(DriverTable, EveryDriverIsFoundByItsOwnName)
{
    for (size_t i = 0; i < DRIVER_TABLE.size(); ++i)
        EXPECT_EQ(DriverIndexOfIcon(DRIVER_TABLE[i].iconName), static_cast<int>(i)) << DRIVER_TABLE[i].iconName;
    EXPECT_EQ(DriverIndexOfIcon("DirNone"), -1);
}
