#pragma once

#include "image/image.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

// The renderer's table of Images. Handles: -1 none, 0 .. unnamedCount - 1 unnamed slots
// (0 is the checker texture), any other value the hash of a texture's name. Named entries
// sit right after the unnamed slots, sorted by handle, so lookups are a binary search.
class TextureCache {
public:
    static constexpr uint32_t TEXTURE_UNNAMED_COUNT = 8;
    static constexpr uint32_t TEXTURE_NAMED_CAPACITY = 512;
    static constexpr uint32_t CHECKER_SIDE = 16;

    struct Slot {
        int32_t handle = -1;
        std::unique_ptr<Image> image;
    };

    TextureCache();
    ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    // Empties every slot and creates the checker texture in unnamed slot 0.
    bool Init(uint32_t unnamedSlots, uint32_t namedSlots);
    // With a name: the cached Image of its hash, or a new empty one (evicting the least recently
    // used named entry when full). Without: the first empty unnamed slot, or null and -1.
    Image* Acquire(const char* name, int32_t& handle);
    // Puts a decoded picture into the slot Acquire gives its name, replacing what the slot held:
    // the handle, or -1 as Acquire.
    int32_t Insert(const char* name, Image&& image);
    Image* Find(int32_t handle);
    // Frees a named entry; unnamed slots and unknown handles are left alone.
    void Release(int32_t handle);
    int32_t HashName(const char* name) const;
    void Shutdown();

    uint32_t UnnamedCount() const { return unnamedCount; }
    uint32_t NamedCapacity() const { return namedCapacity; }
    uint32_t NamedCount() const { return namedCount; }
    // Every slot in table order: the unnamed slots, then the named entries in use. The renderer
    // walks them to drop device copies when its device goes.
    std::span<Slot> Slots() { return {slots.data(), unnamedCount + namedCount}; }
    // The values its Images are made and used with.
    RendererValues& Renderer() { return renderer; }

private:
    int32_t FindNamedIndex(int32_t handle) const;
    void EvictLeastRecentlyUsed();
    void RemoveNamedAt(uint32_t index);

    RendererValues renderer;
    uint32_t unnamedCount = 0;
    uint32_t namedCapacity = 0;
    uint32_t namedCount = 0;
    std::vector<Slot> slots;
};
