#pragma once

#include <array>
#include <cstdint>
#include <vector>

// The octree colour quantizer of the thumbnails. Each level of the tree takes the next bit of
// the three channels; leaves hold the sums of their pixels, and when there are too many, the
// deepest leaves are merged into their parent. The sums are whole bytes rather than 32-bit
// floats of byte / 255: those drift over a 64 x 64 picture, and a picture of one colour
// would lose a unit in half the byte values. The tree stays until the next QuantizeColours,
// so that MapToPalette finds each pixel's leaf.
class ColourQuantizer {
public:
    static constexpr uint32_t MAXIMUM_COLOURS = 256;
    static constexpr uint32_t DEPTH_COUNT = 9;
    // The root and, for each of the most leaves there can be, a path of eight levels.
    static constexpr uint32_t NODE_POOL = 1 + (DEPTH_COUNT - 1) * MAXIMUM_COLOURS;

    ColourQuantizer();

    // Builds the tree over the first three bytes of each pixel and fills the palette (three
    // bytes an entry, in those bytes' order) and, unless null, the pixel count of each entry.
    // The number of colours: at most maximumColours, which is taken between 2 and 256.
    uint32_t QuantizeColours(const uint8_t* pixels, uint32_t count, uint32_t bytesPerPixel, uint8_t* palette,
                             int32_t* counts, uint32_t maximumColours);
    // Replaces each pixel of the last QuantizeColours by its palette index, the indices packed
    // at the start of the buffer. A pixel that was not quantized gets index 0.
    void MapToPalette(uint8_t* pixels, uint32_t count, uint32_t bytesPerPixel) const;

    // Nodes taken from the pool by the last QuantizeColours, at most NODE_POOL.
    uint32_t PoolUsed() const { return poolUsed; }

private:
    static constexpr int16_t NO_NODE = -1;

    struct Node {
        bool leaf = false;
        int32_t pixelCount = 0;
        std::array<uint64_t, 3> sums = {}; // of the bytes, exact
        uint8_t paletteIndex = 0;
        std::array<int16_t, 8> children = {NO_NODE, NO_NODE, NO_NODE, NO_NODE, NO_NODE, NO_NODE, NO_NODE, NO_NODE};
        int16_t parent = NO_NODE;
        int16_t next = NO_NODE; // in the leaf list of its depth, or in the free list
    };

    void Reset();
    int16_t Allocate();
    void Insert(const uint8_t* pixel, uint32_t maximum);
    void Add(int16_t node, uint32_t depth, const uint8_t* pixel);
    void ReduceBelow(uint32_t maximum);
    void Unlink(int16_t node, uint32_t depth);
    void AssignPalette(int16_t node, uint8_t* palette, int32_t* counts, uint32_t& next);

    std::vector<Node> nodes;
    uint32_t poolUsed = 0;
    int16_t freeList = NO_NODE;
    int16_t root = NO_NODE;
    uint32_t leafCount = 0;
    std::array<int16_t, DEPTH_COUNT> leafLists = {};
};
