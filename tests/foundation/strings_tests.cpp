/*
 * Exercises fixed-size text buffers and an owning pointer array at their limits. The text cases
 * check where a copy, an append or a formatted path is cut and what is returned then. The array
 * cases read capacity, count and growthStep directly, and use the use count of a shared_ptr to see
 * when dropped items are destroyed.
 */
#include "foundation/bounded_string.h"
#include "foundation/ptr_array.h"
#include "foundation/short_string.h"

#include <gtest/gtest.h>

#include <string>

TEST(ShortString, AssignStopsAtTheMaximumAndAt255)
{
    struct Case {
        std::string text;
        uint32_t maximum;
        std::string expected;
    };
    // The smaller of the maximum and 255 decides: 300 characters with a maximum of 1000 still end
    // at 255.
    const Case cases[] = {
        {std::string(300, 'x'), 1000, std::string(255, 'x')},
        {"abc", 2, "ab"},
        {"abc", 0, ""},
        {"abc", 10, "abc"},
    };
    for (const Case& c : cases) {
        ShortString s;
        ShortString::Assign(s, c.text.c_str(), c.maximum);
        EXPECT_EQ(s.View(), c.expected) << c.text.substr(0, 10) << " max " << c.maximum;
    }
}

TEST(ShortString, FindLastGivesTheOneBasedPosition)
{
    ShortString s;
    ShortString::Assign(s, "a\\b\\c", 255);
    // The backslashes are the second and fourth characters. Counting from one leaves 0 free to
    // mean not found.
    EXPECT_EQ(ShortString::FindLast(s, '\\'), 4u);
    EXPECT_EQ(ShortString::FindLast(s, 'x'), 0u);
    ShortString empty;
    ShortString::Assign(empty, "", 255);
    EXPECT_EQ(ShortString::FindLast(empty, '\\'), 0u);

    ShortString copy;
    ShortString::Copy(copy, s);
    EXPECT_EQ(copy.View(), "a\\b\\c");
}

TEST(BoundedStrings, CopyAndAppendKeepTheirBounds)
{
    // The bounds count characters without the terminator, so a buffer used with PATH_CAPACITY
    // needs one byte more.
    char buffer[PATH_CAPACITY + 1];
    CopyBounded(buffer, 3, "abcdef");
    EXPECT_STREQ(buffer, "abc");

    CopyBounded(buffer, PATH_CAPACITY, "abc");
    // The result is the index of the last character and not the length: 5 for the six characters
    // of abcdef.
    EXPECT_EQ(AppendBounded(buffer, PATH_CAPACITY, "def"), 5);
    EXPECT_STREQ(buffer, "abcdef");

    CopyBounded(buffer, PATH_CAPACITY, "abc");
    EXPECT_EQ(AppendBounded(buffer, 4, "def"), 3);
    EXPECT_STREQ(buffer, "abcd");

    // There is no terminator within the bound: an x stands where it belongs. The append must not
    // search past index 4, adds nothing, and puts the terminator there.
    char full[5] = {'a', 'b', 'c', 'd', 'x'};
    EXPECT_EQ(AppendBounded(full, 4, "zz"), 3);
    EXPECT_EQ(full[4], '\0');
}

TEST(BoundedStrings, FormatPathCutsWhatDoesNotFit)
{
    char buffer[PATH_CAPACITY];
    EXPECT_TRUE(FormatPath(buffer, "%s\\%d", "maps", 7));
    EXPECT_STREQ(buffer, "maps\\7");
    std::string longName(400, 'n');
    EXPECT_FALSE(FormatPath(buffer, "%s", longName.c_str()));
    // Here the capacity includes the terminator, unlike the bounds of CopyBounded and
    // AppendBounded.
    EXPECT_EQ(std::string(buffer).size(), PATH_CAPACITY - 1);
}

TEST(PtrArray, GrowsByItsStepAndFreesWhatItDrops)
{
    PtrArray<int> array;
    array.Init();
    array.SetGrowthStep(64);
    for (int i = 0; i < 65; ++i)
        array.Append(std::make_unique<int>(i));
    // The 65th item no longer fits into 64 slots, so one more step is added. Unused slots are
    // null.
    EXPECT_EQ(array.capacity, 128u);
    EXPECT_EQ(array.count, 65u);
    EXPECT_EQ(array.items[127], nullptr);

    auto watched = std::make_shared<int>(7);
    PtrArray<std::shared_ptr<int>> owners;
    owners.Init();
    owners.SetGrowthStep(4);
    for (int i = 0; i < 4; ++i)
        owners.Append(std::make_unique<std::shared_ptr<int>>(watched));
    // One reference is watched itself and four are the copies in the array. Resizing to the same
    // count frees nothing; resizing to 2 destroys two copies and leaves 3.
    EXPECT_EQ(watched.use_count(), 5);
    owners.Resize(4);
    EXPECT_EQ(watched.use_count(), 5);
    owners.Resize(2);
    EXPECT_EQ(watched.use_count(), 3);
    EXPECT_EQ(owners.count, 2u);
    owners.Clear();
    EXPECT_EQ(watched.use_count(), 1);
    // Clear also forgets the growth step, so it has to be set again before the array is reused
    // with one.
    EXPECT_EQ(owners.growthStep, 0);
}

TEST(PtrArray, AppendWithoutAGrowthStepStillStoresTheItem)
{
    PtrArray<int> array;
    array.Init();
    array.Append(std::make_unique<int>(3));
    ASSERT_EQ(array.count, 1u);
    EXPECT_EQ(*array.items[0], 3);
}
