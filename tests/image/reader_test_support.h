#pragma once

#include "image/image.h"
#include "image/texture_cache.h"
#include "tests/image/independent_tools.h"
#include "tests/support/mutation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

using ImageLoader = int32_t (*)(const char* name, const uint8_t* bytes, uint32_t size);

// What a reader made of a file: its handle, its Image and the picture as RGBA bytes.
struct LoadedPicture {
    int32_t handle = -1;
    Image* image = nullptr;
    RawPicture decoded;
};

inline LoadedPicture LoadPicture(TextureCache& cache, ImageLoader load, const char* name,
                                 const std::vector<uint8_t>& bytes)
{
    LoadedPicture loaded;
    loaded.handle = load(name, bytes.data(), static_cast<uint32_t>(bytes.size()));
    loaded.image = loaded.handle > 0 ? cache.Find(loaded.handle) : nullptr;
    if (loaded.image == nullptr)
        return loaded;
    uint32_t width = 0;
    uint32_t height = 0;
    std::unique_ptr<uint8_t[]> argb = loaded.image->DecodeToArgb(0, width, height);
    if (argb)
        loaded.decoded = {width, height, ArgbToRgba(argb.get(), size_t{width} * height)};
    return loaded;
}

// The stored bytes of level 0.
inline std::vector<uint8_t> LevelBytes(const Image& image)
{
    std::span<const uint8_t> bytes = image.LevelBytes(0);
    return {bytes.begin(), bytes.end()};
}

// Damaged copies of a good file either load or are refused with the slot released; none
// reads outside its bytes (the sanitizer build sees to that).
inline void ExpectMutationsAreSafe(TextureCache& cache, ImageLoader load, const std::vector<uint8_t>& good,
                                   uint32_t count, uint64_t seed)
{
    uint32_t loaded = 0;
    ForEachMutation(good, count, seed, [&](const std::vector<uint8_t>& damaged) {
        // A copy on the heap of exactly the damaged size, so a read past it is caught.
        std::unique_ptr<uint8_t[]> exact(damaged.empty() ? nullptr : new uint8_t[damaged.size()]);
        std::copy(damaged.begin(), damaged.end(), exact.get());
        int32_t handle = load("mutant.bin", exact.get(),
                              static_cast<uint32_t>(damaged.size()));
        if (handle > 0) {
            ++loaded;
            ASSERT_NE(cache.Find(handle), nullptr);
            cache.Release(handle);
        }
        ASSERT_EQ(cache.NamedCount(), 0u) << "a refused file left its slot behind";
    });
    EXPECT_GT(loaded, 0u) << "no damaged copy loaded at all: the mutations only test the refusal path";
}
