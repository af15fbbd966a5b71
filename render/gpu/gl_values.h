#pragma once

#include <epoxy/gl.h>

#include "render/gpu/device.h"

#include <cstdint>

// Direct3D 9 state values turned into the GL values that carry them out.
namespace gpu {

GLenum CompareFunction(uint32_t compare);
GLenum BlendFactor(uint32_t blend);
GLenum PolygonMode(uint32_t fill);
GLenum MinificationFilter(uint32_t minFilter, uint32_t mipFilter);
GLenum MagnificationFilter(uint32_t magFilter);
GLenum AddressMode(uint32_t address);
GLenum PrimitiveMode(PrimitiveType type);
// Vertices a number of primitives of the type uses.
uint32_t PrimitiveVertices(PrimitiveType type, uint32_t primitiveCount);

// How a vertex element reaches its attribute.
struct AttributeFormat {
    DeclType type;
    GLint size;
    GLenum component;
    GLboolean normalised;
    uint32_t bytes;
};

// Null for types the device does not know.
const AttributeFormat* AttributeFormatOf(DeclType type);

} // namespace gpu
