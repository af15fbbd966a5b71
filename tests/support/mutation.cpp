/*
 * Feeds a visitor exactly count damaged variants of a buffer, first shortened copies, then copies
 * with one to three random changes. The same seed gives the same sequence, so a failure can be
 * repeated. An empty buffer gives no visits.
 */
#include "tests/support/mutation.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <random>

namespace {

constexpr uint32_t EXTREME_WORDS[] = {0, 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0xFFFF, 0x10000, 0x7FFF};
constexpr uint8_t EXTREME_BYTES[] = {0x00, 0x01, 0x7F, 0x80, 0xFF};

} // namespace

void ForEachMutation(const std::vector<uint8_t>& original, uint32_t count, uint64_t seed,
                     const std::function<void(const std::vector<uint8_t>& damaged)>& visit)
{
    if (original.empty())
        return;
    std::mt19937_64 random(seed);
    uint32_t truncations = std::min<uint32_t>(count / 4, static_cast<uint32_t>(original.size()));
    for (uint32_t i = 0; i < truncations; ++i) {
        // Lengths start at 0 and stay below the full size: 100 bytes with 2 truncations give 0 and
        // 50.
        size_t length = original.size() * i / std::max<uint32_t>(truncations, 1);
        visit(std::vector<uint8_t>(original.begin(), original.begin() + static_cast<std::ptrdiff_t>(length)));
    }
    std::vector<uint8_t> damaged;
    for (uint32_t i = truncations; i < count; ++i) {
        // Starting from the original again keeps damage from piling up.
        damaged = original;
        uint32_t changes = 1 + static_cast<uint32_t>(random() % 3);
        for (uint32_t c = 0; c < changes; ++c) {
            size_t at = random() % damaged.size();
            switch (random() % 3) {
            case 0:
                damaged[at] = EXTREME_BYTES[random() % std::size(EXTREME_BYTES)];
                break;
            case 1:
                damaged[at] ^= static_cast<uint8_t>(1u << (random() % 8));
                break;
            default:
                if (damaged.size() >= 4) {
                    // Aligns down to 4 but keeps the word inside: with 6 bytes, position 5 gives
                    // 4, then 2. Shorter buffers skip this change.
                    size_t word = std::min(at & ~size_t{3}, damaged.size() - 4);
                    uint32_t value = EXTREME_WORDS[random() % std::size(EXTREME_WORDS)];
                    std::memcpy(damaged.data() + word, &value, 4);
                }
                break;
            }
        }
        visit(damaged);
    }
}
