/*
 * Counts halvings one at a time while the next still leaves the longer side long enough.
 */
#include "image/picture_side.h"

#include <algorithm>

uint32_t HalvingsForSide(uint32_t width, uint32_t height, uint32_t side, uint32_t limit)
{
    const uint32_t longer = std::max(width, height);
    uint32_t halvings = 0;
    // 1000 x 600 for a side of 200 gives 2: 1000 >> 2 is 250, but 1000 >> 3 is 125. The bound of
    // 31 keeps the shift below the 32 bits of longer.
    while (side != 0 && halvings < limit && halvings < 31 && (longer >> (halvings + 1)) >= side)
        ++halvings;
    return halvings;
}
