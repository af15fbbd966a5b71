#pragma once

#include "scene/vertex_layout.h"

#include <cstdint>
#include <span>

// Sets every vertex normal to the normalised sum of the unit normals of the triangles (index
// triples) around it; a degenerate triangle adds nothing and a vertex without any keeps the
// zero normal. Triangles naming a vertex beyond vertexCount are skipped.
void ComputeSmoothNormals(const VertexLayout& layout, uint8_t* vertices, uint32_t vertexCount,
                          std::span<const uint16_t> indices);
void ComputeSmoothNormals(const VertexLayout& layout, uint8_t* vertices, uint32_t vertexCount,
                          std::span<const uint32_t> indices);
