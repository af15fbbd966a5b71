#pragma once

#include "image/image.h"
#include "image/texture_cache.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

// A fresh TextureCache (8 unnamed, 512 named slots), with default renderer values, for each test.
class CacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(cache.Init(TextureCache::TEXTURE_UNNAMED_COUNT, TextureCache::TEXTURE_NAMED_CAPACITY));
    }

    void TearDown() override
    {
        cache.Shutdown();
    }

    TextureCache cache;
};

// The A8R8G8B8 words of a level, row by row.
inline std::vector<uint32_t> DecodeWords(Image& image, uint32_t& width, uint32_t& height)
{
    std::unique_ptr<uint8_t[]> argb = image.DecodeToArgb(0, width, height);
    std::vector<uint32_t> words(size_t{width} * height);
    if (argb)
        std::memcpy(words.data(), argb.get(), words.size() * 4);
    return words;
}
