#include "app/file_browser.h"
#include "app/size_text.h"

#include <gtest/gtest.h>

TEST(SizeTextTest, KilobytesRoundUpToOneMebibyteThenMegabytesRoundDown)
{
    struct Case {
        uint32_t size;
        const char* text;
    };
    const Case cases[] = {
        {0, "0 KB"},        {1, "1 KB"},          {1024, "1 KB"},       {1025, "2 KB"},
        {1048576, "1024 KB"}, {1048577, "1 MB"}, {3 * 1048576 - 1, "2 MB"}, {0xFFFFFFFFu, "4095 MB"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SizeText(c.size), c.text) << c.size;
    EXPECT_EQ(SizeTextBytes("2 KB"), 2048u);
    EXPECT_EQ(SizeTextBytes("1024 KB"), 1048576u);
    EXPECT_EQ(SizeTextBytes("4095 MB"), 4095ull << 20);
}

TEST(SizeTextTest, SizeColumnSortsByBytesOtherColumnsByTextIgnoringCase)
{
    EXPECT_LT(CompareItems(LIST_COLUMN_SIZE, "900 KB", "2 MB"), 0);
    EXPECT_GT(CompareItems(LIST_COLUMN_SIZE, "1025 KB", "1 MB"), 0);
    EXPECT_EQ(CompareItems(LIST_COLUMN_SIZE, "1024 KB", "1 MB"), 0);
    EXPECT_LT(CompareItems(LIST_COLUMN_SIZE, "9 KB", "10 KB"), 0);
    EXPECT_LT(CompareItems(LIST_COLUMN_NAME, "alpha.txt", "Beta.txt"), 0);
    EXPECT_EQ(CompareItems(LIST_COLUMN_NAME, "README", "readme"), 0);
    EXPECT_GT(CompareItems(LIST_COLUMN_TYPE, "Valve Texture", "text document"), 0);
}
