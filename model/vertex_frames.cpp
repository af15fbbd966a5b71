/*
 * Matches the first four bytes against a table of signatures and reads the frame count at the
 * offset the matching row gives.
 */
#include "model/vertex_frames.h"

#include "foundation/little_endian.h"

#include <cstring>

namespace {

// Each format's signature and where its header keeps the frame count.
struct VertexFrameRow {
    char signature[5];
    uint32_t frameCount;
};

constexpr VertexFrameRow VERTEX_FRAME_FORMATS[] = {
    {"IDP2", 40},
    {"IDP3", 76},
    {"IDPO", 68},
};

} // namespace

uint32_t VertexFrameCount(const uint8_t* bytes, uint32_t size)
{
    if (bytes == nullptr)
        return 0;
    for (const VertexFrameRow& row : VERTEX_FRAME_FORMATS) {
        // "IDP2" needs at least 44 bytes: the count's offset 40 plus its 4 bytes.
        if (size >= row.frameCount + 4 && std::memcmp(bytes, row.signature, 4) == 0)
            return ReadU32(bytes + row.frameCount);
    }
    return 0;
}
