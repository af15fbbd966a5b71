/*
 * Keeps Images in one vector and finds them by handle: an unnamed slot's handle is its index, a
 * named entry's is the hash of its name. Init sizes the table and must come before Acquire can
 * give anything. Acquiring or removing a named entry shifts its neighbours to keep the order, so a
 * slot index is good only until the next such change, while handles and the Images' addresses stay
 * as they are.
 */
#include "image/texture_cache.h"

#include <cstring>
#include <utility>

namespace {

constexpr uint32_t HASH_NAME_LIMIT = 259;
constexpr uint32_t HASH_CODE_SLASH = 60;
constexpr int32_t HASH_MASK = 0x7FFFFFFF;
constexpr uint32_t CHECKER_LIGHT = 0x80FFFFFFu;
constexpr uint32_t CHECKER_DARK = 0x80000000u;

// Letter case and slash against backslash give the same code.
uint32_t HashCode(uint8_t byte)
{
    if (byte < 32 || byte > 122)
        return 0;
    if (byte == '/')
        return HASH_CODE_SLASH;
    if (byte >= 97)
        return byte - 64u;
    return byte - 32u;
}

} // namespace

TextureCache::TextureCache() = default;

TextureCache::~TextureCache() = default;

bool TextureCache::Init(uint32_t unnamedSlots, uint32_t namedSlots)
{
    slots.clear();
    slots.resize(size_t{unnamedSlots} + namedSlots);
    unnamedCount = unnamedSlots;
    namedCapacity = namedSlots;
    namedCount = 0;
    int32_t handle = -1;
    // In the emptied table the first unnamed Acquire gives slot 0, or null when there are no
    // unnamed slots.
    Image* checker = Acquire(nullptr, handle);
    if (checker == nullptr || !checker->Create(PF_ARGB8888, CHECKER_SIDE, CHECKER_SIDE))
        return false;
    LockedLevel locked;
    if (!checker->Lock(0, locked))
        return false;
    for (uint32_t i = 0; i < CHECKER_SIDE; ++i) {
        for (uint32_t j = 0; j < CHECKER_SIDE; ++j) {
            // Bit 1 of i ^ j flips every two texels, giving 2 x 2 squares: (0, 0) and (2, 2) are
            // light, (0, 2) is dark.
            uint32_t texel = ((i ^ j) & 2) == 0 ? CHECKER_LIGHT : CHECKER_DARK;
            std::memcpy(locked.bits + size_t{i} * locked.pitch + size_t{j} * 4, &texel, 4);
        }
    }
    checker->Unlock(0);
    return true;
}

int32_t TextureCache::HashName(const char* name) const
{
    size_t length = std::strlen(name);
    if (length > HASH_NAME_LIMIT)
        length = HASH_NAME_LIMIT;
    uint32_t sum = 0;
    for (size_t k = 0; k * 4 < length; ++k) {
        uint32_t packed = 0;
        for (size_t i = 0; i < 4; ++i) {
            size_t at = k * 4 + i;
            uint32_t code = at < length ? HashCode(static_cast<uint8_t>(name[at])) : 0;
            packed |= code << (6 * i);
        }
        // The weight makes the order of the four-character groups count. For "ab" or "AB" the
        // codes are 33 and 34, packed 33 + 34 * 64 = 2209; with 8 unnamed slots the handle is
        // 2217.
        sum += static_cast<uint32_t>(k + 1) * packed;
    }
    // The mask keeps the handle from being negative, so it is never the -1 that means none.
    return static_cast<int32_t>((sum + unnamedCount) & HASH_MASK);
}

int32_t TextureCache::FindNamedIndex(int32_t handle) const
{
    uint32_t low = unnamedCount;
    uint32_t high = unnamedCount + namedCount;
    while (low < high) {
        uint32_t middle = low + (high - low) / 2;
        if (slots[middle].handle < handle)
            low = middle + 1;
        else
            high = middle;
    }
    // low is now the first entry not below handle, or the end of the entries, hence the bound test
    // before the slot is read.
    return low < unnamedCount + namedCount && slots[low].handle == handle ? static_cast<int32_t>(low) : -1;
}

Image* TextureCache::Acquire(const char* name, int32_t& handle)
{
    handle = -1;
    if (name == nullptr) {
        for (uint32_t index = 0; index < unnamedCount; ++index) {
            if (slots[index].handle == -1) {
                slots[index].handle = static_cast<int32_t>(index);
                slots[index].image = std::make_unique<Image>();
                slots[index].image->renderer = &renderer;
                handle = slots[index].handle;
                return slots[index].image.get();
            }
        }
        return nullptr;
    }
    // With no capacity the table would count as full below, and there would be no entry to evict.
    if (namedCapacity == 0)
        return nullptr;
    int32_t wanted = HashName(name);
    if (int32_t found = FindNamedIndex(wanted); found >= 0) {
        handle = wanted;
        return slots[found].image.get();
    }
    // Evicting shifts entries and lowers namedCount, so it comes before the end and the insert
    // position are worked out.
    if (namedCount == namedCapacity)
        EvictLeastRecentlyUsed();
    uint32_t end = unnamedCount + namedCount;
    uint32_t insert = unnamedCount;
    while (insert < end && slots[insert].handle < wanted)
        ++insert;
    // Going from the end down moves each slot before it is overwritten: for 30 among 20 and 40,
    // only 40 moves up.
    for (uint32_t index = end; index > insert; --index)
        slots[index] = std::move(slots[index - 1]);
    slots[insert].handle = wanted;
    slots[insert].image = std::make_unique<Image>(name);
    slots[insert].image->renderer = &renderer;
    ++namedCount;
    handle = wanted;
    return slots[insert].image.get();
}

// Ties go to the smallest handle: only a strictly older Image replaces the candidate.
void TextureCache::EvictLeastRecentlyUsed()
{
    // Stands when no Image is older than the current frame: the first named entry then goes.
    uint32_t candidate = unnamedCount;
    uint32_t oldest = renderer.frameCounter;
    for (uint32_t index = unnamedCount; index < unnamedCount + namedCount; ++index) {
        if (slots[index].image->lastUsedFrame < oldest) {
            oldest = slots[index].image->lastUsedFrame;
            candidate = index;
        }
    }
    RemoveNamedAt(candidate);
}

void TextureCache::RemoveNamedAt(uint32_t index)
{
    slots[index].image.reset();
    slots[index].handle = -1;
    uint32_t end = unnamedCount + namedCount;
    for (uint32_t next = index + 1; next < end; ++next)
        slots[next - 1] = std::move(slots[next]);
    // The last slot still holds its old handle after the shift, or is the removed one itself.
    slots[end - 1].handle = -1;
    slots[end - 1].image.reset();
    --namedCount;
}

int32_t TextureCache::Insert(const char* name, Image&& image)
{
    int32_t handle = -1;
    if (Image* slot = Acquire(name, handle)) {
        *slot = std::move(image);
        // The assignment may have replaced the pointer that Acquire set.
        slot->renderer = &renderer;
    }
    return handle;
}

Image* TextureCache::Find(int32_t handle)
{
    if (handle < 0)
        return nullptr;
    if (static_cast<uint32_t>(handle) < unnamedCount)
        return slots[handle].image.get();
    int32_t index = FindNamedIndex(handle);
    return index >= 0 ? slots[index].image.get() : nullptr;
}

void TextureCache::Release(int32_t handle)
{
    if (handle < 0 || static_cast<uint32_t>(handle) < unnamedCount)
        return;
    if (int32_t index = FindNamedIndex(handle); index >= 0)
        RemoveNamedAt(static_cast<uint32_t>(index));
}

void TextureCache::Shutdown()
{
    // Destroys the Images; with the counts at zero, Acquire and Find give null until the next
    // Init.
    slots.clear();
    slots.shrink_to_fit();
    unnamedCount = 0;
    namedCapacity = 0;
    namedCount = 0;
}
