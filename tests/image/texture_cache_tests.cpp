/*
 * Checks the texture cache's contract: how a name becomes a handle, how a handle finds its image,
 * and which image leaves when the cache is full. The fixture supplies an initialised cache whose
 * slot 0 already holds a checker texture, followed by seven unnamed slots and then the named
 * entries sorted by handle. Acquire hashes a name and returns the existing or a new image, Find
 * searches by handle, and Release removes named entries alone. A handle of -1 stands for no image
 * throughout.
 */
#include "image/texture_cache.h"
#include "tests/image/cache_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using TextureCacheTest = CacheTest;

TEST_F(TextureCacheTest, HashNameFollowsTheCodeTable)
{
    struct Case {
        const char* name;
        int32_t handle;
    };
    // Each character gives a six-bit code, and four codes are packed at shifts 0, 6, 12 and 18;
    // the added 8 keeps named handles clear of the unnamed slots. For "ab" that is 33 + 34 * 64 +
    // 8 = 2217. The fifth character of "abcde" opens a second group, which is weighted by 2. For
    // "`A" the OR gives 64 | 2112 = 2112, so the handle is 2120, where addition would give 2184.
    const Case cases[] = {
        {"a", 33 + 8},
        {"A", 33 + 8},
        {"ab", 33 + (34 << 6) + 8},
        {"/", 60 + 8},
        {"\\", 60 + 8},
        {"0.", 16 + (14 << 6) + 8},
        {"a~", 33 + 8},            // bytes above 122 give 0
        {"abcde", 33 + (34 << 6) + (35 << 12) + (36 << 18) + 2 * 37 + 8},
        {"`A", (64 | 33 << 6) + 8}, // a code of 64 spills into the next field by OR, not addition
        {"", 8},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cache.HashName(c.name), c.handle) << c.name;
}

TEST_F(TextureCacheTest, HashNameIgnoresCaseAndSlashKindAndTheTailPast259)
{
    EXPECT_EQ(cache.HashName("MATERIALS\\Walls\\Brick.TTH"), cache.HashName("materials/walls/brick.tth"));
    std::string longName(259, 'q');
    EXPECT_EQ(cache.HashName((longName + "tail").c_str()), cache.HashName(longName.c_str()));
    EXPECT_NE(cache.HashName("walls/a.vtf"), cache.HashName("walls/b.vtf"));
    // The sum wraps at 32 bits and the handle keeps 31.
    std::string full(259, 'z');
    // A negative handle could be mistaken for the -1 that means no image, so the sign bit has to
    // stay clear.
    EXPECT_GE(cache.HashName(full.c_str()), 0);
}

TEST_F(TextureCacheTest, EquivalentNamesShareOneImage)
{
    int32_t first = -1;
    int32_t second = -1;
    Image* a = cache.Acquire("Materials\\Wall.TTH", first);
    // Both spellings hash alike, so the second call has to return the entry made by the first and
    // leave the count at one.
    Image* b = cache.Acquire("materials/wall.tth", second);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(first, second);
    EXPECT_EQ(std::string(a->name), "Materials\\Wall.TTH") << "the first name is kept";
    EXPECT_EQ(cache.Find(first), a);
    EXPECT_EQ(cache.NamedCount(), 1u);
}

TEST_F(TextureCacheTest, CheckerTextureFillsSlotZero)
{
    Image* checker = cache.Find(0);
    ASSERT_NE(checker, nullptr);
    EXPECT_EQ(checker->format, PF_ARGB8888);
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint32_t> texels = DecodeWords(*checker, width, height);
    ASSERT_EQ(width, 16u);
    ASSERT_EQ(height, 16u);
    // Bit 1 of i ^ j changes every two texels, which makes squares of 2 x 2: in row 0 columns 0
    // and 1 are white and 2 and 3 black, and row 2 begins with black. Both colours carry an alpha
    // of 0x80.
    for (uint32_t i = 0; i < 16; ++i) {
        for (uint32_t j = 0; j < 16; ++j)
            EXPECT_EQ(texels[i * 16 + j], ((i ^ j) & 2) == 0 ? 0x80FFFFFFu : 0x80000000u) << i << "," << j;
    }
    cache.Release(0);
    EXPECT_EQ(cache.Find(0), checker) << "the checker texture stays until shutdown";
}

TEST_F(TextureCacheTest, UnnamedSlotsRunOut)
{
    std::vector<int32_t> handles;
    // Counting starts at 1 because the checker texture already holds slot 0.
    for (uint32_t i = 1; i < TextureCache::TEXTURE_UNNAMED_COUNT; ++i) {
        int32_t handle = -1;
        ASSERT_NE(cache.Acquire(nullptr, handle), nullptr);
        handles.push_back(handle);
    }
    EXPECT_EQ(handles, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7}));
    // Preset to a plausible handle, so the -1 below can only have been written by the failing
    // call.
    int32_t handle = 5;
    EXPECT_EQ(cache.Acquire(nullptr, handle), nullptr);
    EXPECT_EQ(handle, -1);
    cache.Release(3);
    EXPECT_NE(cache.Find(3), nullptr) << "unnamed slots are not released by handle";
}

TEST_F(TextureCacheTest, FindMissesNoneUnknownAndReleasedHandles)
{
    int32_t handle = -1;
    cache.Acquire("a.vtf", handle);
    EXPECT_EQ(cache.Find(-1), nullptr);
    EXPECT_EQ(cache.Find(5), nullptr);
    EXPECT_EQ(cache.Find(cache.HashName("b.vtf")), nullptr);
    // Releasing a name that was never acquired must not disturb the entry that is there.
    cache.Release(cache.HashName("b.vtf"));
    EXPECT_EQ(cache.NamedCount(), 1u);
    cache.Release(handle);
    EXPECT_EQ(cache.Find(handle), nullptr);
    EXPECT_EQ(cache.NamedCount(), 0u);
}

TEST_F(TextureCacheTest, NamedEntriesStaySortedForTheBinarySearch)
{
    std::vector<int32_t> handles;
    for (int i = 0; i < 100; ++i) {
        // 7919 shares no factor with 1000, so the hundred numbers differ: 0, 919, 838 and so on.
        // The names therefore arrive out of order and insertion has to sort them.
        std::string name = "materials/t" + std::to_string(i * 7919 % 1000) + ".vtf";
        int32_t handle = -1;
        Image* image = cache.Acquire(name.c_str(), handle);
        ASSERT_NE(image, nullptr);
        handles.push_back(handle);
    }
    std::span<TextureCache::Slot> slots = cache.Slots();
    ASSERT_EQ(slots.size(), TextureCache::TEXTURE_UNNAMED_COUNT + 100);
    // The unnamed slots come first and are not part of the sorted range. The strict comparison
    // also rules out two entries with one handle.
    for (size_t i = TextureCache::TEXTURE_UNNAMED_COUNT + 1; i < slots.size(); ++i)
        EXPECT_LT(slots[i - 1].handle, slots[i].handle);
    // Hashing the stored name again shows that each image moved along with its handle when later
    // entries were inserted before it.
    for (int32_t handle : handles) {
        Image* image = cache.Find(handle);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(cache.HashName(image->name), handle);
    }
}

TEST_F(TextureCacheTest, A513thNameEvictsTheLeastRecentlyUsed)
{
    cache.Renderer().frameCounter = 1000;
    std::vector<int32_t> handles;
    for (uint32_t i = 0; i < TextureCache::TEXTURE_NAMED_CAPACITY; ++i) {
        std::string name = "t" + std::to_string(i);
        int32_t handle = -1;
        Image* image = cache.Acquire(name.c_str(), handle);
        ASSERT_NE(image, nullptr);
        // The times lie between 500 and 899, all before frame 1000, so the two entries set to 7
        // below are clearly the oldest.
        image->lastUsedFrame = 500 + (i * 37) % 400;
        handles.push_back(handle);
    }
    // Two entries share the oldest time; the first in handle order goes.
    std::vector<int32_t> sorted = handles;
    std::sort(sorted.begin(), sorted.end());
    cache.Find(sorted[300])->lastUsedFrame = 7;
    cache.Find(sorted[100])->lastUsedFrame = 7;
    int32_t handle = -1;
    ASSERT_NE(cache.Acquire("newcomer", handle), nullptr);
    EXPECT_EQ(cache.NamedCount(), TextureCache::TEXTURE_NAMED_CAPACITY);
    EXPECT_EQ(cache.Find(sorted[100]), nullptr);
    EXPECT_NE(cache.Find(sorted[300]), nullptr);
    EXPECT_NE(cache.Find(handle), nullptr);
}

TEST_F(TextureCacheTest, WhenEverythingWasUsedThisFrameTheSmallestHandleGoes)
{
    cache.Renderer().frameCounter = 50;
    std::vector<int32_t> handles;
    for (uint32_t i = 0; i < TextureCache::TEXTURE_NAMED_CAPACITY; ++i) {
        std::string name = "frame/" + std::to_string(i);
        int32_t handle = -1;
        Image* image = cache.Acquire(name.c_str(), handle);
        ASSERT_TRUE(image->Create(PF_ARGB8888, 1, 1));
        image->Use();
        handles.push_back(handle);
    }
    // With every entry used in the same frame, age decides nothing and the tie falls to the lowest
    // handle. A full cache still has to make room rather than refuse.
    int32_t smallest = *std::min_element(handles.begin(), handles.end());
    int32_t handle = -1;
    cache.Acquire("one more", handle);
    EXPECT_EQ(cache.Find(smallest), nullptr);
    EXPECT_EQ(cache.NamedCount(), TextureCache::TEXTURE_NAMED_CAPACITY);
}

TEST_F(TextureCacheTest, ShutdownEmptiesEverySlot)
{
    int32_t handle = -1;
    cache.Acquire("x.vtf", handle);
    cache.Shutdown();
    EXPECT_EQ(cache.Find(0), nullptr);
    EXPECT_EQ(cache.Find(handle), nullptr);
    // The handle still holds the value of the earlier load, so the check for -1 shows that Acquire
    // overwrites it when the cache is shut down.
    EXPECT_EQ(cache.Acquire("y.vtf", handle), nullptr);
    EXPECT_EQ(handle, -1);
    // Init must work again after Shutdown and put the checker texture back into slot 0.
    EXPECT_TRUE(cache.Init(TextureCache::TEXTURE_UNNAMED_COUNT, TextureCache::TEXTURE_NAMED_CAPACITY));
    EXPECT_NE(cache.Find(0), nullptr);
}

