#pragma once

#include "render/gpu/device.h"
#include "scene/vertex_layout.h"

#include <vector>

// The device's elements of a layout, in bit order.
std::vector<gpu::VertexElement> DeclarationElements(const VertexLayout& layout);
