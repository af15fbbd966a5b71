#include "image/thumbnail_quantizer.h"

#include <algorithm>

namespace {

constexpr uint32_t QUANTIZER_LEAF_DEPTH = ColourQuantizer::DEPTH_COUNT - 1;

// The child a pixel goes to below a node at this depth: the depth's bit of each byte, the
// first byte's bit the highest, as if each byte were shifted left once per level.
uint32_t ChildNumber(const uint8_t* pixel, uint32_t depth)
{
    uint32_t bit = 7 - depth;
    return ((pixel[0] >> bit) & 1) << 2 | ((pixel[1] >> bit) & 1) << 1 | ((pixel[2] >> bit) & 1);
}

} // namespace

ColourQuantizer::ColourQuantizer() : nodes(NODE_POOL)
{
    Reset();
}

void ColourQuantizer::Reset()
{
    poolUsed = 0;
    freeList = NO_NODE;
    leafCount = 0;
    leafLists.fill(NO_NODE);
    root = Allocate();
}

// From the pool while it lasts, then from the nodes that reductions gave back. Both cannot
// run out: every node below the root lies on the path of a leaf, and there are at most
// MAXIMUM_COLOURS leaves, with one more path being made.
int16_t ColourQuantizer::Allocate()
{
    int16_t node = NO_NODE;
    if (poolUsed < NODE_POOL) {
        node = static_cast<int16_t>(poolUsed++);
    } else {
        node = freeList;
        freeList = nodes[node].next;
    }
    nodes[node] = Node();
    return node;
}

uint32_t ColourQuantizer::QuantizeColours(const uint8_t* pixels, uint32_t count, uint32_t bytesPerPixel,
                                          uint8_t* palette, int32_t* counts, uint32_t maximumColours)
{
    Reset();
    // Below two colours no reduction could bring the leaves under the limit.
    uint32_t maximum = std::clamp(maximumColours, 2u, MAXIMUM_COLOURS);
    for (uint32_t i = 0; i < count; ++i)
        Insert(pixels + size_t{i} * bytesPerPixel, maximum);
    uint32_t next = 0;
    AssignPalette(root, palette, counts, next);
    return next;
}

void ColourQuantizer::Insert(const uint8_t* pixel, uint32_t maximum)
{
    int16_t node = root;
    uint32_t depth = 0;
    for (;;) {
        if (nodes[node].leaf || depth == QUANTIZER_LEAF_DEPTH) {
            if (leafCount < maximum) {
                Add(node, depth, pixel);
                return;
            }
        } else {
            uint32_t child = ChildNumber(pixel, depth);
            if (nodes[node].children[child] != NO_NODE) {
                node = nodes[node].children[child];
                ++depth;
                continue;
            }
            if (leafCount < maximum) {
                int16_t made = Allocate();
                nodes[made].parent = node;
                nodes[node].children[child] = made;
                node = made;
                ++depth;
                continue;
            }
        }
        // No room for another leaf: merge, then walk down again, since the path may have gone.
        ReduceBelow(maximum);
        node = root;
        depth = 0;
    }
}

void ColourQuantizer::Add(int16_t node, uint32_t depth, const uint8_t* pixel)
{
    Node& record = nodes[node];
    for (uint32_t channel = 0; channel < 3; ++channel)
        record.sums[channel] += pixel[channel];
    record.leaf = true;
    if (record.pixelCount++ == 0) {
        ++leafCount;
        record.next = leafLists[depth];
        leafLists[depth] = node;
    }
}

// Merges the parent of the first leaf of the deepest leaf list into one leaf, until there are
// fewer leaves than the maximum.
void ColourQuantizer::ReduceBelow(uint32_t maximum)
{
    while (leafCount >= maximum) {
        uint32_t deepest = QUANTIZER_LEAF_DEPTH;
        while (leafLists[deepest] == NO_NODE)
            --deepest;
        const uint32_t depth = deepest - 1;
        const int16_t parent = nodes[leafLists[deepest]].parent;
        Node& merged = nodes[parent];
        if (merged.pixelCount == 0)
            ++leafCount;
        for (int16_t& child : merged.children) {
            if (child == NO_NODE)
                continue;
            Node& leaf = nodes[child];
            for (uint32_t channel = 0; channel < 3; ++channel)
                merged.sums[channel] += leaf.sums[channel];
            merged.pixelCount += leaf.pixelCount;
            Unlink(child, depth + 1);
            leaf.next = freeList;
            freeList = child;
            child = NO_NODE;
            --leafCount;
        }
        if (!merged.leaf) {
            merged.next = leafLists[depth];
            leafLists[depth] = parent;
        }
        merged.leaf = true;
    }
}

void ColourQuantizer::Unlink(int16_t node, uint32_t depth)
{
    int16_t* link = &leafLists[depth];
    while (*link != NO_NODE && *link != node)
        link = &nodes[*link].next;
    if (*link == node)
        *link = nodes[node].next;
}

void ColourQuantizer::AssignPalette(int16_t node, uint8_t* palette, int32_t* counts, uint32_t& next)
{
    const Node& record = nodes[node];
    if (!record.leaf) {
        for (int16_t child : record.children) {
            if (child != NO_NODE)
                AssignPalette(child, palette, counts, next);
        }
        return;
    }
    nodes[node].paletteIndex = static_cast<uint8_t>(next);
    // The mean, truncated.
    for (uint32_t channel = 0; channel < 3; ++channel)
        palette[size_t{next} * 3 + channel] = static_cast<uint8_t>(record.sums[channel] / static_cast<uint64_t>(record.pixelCount));
    if (counts != nullptr)
        counts[next] = record.pixelCount;
    ++next;
}

void ColourQuantizer::MapToPalette(uint8_t* pixels, uint32_t count, uint32_t bytesPerPixel) const
{
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* pixel = pixels + size_t{i} * bytesPerPixel;
        int16_t node = root;
        uint32_t depth = 0;
        while (node != NO_NODE && !nodes[node].leaf) {
            node = depth < QUANTIZER_LEAF_DEPTH ? nodes[node].children[ChildNumber(pixel, depth)] : NO_NODE;
            ++depth;
        }
        // Every byte of the pixel is read before byte i is written, and byte i lies at or
        // before the pixel.
        pixels[i] = node != NO_NODE ? nodes[node].paletteIndex : 0;
    }
}
