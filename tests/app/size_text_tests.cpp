/*
 * Checks the two ways a byte count becomes text, and the order of the file list's rows, with
 * tables of inputs and expected results. SizeText gives whole KB or MB, so different sizes can
 * share one text, and CompareListItems must order the size column by the bytes behind it. ByteText
 * keeps one decimal and also counts in bytes and GB.
 */
#include "app/file_list_model.h"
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
}

TEST(SizeTextTest, SizeColumnSortsByBytesOtherColumnsByTextIgnoringCase)
{
    struct Case {
        int column;
        FileListItem a;
        FileListItem b;
        int order; // the sign of the comparison
    };
    auto file = [](const char* name, uint32_t size, const char* type = "") {
        FileListItem item;
        item.name = name;
        item.size = size;
        item.type = type;
        return item;
    };
    // 16 438 and 16 522 bytes both read "17 KB"; 1 MiB and one byte more read "1024 KB" and "1 MB".
    ASSERT_EQ(SizeText(16438), SizeText(16522));
    // Comparing texts would fail several rows: "10 KB" sorts before "9 KB", and a capital B before
    // a small a when case counts. README and readme compare equal although their sizes differ, so
    // the name column has no second key.
    const Case cases[] = {
        {LIST_COLUMN_SIZE, file("b.vtf", 16438), file("a.vtf", 16522), -1},
        {LIST_COLUMN_SIZE, file("a.vtf", 16522), file("b.vtf", 16438), 1},
        {LIST_COLUMN_SIZE, file("a", 900 * 1024), file("b", 2 * 1048576), -1},
        {LIST_COLUMN_SIZE, file("a", 1048577), file("b", 1048576), 1},
        {LIST_COLUMN_SIZE, file("a", 9 * 1024), file("b", 10 * 1024), -1},
        // Equal sizes and types go by name.
        {LIST_COLUMN_SIZE, file("a", 5), file("B", 5), -1},
        {LIST_COLUMN_TYPE, file("z", 0, "Valve Texture"), file("a", 0, "text document"), 1},
        {LIST_COLUMN_TYPE, file("Z", 0, "Text"), file("a", 0, "text"), 1},
        {LIST_COLUMN_NAME, file("alpha.txt", 9), file("Beta.txt", 1), -1},
        {LIST_COLUMN_NAME, file("README", 1), file("readme", 2), 0},
    };
    for (const Case& c : cases) {
        int order = CompareListItems(c.column, c.a, c.b);
        // Only the sign counts: a result of 7 becomes 1 - 0 = 1, and -7 becomes 0 - 1 = -1.
        EXPECT_EQ((order > 0) - (order < 0), c.order) << c.a.name << " ~ " << c.b.name << " by " << c.column;
    }
}

TEST(ByteTextTest, CountsInTheLargestUnitBelowTheSize)
{
    struct Case {
        uint64_t bytes;
        const char* text;
    };
    // 3565158 / 1048576 is just under 3.4, so the decimal is rounded, not cut. GB is the last
    // unit, and the 5 must be 64 bits wide before it is shifted by 40.
    const Case cases[] = {{0, "0 bytes"},          {1, "1 byte"},         {1023, "1023 bytes"},
                          {1024, "1.0 KB"},        {16522, "16.1 KB"},    {1048576, "1.0 MB"},
                          {3565158, "3.4 MB"},     {1288490189, "1.2 GB"}, {uint64_t{5} << 40, "5120.0 GB"}};
    for (const Case& c : cases)
        EXPECT_EQ(ByteText(c.bytes), c.text) << c.bytes;
}
