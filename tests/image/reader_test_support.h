#pragma once

#include "image/image.h"
#include "image/image_reader.h"
#include "image/texture_cache.h"
#include "image/vtf.h"
#include "tests/image/independent_tools.h"
#include "tests/support/mutation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

// The readers' context of a test: its cache, and a file system for the readers that read a
// companion (none without one).
inline LoadContext CacheContext(TextureCache& cache, FileSystem* fileSystem = nullptr)
{
    LoadContext context;
    context.fileSystem = fileSystem;
    context.textures = &cache;
    return context;
}

// A TTH file decoded with the companion given, cached as LoadWith caches.
inline int32_t LoadWithCompanion(const LoadContext& context, const char* name, const uint8_t* bytes, uint32_t size,
                                 std::span<const uint8_t> companion)
{
    Image image(name);
    LoadError error;
    Decoded decoded = DecodeVtfWithCompanion(context, name, bytes, size, companion, image, error);
    return CacheDecoded(context, name, decoded, std::move(image), error);
}

// What a reader gives as a texture reader: a texture handle in the context's cache, 0 for the
// checker texture, or -1; the reason left out.
inline int32_t LoadWith(ImageDecoder decode, const LoadContext& context, const char* name, const uint8_t* bytes,
                        uint32_t size)
{
    LoadError error;
    return LoadIntoCache(decode, context, name, bytes, size, error);
}

// Deterministic bytes that change from one to the next and do not repeat every 256 bytes, so a
// level read from the wrong offset never matches by chance.
inline std::vector<uint8_t> Pattern(size_t size, uint8_t seed = 0)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(seed + i * 31 + i / 251);
    return bytes;
}

// What a reader made of a file: its handle, its Image and the picture as RGBA bytes.
struct LoadedPicture {
    int32_t handle = -1;
    Image* image = nullptr;
    RawPicture decoded;
};

inline LoadedPicture LoadPicture(TextureCache& cache, ImageDecoder decode, const char* name,
                                 const std::vector<uint8_t>& bytes)
{
    LoadedPicture loaded;
    loaded.handle = LoadWith(decode, CacheContext(cache), name, bytes.data(), static_cast<uint32_t>(bytes.size()));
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

// The first size stored bytes of a cached picture's level 0; empty when the handle has no
// picture or its level holds fewer bytes.
inline std::vector<uint8_t> Level0Bytes(TextureCache& cache, int32_t handle, size_t size)
{
    Image* image = cache.Find(handle);
    if (image == nullptr || image->LevelBytes(0).size() < size)
        return {};
    std::span<const uint8_t> bytes = image->LevelBytes(0).first(size);
    return {bytes.begin(), bytes.end()};
}

// Decodes and releases the picture a damaged file gave, so that the sanitizer build sees every
// byte its level claims; false when the file was refused (or gave the checker texture).
inline bool DecodeAndRelease(TextureCache& cache, int32_t handle)
{
    Image* image = cache.Find(handle);
    if (image == nullptr || handle < static_cast<int32_t>(cache.UnnamedCount()))
        return false;
    uint32_t width = 0;
    uint32_t height = 0;
    image->DecodeToArgb(0, width, height);
    cache.Release(handle);
    return true;
}

// Damaged copies of a good file either load or are refused with the slot released; none
// reads outside its bytes (the sanitizer build sees to that). A reader that reads another
// file beside the damaged one (a palette) is given the file system and the name to find it by.
inline void ExpectMutationsAreSafe(TextureCache& cache, ImageDecoder decode, const std::vector<uint8_t>& good,
                                   uint32_t count, uint64_t seed, FileSystem* fileSystem = nullptr,
                                   const char* name = "mutant.bin")
{
    uint32_t loaded = 0;
    ForEachMutation(good, count, seed, [&](const std::vector<uint8_t>& damaged) {
        // A copy on the heap of exactly the damaged size, so a read past it is caught.
        std::unique_ptr<uint8_t[]> exact(damaged.empty() ? nullptr : new uint8_t[damaged.size()]);
        std::copy(damaged.begin(), damaged.end(), exact.get());
        int32_t handle =
            LoadWith(decode, CacheContext(cache, fileSystem), name, exact.get(), static_cast<uint32_t>(damaged.size()));
        if (handle > 0) {
            ++loaded;
            ASSERT_NE(cache.Find(handle), nullptr);
            cache.Release(handle);
        }
        ASSERT_EQ(cache.NamedCount(), 0u) << "a refused file left its slot behind";
    });
    EXPECT_GT(loaded, 0u) << "no damaged copy loaded at all: the mutations only test the refusal path";
}
